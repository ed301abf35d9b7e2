// Where a Create may put an album's pages: never over the album's own files, the places an album
// file brings with it shown before they are written, and one Create of a page's folder at a time.

#include "Fixture.h"
#include "core/AlbumDefaults.h"
#include "core/CreateLock.h"
#include "core/PageTargets.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

// Checks the decisions made before an album's pages are written. Fixed paths go through
// PageTargets to see which places need a question first and what that question says; an album with
// real files in a temporary folder goes through OwnFileRefusal to see which output paths are
// turned down; and locks on temporary folders are taken, released and moved to see who holds them.
// The first two are driven by tables of rows, while the lock test is one sequence in which each
// step depends on the locks still alive from the steps before.
Q_DECLARE_METATYPE(PageTargets::Unusual)

class TestPageTargets : public QObject {
    Q_OBJECT

private slots:
    // QTest runs the private slots as tests; a slot ending in _data only supplies the rows for the
    // slot it is named after.
    void placesThatAreShownFirst_data();
    void placesThatAreShownFirst();
    void aPageNeverReplacesTheAlbumsOwnFiles_data();
    void aPageNeverReplacesTheAlbumsOwnFiles();
    void oneCreateOfAFolderAtATime();
};

void TestPageTargets::placesThatAreShownFirst_data()
{
    QTest::addColumn<QString>("page");
    // QFETCH can hand back this enum only because Q_DECLARE_METATYPE above makes it known to
    // QVariant.
    QTest::addColumn<PageTargets::Unusual>("why");
    using U = PageTargets::Unusual;
    // The album file's folder is /home/u/album.
    QTest::newRow("in the album's folder") << "/home/u/album/index.htm" << U::None;
    QTest::newRow("below it") << "/home/u/album/site/web/index.html" << U::None;
    QTest::newRow("upper-case extension") << "/home/u/album/INDEX.HTM" << U::None;
    QTest::newRow("the folder above") << "/home/u/index.htm" << U::Outside;
    QTest::newRow("a sister folder") << "/home/u/other/index.htm" << U::Outside;
    // Guards against a plain prefix comparison: "/home/u/album2" starts with "/home/u/album" but
    // is not inside it.
    QTest::newRow("a folder whose name starts alike") << "/home/u/album2/index.htm" << U::Outside;
    QTest::newRow("through a hidden folder") << "/home/u/album/.ssh/index.htm" << U::Hidden;
    // Resolves to /home/u/.ssh/authorized_keys, which is outside, hidden and no page's name all at
    // once; Outside is the reason that must win.
    QTest::newRow("back out with ..") << "/home/u/album/../.ssh/authorized_keys" << U::Outside;
    QTest::newRow("no page's name") << "/home/u/album/authorized_keys" << U::NotAPageName;
    QTest::newRow("a hidden name") << "/home/u/album/.profile.htm" << U::Hidden;
    // This name has no page extension either, so Hidden comes before NotAPageName.
    QTest::newRow("a shell's start file") << "/home/u/album/.bash_login" << U::Hidden;
    // Resolves to /home/u/album/index.htm, so ".." in a path is no reason to ask by itself.
    QTest::newRow("dot dot that stays inside") << "/home/u/album/site/../index.htm" << U::None;
}

void TestPageTargets::placesThatAreShownFirst()
{
    QFETCH(QString, page);
    QFETCH(PageTargets::Unusual, why);
    const QString folder = QStringLiteral("/home/u/album");
    QCOMPARE(PageTargets::UnusualPlace(page, folder), why);
    // Confirmation is needed exactly when there is a reason, so the two functions may not drift
    // apart.
    QCOMPARE(PageTargets::NeedsConfirmation(page, folder), why != PageTargets::Unusual::None);
    // The question names the place and says why it is shown.
    if (why == PageTargets::Unusual::None)
        return;
    const QString question = PageTargets::ConfirmationQuestion(page, folder);
    QVERIFY(question.contains(QDir::toNativeSeparators(page)));
    // One distinctive piece of text for each reason; the last branch stands for NotAPageName,
    // since None has already returned.
    const QString reason = why == PageTargets::Unusual::Outside ? QStringLiteral("フォルダ (%1) の外").arg(folder)
                           : why == PageTargets::Unusual::Hidden ? QStringLiteral("隠し")
                                                                 : QStringLiteral(".htm や .html");
    QVERIFY2(question.contains(reason), qPrintable(question));
}

void TestPageTargets::aPageNeverReplacesTheAlbumsOwnFiles_data()
{
    QTest::addColumn<QString>("output"); // relative to the folder; "%2": the album's page 2 there
    QTest::addColumn<bool>("refused");
    QTest::newRow("the album file") << "a.quillory" << true;
    QTest::newRow("a photo of the list") << "pics/p.jpg" << true;
    QTest::newRow("a photo, spelled another way") << "pics/../pics/./p.jpg" << true;
    // The first page, pics/r.jpg, would harm nothing; it is the second, pics/r-2.jpg, that falls
    // on a photo. Checking the output path alone would miss it.
    QTest::newRow("the second page on a photo") << "pics/r.jpg%2" << true;
    QTest::newRow("the upper illustration") << "art/up.gif" << true;
    QTest::newRow("the lower illustration") << "art/low.gif" << true;
    QTest::newRow("the background") << "art/bg.gif" << true;
    QTest::newRow("a link's image") << "art/next.gif" << true;
    QTest::newRow("a page beside them") << "index.htm" << false;
    // Same file name as a photo but another folder, so the whole path has to be compared, not the
    // name.
    QTest::newRow("a photo's name in another folder") << "p.jpg" << false;
}

void TestPageTargets::aPageNeverReplacesTheAlbumsOwnFiles()
{
    QFETCH(QString, output);
    QFETCH(bool, refused);
    QTemporaryDir dir;
    const QString root = dir.path() + QLatin1Char('/');
    QVERIFY(QDir(root).mkpath(QStringLiteral("pics")) && QDir(root).mkpath(QStringLiteral("art")));
    for (const char* file : {"a.quillory", "pics/p.jpg", "pics/r-2.jpg", "pics/q.jpg", "art/up.gif", "art/low.gif",
                             "art/bg.gif", "art/next.gif"})
        QVERIFY(Fixture::WriteFile(root + QLatin1String(file), "x"));

    Album album = AlbumDefaults::StartAlbum(root + QStringLiteral("index.htm"));
    album.Settings.Upper.Illustration = root + QStringLiteral("art/up.gif");
    album.Settings.Lower.Illustration = root + QStringLiteral("art/low.gif");
    album.Settings.BackgroundImage = root + QStringLiteral("art/bg.gif");
    album.Settings.Next.Image = root + QStringLiteral("art/next.gif");
    // One cell to a page, so the three photos below make three pages once splitting is on, and a
    // page 2 exists.
    album.Settings.Rows = 1;
    album.Settings.Columns = 1;
    album.Images.Append({root + QStringLiteral("pics/q.jpg"), QString()});
    album.Images.Append({root + QStringLiteral("pics/r-2.jpg"), QString()});
    album.Images.Append({root + QStringLiteral("pics/p.jpg"), QString()});
    QString target = output;
    // The marker is not part of the path: it is cut off and splitting turned on instead.
    if (target.endsWith(QLatin1String("%2"))) {
        // Page 2 of pics/r.jpg is pics/r-2.jpg, one of the list's photos.
        target.chop(2);
        album.Settings.SplitIntoPages = true;
    }
    album.Settings.OutputFile = root + target;
    // The album file's own path is passed beside the album, which lets the "a.quillory" row be
    // refused like the photos and illustrations.
    const QString refusal = PageTargets::OwnFileRefusal(album, root + QStringLiteral("a.quillory"));
    QCOMPARE(!refusal.isEmpty(), refused);
    // The page named is the one that would stand on the album's file.
    if (refused) {
        // Splitting stands for the marker row here, so this relies on StartAlbum leaving it off.
        // In the other rows the path must appear as the row spells it, with its ".." kept.
        const QString named = album.Settings.SplitIntoPages ? root + QStringLiteral("pics/r-2.jpg") : root + target;
        QVERIFY2(refusal.contains(QDir::toNativeSeparators(named)), qPrintable(refusal));
    }
}

void TestPageTargets::oneCreateOfAFolderAtATime()
{
    QTemporaryDir dir;
    QTemporaryDir other;
    Files::CreateLock first = Files::CreateLock::TryTake(dir.path());
    QCOMPARE(first.Current(), Files::CreateLock::State::Held);
    // A second Create of the same folder, even in this process, finds it taken...
    QCOMPARE(Files::CreateLock::TryTake(dir.path()).Current(), Files::CreateLock::State::Busy);
    // Another spelling of the same folder must meet the same lock.
    QCOMPARE(Files::CreateLock::TryTake(dir.path() + QStringLiteral("/.")).Current(), Files::CreateLock::State::Busy);
    // ...while another folder is free.
    QCOMPARE(Files::CreateLock::TryTake(other.path()).Current(), Files::CreateLock::State::Held);
    first.Release();
    // The lock taken here is a temporary and is given up at the end of the statement; otherwise
    // the next TryTake would find the folder busy.
    QCOMPARE(Files::CreateLock::TryTake(dir.path()).Current(), Files::CreateLock::State::Held);
    // Moved, the lock goes with it.
    Files::CreateLock moved = Files::CreateLock::TryTake(dir.path());
    Files::CreateLock holder = std::move(moved);
    QVERIFY(holder.Held());
    // Still busy after the move: the lock did not lapse, and holder now keeps it.
    QCOMPARE(Files::CreateLock::TryTake(dir.path()).Current(), Files::CreateLock::State::Busy);
    // A folder that does not exist gives Failed, not Busy, so a caller can tell a lock that cannot
    // be taken from one that is taken.
    QCOMPARE(Files::CreateLock::TryTake(dir.path() + QStringLiteral("/missing")).Current(),
             Files::CreateLock::State::Failed);
}

// The guiless main creates a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(TestPageTargets)
#include "tst_pagetargets.moc"
