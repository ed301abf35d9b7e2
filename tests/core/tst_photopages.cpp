// The photo pages of the responsive style: their names, their writing beside the album's first
// page (nothing in place before the commit, a page unchanged left as it is), and the clean-up
// of their folder, which touches only files named as photo pages and nothing through a link.

#include "core/AlbumDefaults.h"
#include "core/PageSet.h"
#include "core/PhotoPages.h"
#include "core/ResponsivePage.h"

#include "pagewriter_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace PageWriterTestSupport;

namespace {

// Checks how photo pages are named, prepared, committed and cleaned up, on real files in a
// temporary album tree. Prepare decides the album's cells and has the pages written under
// temporary names; Commit then moves them to their own names, and a Prepared that goes out of
// scope without a commit takes its temporaries with it. RemoveUnused is tried on its own, against
// a folder that mixes photo pages with foreign files. The tests look at the disk for their proof:
// folder listings, contents, snapshots of the tree, and stamps that tell a file left alone from
// one written again.
struct Stamp {
    ino_t Inode = 0;
    qint64 Modified = 0;
    friend bool operator==(const Stamp&, const Stamp&) = default;
};

// A file replaced by a rename gets another inode, and one rewritten in place another time, so
// equal stamps mean the file was not touched. A failed stat gives the zero stamp, and two missing
// files therefore compare equal: check Inode before relying on a comparison.
Stamp StampOf(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    // The seconds are widened to 64 bits before the multiplication, so the nanoseconds since the
    // epoch fit.
    return {info.st_ino, qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

// The names in folder that a photo page being written leaves beside its name.
QStringList Temporaries(const QString& folder)
{
    // The names begin with a dot. Without QDir::Hidden this list would be empty whatever lies
    // there, and the checks for no leftovers would pass for nothing.
    return QDir(folder).entryList({QStringLiteral(".*.part")}, QDir::Files | QDir::Hidden);
}

}  // namespace

class TestPhotoPages : public QObject {
    Q_OBJECT

private slots:
    void init();
    void namesAreTheStemsMadeSafe_data();
    void namesAreTheStemsMadeSafe();
    void engineNamesAreTheOnlyOnesRemoved_data();
    void engineNamesAreTheOnlyOnesRemoved();
    void nothingIsInPlaceBeforeTheCommit();
    void anUnchangedPageIsLeftAsItIs();
    void aCancelOrAnAbandonLeavesNothing();
    void aFolderThatIsNoOwnFolderIsRefused_data();
    void aFolderThatIsNoOwnFolderIsRefused();
    void unusedPagesGoOnlyFromTheFolder();

private:
    Album PhotoAlbum(int photos) const;
    bool Prepare(const Album& album, PhotoPages::Prepared* prepared, PageSet::Progress* progress = nullptr,
                 PhotoPages::Failure* failure = nullptr);

    // Replacing or destroying the QTemporaryDir deletes the tree under it, so no test sees
    // another's files.
    std::unique_ptr<QTemporaryDir> m_root;
    AlbumTree m_tree;
    // Ends in a slash, so file names are appended to it directly.
    QString m_folder;  // the photo pages' folder beside the page
};

// Qt Test calls this before each test function and again before each data row, so every row starts
// from a fresh tree.
void TestPhotoPages::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    QString error;
    QVERIFY2(MakeAlbumTree(m_root->path(), &m_tree, &error), qPrintable(error));
    m_folder = PhotoPages::FolderFor(m_tree.Page);
    QCOMPARE(m_folder, m_tree.At(QStringLiteral("album/page_photos/")));
}

// Takes the three pictures in turn, so from the fourth photo on the stems repeat: 5 photos have
// the stems a, c, b, a, c. The comments are numbered from 1 and tell repeated pictures apart.
Album TestPhotoPages::PhotoAlbum(int photos) const
{
    Album album = StartAlbum(m_tree);
    album.Settings.Style = PageStyle::Responsive;
    // 8 * 8 = 64 cells, room for the 40 photos of the largest album used here.
    album.Settings.Rows = 8;
    album.Settings.Columns = 8;
    const char* pictures[] = {"album/a.gif", "pics/c.gif", "album/sub/b.gif"};
    for (int i = 0; i < photos; ++i)
        AddImage(album, m_tree.At(QString::fromUtf8(pictures[i % 3])), QStringLiteral("写真 %1").arg(i + 1));
    return album;
}

// Returns whether the pages were prepared. If the cells cannot be decided it returns early and
// leaves failure as it was; otherwise failure is set, on success too.
bool TestPhotoPages::Prepare(const Album& album, PhotoPages::Prepared* prepared, PageSet::Progress* progress,
                             PhotoPages::Failure* failure)
{
    std::vector<ResponsivePage::Cell> cells;
    if (!ResponsivePage::DecideCells(album, &cells))
        return false;
    const PhotoPages::Failure result = PhotoPages::Prepare(album, cells, nullptr, progress, prepared);
    if (failure)
        *failure = result;
    return result.Ok();
}

void TestPhotoPages::namesAreTheStemsMadeSafe_data()
{
    QTest::addColumn<QStringList>("photos");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("plain stems") << QStringList{"/p/a.jpg", "/p/IMG_0001.JPG", "/q/b-c~d.png"}
                                 << QStringList{"a.html", "IMG_0001.html", "b-c~d.html"};
    // The number counts uses of the stem, not of the file: /p/a.jpg stands here twice and gets two
    // pages. A photo without an extension joins the same count.
    QTest::newRow("the same stem again, from any folder")
        << QStringList{"/p/a.jpg", "/q/a.png", "/p/a.jpg", "/r/a"} << QStringList{"a.html", "a-2.html", "a-3.html", "a-4.html"};
    // Names are compared without regard to case but keep the case they had. On a file system that
    // ignores case, Beach.html and beach.html would be one file.
    QTest::newRow("the same stem in another letter case")
        << QStringList{"/p/Beach.jpg", "/p/beach.jpg", "/p/BEACH.jpg"} << QStringList{"Beach.html", "beach-2.html", "BEACH-3.html"};
    // The first photo has taken a-2.html, so the second a passes over 2 and gets a-3.html.
    QTest::newRow("a stem that is another's numbered name")
        << QStringList{"/p/a-2.jpg", "/p/a.jpg", "/p/a.jpg"} << QStringList{"a-2.html", "a.html", "a-3.html"};
    // One underscore stands for each character, not each byte or UTF-16 unit: the four characters
    // of the first name give four, the emoji, a surrogate pair, gives one.
    QTest::newRow("characters a URL does not take as they are")
        << QStringList{"/p/夏 の海.jpg", "/p/a b&c#d%e.jpg", "/p/😀.png"}
        << QStringList{"____.html", "a_b_c_d_e.html", "_.html"};
    // For .jpg the leading dot starts the stem and not an extension, hence _jpg and not an empty
    // stem.
    QTest::newRow("a dot inside kept, a leading one not")
        << QStringList{"/p/2026.08.01.jpg", "/p/.hidden.jpg", "/p/.jpg"} << QStringList{"2026.08.01.html", "_hidden.html", "_jpg.html"};
    // Windows reserves device names in either case and with an extension too, so CON.html would
    // not do; the underscore makes it an ordinary name.
    QTest::newRow("no stem, and a device name of Windows")
        << QStringList{"/p/", "/p/CON.jpg", "/p/nul"} << QStringList{"photo.html", "CON_.html", "nul_.html"};
    QTest::newRow("a long stem cut")
        << QStringList{"/p/" + QString(100, u'x') + ".jpg"} << QStringList{QString(80, u'x') + ".html"};
}

void TestPhotoPages::namesAreTheStemsMadeSafe()
{
    QFETCH(QStringList, photos);
    QFETCH(QStringList, names);
    QCOMPARE(PhotoPages::NamesFor(photos), names);
    // The namer and the clean-up must agree: a name given here but not recognised there would
    // never be removed.
    for (const QString& name : names)
        QVERIFY2(PhotoPages::IsEngineFileName(name), qPrintable(name));
}

void TestPhotoPages::engineNamesAreTheOnlyOnesRemoved_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("engine");
    QTest::newRow("a photo page") << "a-2.html" << true;
    // A temporary name is a dot, the page's name, eight hex digits and .part.
    QTest::newRow("one being written") << ".a-2.html.0badf00d.part" << true;
    QTest::newRow("another extension") << "a.htm" << false;
    QTest::newRow("upper-case extension") << "a.HTML" << false;
    // The namer turns a blank into an underscore, so a name with a blank is someone else's file.
    QTest::newRow("a blank in it") << "my page.html" << false;
    QTest::newRow("Japanese") << "写真.html" << false;
    QTest::newRow("hidden") << ".a.html" << false;
    QTest::newRow("a temporary file of another pattern") << ".a.html.xyz.part" << false;
    QTest::newRow("a thumbnail") << "0123456789abcdef.jpg" << false;
}

void TestPhotoPages::engineNamesAreTheOnlyOnesRemoved()
{
    QFETCH(QString, name);
    QFETCH(bool, engine);
    QCOMPARE(PhotoPages::IsEngineFileName(name), engine);
}

// Every photo page is on disk beside its name before the commit; only the commit puts it there.
void TestPhotoPages::nothingIsInPlaceBeforeTheCommit()
{
    const Album album = PhotoAlbum(5);
    PageSet::Progress progress;
    PhotoPages::Prepared prepared;
    QVERIFY(Prepare(album, &prepared, &progress));
    QCOMPARE(prepared.Names(), (QStringList{"a.html", "c.html", "b.html", "a-2.html", "c-2.html"}));
    QCOMPARE(prepared.Written(), 5);
    // Progress has counted the five pages before any of them is in place.
    QCOMPARE(progress.Done.load(), 5);
    // Without QDir::Hidden the listing skips the dotted temporaries, so it shows just the pages
    // already in place.
    QCOMPARE(QDir(m_folder).entryList(QDir::Files), QStringList());
    QCOMPARE(Temporaries(m_folder).size(), 5);

    QVERIFY(prepared.Commit().Ok());
    QCOMPARE(Temporaries(m_folder), QStringList());
    std::vector<ResponsivePage::Cell> cells;
    QVERIFY(ResponsivePage::DecideCells(album, &cells));
    for (int i = 0; i < 5; ++i) {
        const QByteArray page = ReadFile(m_folder + prepared.Names()[i]);
        // The last two arguments are the neighbours' indexes, and -1 means there is none: the
        // first page has no previous one, the fifth no next one.
        QCOMPARE(page, ResponsivePage::Encoded(PhotoPages::ComposePhotoPage(album, cells, i, i - 1, i < 4 ? i + 1 : -1)));
        QVERIFY(page.startsWith(ResponsivePage::Signature()));
    }
}

// A second Create writes only the photo pages that changed; the others keep their files.
void TestPhotoPages::anUnchangedPageIsLeftAsItIs()
{
    Album album = PhotoAlbum(3);
    PhotoPages::Prepared first;
    QVERIFY(Prepare(album, &first));
    QVERIFY(first.Commit().Ok());
    const Stamp a = StampOf(m_folder + QStringLiteral("a.html"));
    const Stamp b = StampOf(m_folder + QStringLiteral("b.html"));
    // Rules out the zero stamp of a missing file, with which the comparisons below would prove
    // nothing.
    QVERIFY(a.Inode != 0);

    album.Images[1].Comment = QStringLiteral("新しいコメント");  // the page of c.gif
    PhotoPages::Prepared second;
    QVERIFY(Prepare(album, &second));
    // Written counts the pages that differ from what is on disk. The neighbours a.html and b.html
    // do not carry this comment, so one page is written, while Names still lists all three.
    QCOMPARE(second.Written(), 1);
    QCOMPARE(second.Names(), first.Names());
    QVERIFY(second.Commit().Ok());
    QCOMPARE(StampOf(m_folder + QStringLiteral("a.html")), a);
    QCOMPARE(StampOf(m_folder + QStringLiteral("b.html")), b);
    QVERIFY(ReadFile(m_folder + QStringLiteral("c.html")).contains("新しいコメント"));
}

void TestPhotoPages::aCancelOrAnAbandonLeavesNothing()
{
    const Album album = PhotoAlbum(40);
    PhotoPages::Prepared committed;
    // An earlier run leaves a.html and c.html in place, so the test can also see that these
    // survive.
    QVERIFY(Prepare(PhotoAlbum(2), &committed));
    QVERIFY(committed.Commit().Ok());
    const QByteArray earlier = ReadFile(m_folder + QStringLiteral("a.html"));

    {
        PageSet::Progress progress;
        // Set before the start, so the cancel is seen before a page is written.
        progress.Cancel = true;
        PhotoPages::Prepared cancelled;
        // The return value is left unchecked; what counts is that nothing was written or left
        // behind.
        Prepare(album, &cancelled, &progress);
        QCOMPARE(cancelled.Written(), 0);
    }
    // Looked at after the block on purpose: the destructor of Prepared has run by then.
    QCOMPARE(Temporaries(m_folder), QStringList());
    {
        PhotoPages::Prepared abandoned;
        QVERIFY(Prepare(album, &abandoned));
        // Makes sure there were temporaries to clear away; otherwise the next check would show
        // nothing.
        QVERIFY(abandoned.Written() > 0);
    }
    QCOMPARE(Temporaries(m_folder), QStringList());
    QCOMPARE(QDir(m_folder).entryList(QDir::Files), (QStringList{"a.html", "c.html"}));
    QCOMPARE(ReadFile(m_folder + QStringLiteral("a.html")), earlier);
}

void TestPhotoPages::aFolderThatIsNoOwnFolderIsRefused_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::addColumn<QString>("said");
    QTest::newRow("a link to a folder") << "link" << "シンボリックリンク";
    QTest::newRow("a link to nowhere") << "dangling" << "シンボリックリンク";
    QTest::newRow("a file") << "file" << "フォルダーでないもの";
}

void TestPhotoPages::aFolderThatIsNoOwnFolderIsRefused()
{
    QFETCH(QString, obstacle);
    QFETCH(QString, said);
    // The trailing slash goes, because the link or file must be made under the folder's own name.
    const QString name = m_folder.chopped(1);
    const QString elsewhere = m_tree.At(QStringLiteral("pics"));
    if (obstacle == QLatin1String("link"))
        QVERIFY(QFile::link(elsewhere, name));
    else if (obstacle == QLatin1String("dangling"))
        QVERIFY(QFile::link(m_tree.At(QStringLiteral("nowhere")), name));
    else
        QVERIFY(WriteFile(name, "mine"));
    // Taken once the obstacle stands, so the comparison at the end covers the obstacle and the
    // folder the link leads to.
    const auto before = Snapshot(m_tree.Root);

    PhotoPages::Prepared prepared;
    PhotoPages::Failure failure;
    QVERIFY(!Prepare(PhotoAlbum(3), &prepared, nullptr, &failure));
    QVERIFY2(failure.Reason.contains(said), qPrintable(failure.Reason));
    QCOMPARE(failure.Path, m_folder);
    // A Prepared that was refused can still be committed: it holds no pages, so Commit succeeds
    // and changes nothing.
    QVERIFY(prepared.Commit().Ok());  // nothing to put in place
    QCOMPARE(PhotoPages::RemoveUnused(m_tree.Page, {}), QStringList());
    QCOMPARE(Snapshot(m_tree.Root), before);
}

// The clean-up removes the photo pages no page uses, and nothing else: no file of another name,
// no folder, no link, and none that a kept page of an earlier run links.
void TestPhotoPages::unusedPagesGoOnlyFromTheFolder()
{
    // A folder with a photo page's name; making it also makes the photo pages' folder above it.
    QVERIFY(QDir().mkpath(m_folder + QStringLiteral("sub.html")));
    const QString outside = m_tree.At(QStringLiteral("pics/outside.html"));
    QVERIFY(WriteFile(outside, "outside"));
    QVERIFY(QFile::link(outside, m_folder + QStringLiteral("link.html")));
    for (const char* name : {"used.html", "unused.html", "kept.html", "notes.txt", "My Page.html", ".x.html.0badf00d.part"})
        QVERIFY(WriteFile(m_folder + QString::fromUtf8(name), name));
    const QString keptPage = m_tree.At(QStringLiteral("album/page-9.htm"));
    // The page starts with the program's signature and links kept.html, which is what saves that
    // file although it is not in the list of used names.
    QVERIFY(WriteFile(keptPage, ResponsivePage::Signature() + "<a href=\"page_photos/kept.html\">"));

    QStringList removed = PhotoPages::RemoveUnused(m_tree.Page, {"used.html"}, {keptPage});
    // Sorted so that the check does not hang on the order in which the folder is read.
    removed.sort();
    QCOMPARE(removed, (QStringList{m_folder + ".x.html.0badf00d.part", m_folder + "unused.html"}));
    // Hidden and System widen the listing to dotted names and broken links, so a leftover of
    // either kind would show.
    QStringList left = QDir(m_folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System);
    left.sort();
    QCOMPARE(left, (QStringList{"My Page.html", "kept.html", "link.html", "notes.txt", "sub.html", "used.html"}));
    QCOMPARE(ReadFile(outside), QByteArray("outside"));

    // Once none of its files is left, the folder goes too.
    QVERIFY(QDir().rmdir(m_folder + QStringLiteral("sub.html")));
    // These have to go by hand, since the clean-up leaves links and foreign names alone and a
    // folder that still holds them stays.
    for (const char* name : {"link.html", "notes.txt", "My Page.html"})
        QVERIFY(QFile::remove(m_folder + QString::fromUtf8(name)));
    // No used names and no kept pages this time, so used.html and kept.html go as well, and then
    // the empty folder.
    PhotoPages::RemoveUnused(m_tree.Page, {});
    QVERIFY(!QFileInfo::exists(m_folder));
}

QTEST_GUILESS_MAIN(TestPhotoPages)
#include "tst_photopages.moc"
