// A Create of either page style through PageSet: the responsive style's album pages and photo
// pages together, a page of one style replaced by the other's, the photo pages of an earlier
// Create cleared once no page uses them, and a photo folder that is not the program's own
// refused with every page left as it was.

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

using namespace PageWriterTestSupport;

Q_DECLARE_METATYPE(PageStyle)

class TestPageStyles : public QObject {
    Q_OBJECT

private slots:
    void init();
    void responsiveCreateWritesAlbumAndPhotoPages();
    void aPageOfOneStyleIsReplacedByTheOther_data();
    void aPageOfOneStyleIsReplacedByTheOther();
    void photoPagesOfUnlinkedPagesStay();
    void aRefusedPhotoFolderLeavesEveryPage();

private:
    Album PhotoAlbum(int photos, PageStyle style) const;

    std::unique_ptr<QTemporaryDir> m_root;
    AlbumTree m_tree;
};

void TestPageStyles::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    QString error;
    QVERIFY2(MakeAlbumTree(m_root->path(), &m_tree, &error), qPrintable(error));
}

Album TestPageStyles::PhotoAlbum(int photos, PageStyle style) const
{
    Album album = StartAlbum(m_tree);
    album.Settings.Style = style;
    album.Settings.SplitIntoPages = true;
    album.Settings.Rows = 1;
    album.Settings.Columns = 2;
    const char* pictures[] = {"album/a.gif", "pics/c.gif", "album/sub/b.gif"};
    for (int i = 0; i < photos; ++i)
        AddImage(album, m_tree.At(QString::fromUtf8(pictures[i % 3])), QStringLiteral("写真 %1").arg(i + 1));
    return album;
}

void TestPageStyles::responsiveCreateWritesAlbumAndPhotoPages()
{
    const Album album = PhotoAlbum(5, PageStyle::Responsive);
    QString outputPath;
    PageSet::Progress progress;
    const PageSet::Result result = PageSet::WritePages(album, outputPath, &progress);
    QVERIFY2(result.Ok(), qPrintable(result.Message()));
    QCOMPARE(result.Pages, 3);
    // Each page composed and written, then each photo page written.
    QCOMPARE(progress.Total.load(), 2 * 3 + 5);
    QCOMPARE(progress.Done.load(), progress.Total.load());

    std::vector<ResponsivePage::Cell> cells;
    QVERIFY(ResponsivePage::DecideCells(album, &cells));
    for (int number = 1; number <= 3; ++number) {
        const QByteArray page = ReadFile(PageSet::PagePath(m_tree.Page, number));
        QCOMPARE(page, ResponsivePage::Encoded(ResponsivePage::ComposePage(album, ResponsivePage::PartsOf(album, number, 3), cells)));
    }
    const QString folder = PhotoPages::FolderFor(m_tree.Page);
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    names.sort();
    QCOMPARE(names, (QStringList{"a-2.html", "a.html", "b.html", "c-2.html", "c.html"}));
    // The photo of the third page leads back to it.
    QVERIFY(ReadFile(folder + QStringLiteral("c-2.html")).contains("href=\"../page-3.htm#p1\""));
}

void TestPageStyles::aPageOfOneStyleIsReplacedByTheOther_data()
{
    QTest::addColumn<PageStyle>("before");
    QTest::addColumn<PageStyle>("after");
    QTest::newRow("classic pages, then responsive ones") << PageStyle::Classic << PageStyle::Responsive;
    QTest::newRow("responsive pages, then classic ones") << PageStyle::Responsive << PageStyle::Classic;
}

// A page of either style at a page's path is one this program wrote: replaced without asking,
// and what the other style left goes (the photo pages that no page links any more).
void TestPageStyles::aPageOfOneStyleIsReplacedByTheOther()
{
    QFETCH(PageStyle, before);
    QFETCH(PageStyle, after);
    QString outputPath;
    QVERIFY(PageSet::WritePages(PhotoAlbum(4, before), outputPath).Ok());
    const PageSet::Result result = PageSet::WritePages(PhotoAlbum(4, after), outputPath);
    QVERIFY2(result.Ok(), qPrintable(result.Message()));
    for (int number = 1; number <= 2; ++number) {
        const QByteArray page = ReadFile(PageSet::PagePath(m_tree.Page, number));
        QCOMPARE(page.startsWith(ResponsivePage::Signature()), after == PageStyle::Responsive);
        QCOMPARE(page.startsWith(PageWriter::PageSignature()), after == PageStyle::Classic);
    }
    QCOMPARE(QFileInfo::exists(PhotoPages::FolderFor(m_tree.Page)), after == PageStyle::Responsive);

    // A file of the user's own at the path is still not replaced without asking.
    QVERIFY(WriteFile(m_tree.Page, "<html>my own page</html>\n"));
    const PageSet::Result refused = PageSet::WritePages(PhotoAlbum(4, before), outputPath);
    QVERIFY(!refused.Ok());
    QCOMPARE(ReadFile(m_tree.Page), QByteArray("<html>my own page</html>\n"));
}

// Pages of an earlier, longer album are left and named; the photo pages they link stay with
// them, the others of that run go.
void TestPageStyles::photoPagesOfUnlinkedPagesStay()
{
    QString outputPath;
    QVERIFY(PageSet::WritePages(PhotoAlbum(6, PageStyle::Responsive), outputPath).Ok());
    const QString folder = PhotoPages::FolderFor(m_tree.Page);
    QVERIFY(QFile::exists(folder + QStringLiteral("b-2.html")));

    Album shorter = PhotoAlbum(2, PageStyle::Responsive);
    shorter.Images[1].Path = m_tree.At(QStringLiteral("pics/写真.jpg"));
    const PageSet::Result result = PageSet::WritePages(shorter, outputPath);
    QVERIFY2(result.Ok(), qPrintable(result.Message()));
    QCOMPARE(result.Unlinked, (QStringList{PageSet::PagePath(m_tree.Page, 2), PageSet::PagePath(m_tree.Page, 3)}));
    QStringList names = QDir(folder).entryList(QDir::Files);
    names.sort();
    // a.html and __.html are this Create's; pages 2 and 3 of the earlier one link the others
    // but c.html, which only the earlier first page showed.
    QCOMPARE(names, (QStringList{"__.html", "a-2.html", "a.html", "b-2.html", "b.html", "c-2.html"}));
}

void TestPageStyles::aRefusedPhotoFolderLeavesEveryPage()
{
    QString outputPath;
    QVERIFY(PageSet::WritePages(PhotoAlbum(4, PageStyle::Classic), outputPath).Ok());
    QVERIFY(QFile::link(m_tree.At(QStringLiteral("pics")), PhotoPages::FolderFor(m_tree.Page).chopped(1)));
    const auto before = Snapshot(m_tree.Root);

    const PageSet::Result result = PageSet::WritePages(PhotoAlbum(4, PageStyle::Responsive), outputPath);
    QVERIFY(!result.Ok());
    QVERIFY2(result.Message().contains(PhotoPages::FolderFor(m_tree.Page)), qPrintable(result.Message()));
    QVERIFY2(result.Message().contains(QStringLiteral("シンボリックリンク")), qPrintable(result.Message()));
    QCOMPARE(Snapshot(m_tree.Root), before);
}

QTEST_GUILESS_MAIN(TestPageStyles)
#include "tst_pagestyles.moc"
