// The browser check on small hand-written pages: what chromium measures of a page (its width,
// its pictures, its references, where its keys lead) is what the page does, the checks find
// each fault they are for and pass a page without it, every run is bounded and leaves no
// process or profile behind; and tidy's verdict on a faulty and on a clean page.

#include "BrowserCheck.h"
#include "Fixture.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using BrowserCheck::Viewport;

// Puts Viewport into Qt's meta-type system, so that a data table can have a column of it and
// QFETCH can read it back. The macro specialises a template of Qt's and has to stand outside the
// namespaces, ahead of the first addColumn<Viewport>.
Q_DECLARE_METATYPE(BrowserCheck::Viewport)

namespace {

// A whole HTML5 page around body; head goes into its head after the viewport declaration
// (which noViewport leaves out).
QByteArray Html(const QByteArray& body, const QByteArray& head = {}, bool noViewport = false)
{
    // The pieces go in as they are, with nothing escaped, so callers pass finished markup. The
    // doctype and the title matter to the tidy rows too: tidy warns of a page that lacks them, and
    // the clean row expects no message at all.
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           + (noViewport ? QByteArray() : QByteArray("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"))
           + "<title>Fixture</title>\n" + head + "</head>\n<body>\n" + body + "\n</body>\n</html>\n";
}

bool WritePicture(const QString& path, QSize size)
{
    // A new QImage holds undefined pixels until it is filled. The colour is of no account, since
    // the tests look at sizes and shapes; save takes the format from the suffix of path and gives
    // false when it fails.
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return image.save(path);
}

// The processes whose command line names text (this machine's /proc); the browser's profile
// folder is on the command line of every process it starts.
QStringList ProcessesNaming(const QString& text)
{
    QStringList found;
    // A command line in /proc is raw bytes, so the path is turned into the file system's encoding
    // and compared as bytes.
    const QByteArray needle = QFile::encodeName(text);
    QDirIterator processes(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (processes.hasNext()) {
        const QString folder = processes.next();
        bool number = false;
        processes.fileName().toInt(&number);
        // Besides the processes, /proc has folders such as /proc/sys; a folder belongs to a
        // process when its name is a number, the process id.
        if (!number)
            continue;
        QByteArray line = Fixture::ReadFile(folder + QStringLiteral("/cmdline"));
        // The arguments are separated by zero bytes; as spaces they can be read in a failure
        // message. A kernel thread has an empty command line and so does not match.
        line.replace('\0', ' ');
        // A match anywhere in the line counts, and the cut to 120 bytes comes after it, for the
        // message alone. The folders searched for, "browser" and "hung-browser" in the same
        // directory, are not part of each other's paths, so the search for one does not find the
        // other's processes.
        if (line.contains(needle))
            found << processes.fileName() + u' ' + QString::fromLocal8Bit(line.left(120));
    }
    return found;
}

}  // namespace

// One browser, started in initTestCase, serves the page tests one after another; the test of a
// hanging page starts its own, and the tidy tests need none. Qt Test runs each slot once per row
// of the _data slot of the same name, and cleanupTestCase last, where the shared browser has to go
// without a trace.
class TestBrowserCheck : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void sidewaysScrollingIsFound_data();
    void sidewaysScrollingIsFound();
    void picturesAreMeasuredAsShown_data();
    void picturesAreMeasuredAsShown();
    void theChosenSourceOfASrcsetIsTold_data();
    void theChosenSourceOfASrcsetIsTold();
    void referencesToMissingFilesAreFound();
    void keysLeadWhereThePageSends_data();
    void keysLeadWhereThePageSends();
    void aPageThatHangsIsToldInTimeAndLeavesNothing();

    void tidyTellsFaultsAndPassesACleanPage_data();
    void tidyTellsFaultsAndPassesACleanPage();

private:
    QString Write(const QString& name, const QByteArray& content);

    QTemporaryDir m_dir;
    // Declared after m_dir and so destroyed before it: the browser is gone before the directory
    // that holds its folder is removed.
    std::unique_ptr<BrowserCheck::Browser> m_browser;
    QString m_browserFolder;
};

QString TestBrowserCheck::Write(const QString& name, const QByteArray& content)
{
    const QString path = m_dir.filePath(name);
    // QVERIFY cannot be used here, as it leaves by a plain return and this method returns a
    // QString. Without its page a test would measure nothing of meaning, so the whole run is
    // aborted.
    if (!Fixture::WriteFile(path, content))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void TestBrowserCheck::initTestCase()
{
    QUILLORY_REQUIRE_BROWSER_TOOLS();
    QVERIFY(m_dir.isValid());
    // The browser gets a folder with nothing else in it. That lets cleanupTestCase search the
    // processes for its path and expect the folder to be empty, which the pages and pictures in
    // m_dir itself would spoil.
    m_browserFolder = m_dir.filePath(QStringLiteral("browser"));
    QVERIFY(QDir().mkpath(m_browserFolder));
    m_browser = std::make_unique<BrowserCheck::Browser>(m_browserFolder);
    QElapsedTimer started;
    started.start();
    QVERIFY2(m_browser->Start(), qPrintable(m_browser->Error()));
    qInfo("chromium started in %lld ms", started.elapsed());
    // Shared by the tests below, whose expected numbers rest on these sizes: wide.png is twice as
    // wide as high, tall.png twice as high as wide.
    QVERIFY(WritePicture(m_dir.filePath(QStringLiteral("wide.png")), {80, 40}));
    QVERIFY(WritePicture(m_dir.filePath(QStringLiteral("tall.png")), {30, 60}));
}

void TestBrowserCheck::cleanupTestCase()
{
    // Qt Test calls this also after an initTestCase that ended early, possibly before there was a
    // browser to close.
    if (!m_browser)
        return;
    // The order counts: while the browser runs, its processes and its profile are rightly there,
    // so both searches come after Close.
    QVERIFY(m_browser->Close());
    QCOMPARE(ProcessesNaming(m_browserFolder), QStringList());
    // Hidden entries are listed as well, or a leftover whose name begins with a dot would pass
    // unseen.
    QCOMPARE(QDir(m_browserFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

void TestBrowserCheck::sidewaysScrollingIsFound_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<Viewport>("viewport");
    QTest::addColumn<bool>("scrolls");

    const QByteArray fixed = Html("<div style=\"width: 600px\">A block of a fixed width.</div>");
    const QByteArray fluid = Html(
        "<p>Text that wraps as the room allows, and a picture that shrinks with it:</p>"
        "<img src=\"wide.png\" width=\"800\" height=\"400\" alt=\"\">",
        "<style>img { max-width: 100%; height: auto; }</style>\n");
    // The block starts after the body's default margin of 8 px and so ends at 608 px: beyond the
    // 390 of the phone, well inside the 1280 of the desktop in the next row.
    QTest::newRow("fixed 600 px block on a 390 phone") << fixed << Viewport::Phone(390, 844) << true;
    QTest::newRow("fixed 600 px block on a 1280 desktop") << fixed << Viewport::Desktop(1280, 800) << false;
    QTest::newRow("fluid page on a 390 phone") << fluid << Viewport::Phone(390, 844) << false;
    QTest::newRow("fluid page on a 320 phone") << fluid << Viewport::Phone(320, 640) << false;
    QTest::newRow("fluid page on a 1280 desktop") << fluid << Viewport::Desktop(1280, 800) << false;
    // Laid out at a desktop width, which the phone then shows scaled down.
    QTest::newRow("no viewport declaration on a 390 phone")
        << Html("<p>Short.</p>", {}, true) << Viewport::Phone(390, 844) << true;
    // 100vw is the full 1280 px, but the block starts at the margin's 8 px and so ends at 1288, 8
    // px too far.
    QTest::newRow("100vw beside the body's margin on a 1280 desktop")
        << Html("<div style=\"width: 100vw; height: 10px\"></div>") << Viewport::Desktop(1280, 800) << true;
}

void TestBrowserCheck::sidewaysScrollingIsFound()
{
    QFETCH(QByteArray, page);
    QFETCH(Viewport, viewport);
    QFETCH(bool, scrolls);

    const QString file = Write(QStringLiteral("overflow.html"), page);
    const BrowserCheck::PageReport report = m_browser->Load(file, viewport);
    QVERIFY2(report.Error.isEmpty(), qPrintable(report.Error));
    // The browser is shared between rows, so this makes sure that the report is of this page and
    // not of one loaded earlier.
    QCOMPARE(report.Location, QUrl::fromLocalFile(file));
    const QStringList problems = BrowserCheck::OverflowProblems(report);
    QCOMPARE(!problems.isEmpty(), scrolls);
    if (scrolls) {
        // Measured against the viewport asked for, not against ClientWidth: a page without a
        // viewport declaration is laid out wider than the phone, so its scroll width and client
        // width can agree while both exceed 390.
        QVERIFY2(report.ScrollWidth > viewport.Width, qPrintable(problems.join(u'\n')));
    } else {
        QCOMPARE(report.ClientWidth, viewport.Width);
        QVERIFY2(report.ScrollWidth <= viewport.Width, qPrintable(QString::number(report.ScrollWidth)));
    }
    // The check of the whole page has to agree: it finds something exactly in the rows that
    // scroll, and so nothing else to fault in the pages that fit.
    QVERIFY(BrowserCheck::PageProblems(report).isEmpty() != scrolls);
}

void TestBrowserCheck::picturesAreMeasuredAsShown_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<Viewport>("viewport");
    QTest::addColumn<QSize>("natural");  // empty: not loaded
    QTest::addColumn<QSizeF>("box");
    QTest::addColumn<bool>("faulty");

    const Viewport desktop = Viewport::Desktop(1280, 800);
    QTest::newRow("width and height in the picture's shape")
        << QByteArray("<img src=\"wide.png\" width=\"160\" height=\"80\" alt=\"\">") << desktop
        << QSize(80, 40) << QSizeF(160, 80) << false;
    // The picture is 80 × 40, a shape of 2 to 1, and the box 80 × 80 is 1 to 1. The row before has
    // 160 × 80, which is 2 to 1 again and passes.
    QTest::newRow("squashed by width and height against its shape")
        << QByteArray("<img src=\"wide.png\" width=\"80\" height=\"80\" alt=\"\">") << desktop
        << QSize(80, 40) << QSizeF(80, 80) << true;
    QTest::newRow("stretched by a style sheet")
        << QByteArray("<img src=\"tall.png\" style=\"width: 60px; height: 60px\" alt=\"\">") << desktop
        << QSize(30, 60) << QSizeF(60, 60) << true;
    // The body's margins of 8 px on either side leave 390 - 16 = 374 px, and the automatic height
    // follows the picture's shape: 374 / 2 = 187.
    QTest::newRow("shrunk to a phone's width, height auto")
        << QByteArray("<img src=\"wide.png\" width=\"800\" height=\"400\" style=\"max-width: 100%; height: auto\" alt=\"\">")
        << Viewport::Phone(390, 844) << QSize(80, 40) << QSizeF(390 - 16, 187) << false;
    // The box is square though the picture is not: contain draws it 45 × 90 inside, its shape
    // kept, so a check of the box's shape alone would be wrong here.
    QTest::newRow("a square box that contains it")
        << QByteArray("<img src=\"tall.png\" style=\"width: 90px; height: 90px; object-fit: contain\" alt=\"\">")
        << desktop << QSize(30, 60) << QSizeF(90, 90) << false;
    // The box is the same as above, but cover scales the picture to 90 × 180 to fill it and cuts
    // off half the height. Only object-fit tells the two rows apart.
    QTest::newRow("a square box that crops it")
        << QByteArray("<img src=\"tall.png\" style=\"width: 90px; height: 90px; object-fit: cover\" alt=\"\">")
        << desktop << QSize(30, 60) << QSizeF(90, 90) << true;
    // A lazy picture may stay unloaded while it is far from the screen. Its natural size is
    // expected all the same, so Load has to get it loaded before it measures.
    QTest::newRow("lazy, far below the first screen")
        << QByteArray("<div style=\"height: 4000px\"></div><img src=\"tall.png\" width=\"30\" height=\"60\" loading=\"lazy\" alt=\"\">")
        << desktop << QSize(30, 60) << QSizeF(30, 60) << false;
    // The box keeps the 50 × 50 of the attributes though no picture fills it, so the box alone
    // does not show that the picture is missing.
    QTest::newRow("a picture that is not there")
        << QByteArray("<img src=\"nothing.png\" width=\"50\" height=\"50\" alt=\"\">") << desktop
        << QSize() << QSizeF(50, 50) << true;
}

void TestBrowserCheck::picturesAreMeasuredAsShown()
{
    QFETCH(QByteArray, body);
    QFETCH(Viewport, viewport);
    QFETCH(QSize, natural);
    QFETCH(QSizeF, box);
    QFETCH(bool, faulty);

    const QString file = Write(QStringLiteral("pictures.html"), Html(body));
    const BrowserCheck::PageReport report = m_browser->Load(file, viewport);
    QVERIFY2(report.Error.isEmpty(), qPrintable(report.Error));
    // Has to come before first(), which must not be called on an empty list; QCOMPARE leaves the
    // test when it fails.
    QCOMPARE(report.Images.size(), 1);
    const BrowserCheck::Image& image = report.Images.first();
    QVERIFY(image.Shown);
    // A size of 0 × 0 and the default QSize(), which is -1 × -1, both mean not loaded but are not
    // equal, so an empty size is turned into the default one first.
    QCOMPARE(image.Natural.isEmpty() ? QSize() : image.Natural, natural);
    // Layout can give fractions of a pixel, so less than one pixel of difference is let through in
    // each direction.
    QVERIFY2(std::abs(image.Box.width() - box.width()) < 1 && std::abs(image.Box.height() - box.height()) < 1,
             qPrintable(QStringLiteral("%1×%2").arg(image.Box.width()).arg(image.Box.height())));
    const QStringList problems = BrowserCheck::ImageProblems(report);
    // One fault gives exactly one message, and it names the picture by its source so that it can
    // be found in the page.
    QCOMPARE(problems.size(), faulty ? 1 : 0);
    if (faulty)
        QVERIFY2(problems.first().contains(image.Source), qPrintable(problems.first()));
}

void TestBrowserCheck::theChosenSourceOfASrcsetIsTold_data()
{
    QTest::addColumn<double>("deviceScale");
    QTest::addColumn<QString>("chosen");

    // Each row its own files: a browser may keep using a larger picture it already has.
    QTest::newRow("one pixel per CSS pixel: the small one") << 1.0 << QStringLiteral("1x");
    QTest::newRow("two pixels per CSS pixel: the large one") << 2.0 << QStringLiteral("2x");
}

void TestBrowserCheck::theChosenSourceOfASrcsetIsTold()
{
    QFETCH(double, deviceScale);
    QFETCH(QString, chosen);

    const QString small = QStringLiteral("small-%1.png").arg(chosen);
    const QString large = QStringLiteral("large-%1.png").arg(chosen);
    QVERIFY(WritePicture(m_dir.filePath(small), {100, 50}));
    QVERIFY(WritePicture(m_dir.filePath(large), {200, 100}));
    // With sizes at 100px, 100w gives the small file a density of 100 / 100 = 1 and 200w the large
    // one 200 / 100 = 2, so a device scale of 1 calls for the small one and 2 for the large one.
    const QString file = Write(QStringLiteral("srcset-%1.html").arg(chosen), Html(QStringLiteral(
        "<img src=\"%1\" srcset=\"%1 100w, %2 200w\" sizes=\"100px\" width=\"100\" height=\"50\" alt=\"\">")
        .arg(small, large).toUtf8()));
    Viewport viewport = Viewport::Desktop(800, 600);
    viewport.DeviceScale = deviceScale;
    const BrowserCheck::PageReport report = m_browser->Load(file, viewport);
    QVERIFY2(report.Error.isEmpty(), qPrintable(report.Error));
    QCOMPARE(report.Images.size(), 1);
    const BrowserCheck::Image& image = report.Images.first();
    // Source is the src attribute as written and stays the small file in both rows; Current is the
    // full address of the file the browser chose.
    QCOMPARE(image.Source, small);
    QCOMPARE(image.Current, QUrl::fromLocalFile(m_dir.filePath(deviceScale > 1 ? large : small)));
    // In CSS pixels: the large one's 200 pixels are 100 at the density its 200w gives it.
    QCOMPARE(image.Natural, QSize(100, 50));
    QCOMPARE(image.Box.size(), QSizeF(100, 50));
    QVERIFY(BrowserCheck::PageProblems(report).isEmpty());
}

void TestBrowserCheck::referencesToMissingFilesAreFound()
{
    QVERIFY(WritePicture(m_dir.filePath(QStringLiteral("here.png")), {10, 10}));
    Write(QStringLiteral("there.html"), Html("<p>There."));
    // A name with a space and a '#' has to be escaped in a link, as a bare '#' would begin the
    // fragment. The page writes it as sp%20ace%231.html, and it has to lead back to this file.
    Write(QStringLiteral("sp ace#1.html"), Html("<p>Escaped."));
    const QString file = Write(QStringLiteral("references.html"), Html(
        "<p id=\"top\"><a href=\"there.html\">there</a> <a href=\"gone.html\">gone</a>"
        " <a href=\"sp%20ace%231.html\">escaped</a> <a href=\"#top\">top</a>"
        " <a href=\"https://example.org/\">elsewhere</a></p>"
        "<a href=\"there.html#part\"><img src=\"here.png\" srcset=\"here.png 1x, gone-2x.png 2x\" alt=\"\"></a>",
        "<link rel=\"stylesheet\" href=\"missing.css\">\n"));
    const BrowserCheck::PageReport report = m_browser->Load(file, Viewport::Desktop(1280, 800));
    QVERIFY2(report.Error.isEmpty(), qPrintable(report.Error));

    QStringList references;
    for (const BrowserCheck::Reference& reference : report.References)
        references << QStringLiteral("%1 %2=%3").arg(reference.Element, reference.Attribute, reference.Value);
    // References come in the order of the document, the head's link first, with their values as
    // written. Each candidate of a srcset is an entry of its own, without its 1x or 2x, whichever
    // one the browser shows.
    QCOMPARE(references, (QStringList {
        QStringLiteral("link href=missing.css"), QStringLiteral("a href=there.html"),
        QStringLiteral("a href=gone.html"), QStringLiteral("a href=sp%20ace%231.html"),
        QStringLiteral("a href=#top"), QStringLiteral("a href=https://example.org/"),
        QStringLiteral("a href=there.html#part"), QStringLiteral("img src=here.png"),
        QStringLiteral("img srcset=here.png"), QStringLiteral("img srcset=gone-2x.png"),
    }));
    QCOMPARE(report.References.at(3).Url, QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("sp ace#1.html"))));

    const QStringList missing = BrowserCheck::MissingFiles(report);
    // Three of the ten are missing. The web address is not a file to look for, #top is on the page
    // itself, and there.html#part counts as there because its file is, though it has no such
    // place.
    QCOMPARE(missing.size(), 3);
    for (const char* name : {"missing.css", "gone.html", "gone-2x.png"})
        QVERIFY2(missing.filter(QLatin1String(name)).size() == 1, qPrintable(missing.join(u'\n')));
}

void TestBrowserCheck::keysLeadWhereThePageSends_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("target");    // the page the key leads to
    QTest::addColumn<QString>("fragment");  // and the place on it

    QTest::newRow("ArrowRight: the next page") << QStringLiteral("ArrowRight") << QStringLiteral("b.html") << QString();
    QTest::newRow("ArrowLeft: the previous page") << QStringLiteral("ArrowLeft") << QStringLiteral("prev.html") << QString();
    QTest::newRow("Escape: back to its place in the album")
        << QStringLiteral("Escape") << QStringLiteral("album.html") << QStringLiteral("p2");
    // The page sets off 100 ms after the key, so Press has to wait a while for a move and not read
    // the location at once.
    QTest::newRow("End: a moment later") << QStringLiteral("End") << QStringLiteral("b.html") << QString();
    QTest::newRow("ArrowDown: left alone, stays") << QStringLiteral("ArrowDown") << QStringLiteral("a.html") << QString();
}

void TestBrowserCheck::keysLeadWhereThePageSends()
{
    QFETCH(QString, key);
    QFETCH(QString, target);
    QFETCH(QString, fragment);

    // The pages the keys lead to have to exist, or the browser would end on an error page. The
    // album has no element p2: what is compared is the address, not the place scrolled to.
    for (const char* name : {"b.html", "prev.html", "album.html"})
        Write(QLatin1String(name), Html("<p>Another page."));
    // The keys it takes are not left to the browser as well: Escape would stop the page's
    // going to the album just begun.
    const QString file = Write(QStringLiteral("a.html"), Html(
        "<p><a href=\"prev.html\" rel=\"prev\">previous</a> <a href=\"b.html\" rel=\"next\">next</a></p>\n"
        "<script>\n"
        "document.addEventListener('keydown', event => {\n"
        "  const go = { ArrowRight: 'next', ArrowLeft: 'prev' }[event.key];\n"
        "  if (go) location.href = document.querySelector('a[rel=' + go + ']').href;\n"
        "  else if (event.key === 'Escape') location.href = 'album.html#p2';\n"
        "  else if (event.key === 'End') setTimeout(() => { location.href = 'b.html'; }, 100);\n"
        "  else return;\n"
        "  event.preventDefault();\n"
        "});\n"
        "</script>"));
    const BrowserCheck::PageReport report = m_browser->Load(file, Viewport::Phone(390, 844));
    QVERIFY2(report.Error.isEmpty(), qPrintable(report.Error));
    // The key goes to the page the browser has open, so the Load above has to come first and
    // succeed.
    const BrowserCheck::KeyResult result = m_browser->Press(key);
    QVERIFY2(result.Error.isEmpty(), qPrintable(result.Error));
    QUrl expected = QUrl::fromLocalFile(m_dir.filePath(target));
    // An empty fragment that is not null would add a bare '#' to the address, and QUrl counts that
    // as a different one.
    if (!fragment.isEmpty())
        expected.setFragment(fragment);
    QCOMPARE(result.Location, expected);
}

void TestBrowserCheck::aPageThatHangsIsToldInTimeAndLeavesNothing()
{
    const QString folder = m_dir.filePath(QStringLiteral("hung-browser"));
    QVERIFY(QDir().mkpath(folder));
    // The endless loop holds up the parser and with it the load event, so the page cannot finish
    // however long one waits.
    const QString file = Write(QStringLiteral("hangs.html"), Html("<p>Never loads.</p><script>for (;;) {}</script>"));
    const int timeoutMs = 1000;
    QElapsedTimer timer;
    {
        // A browser of its own, with its own folder and a short limit, leaves the shared one
        // untouched. The block ends its life before the searches below.
        BrowserCheck::Browser browser(folder, timeoutMs);
        QVERIFY2(browser.Start(), qPrintable(browser.Error()));
        // Started after Start, so that the time chromium takes to come up does not count against
        // the limit.
        timer.start();
        const BrowserCheck::PageReport report = browser.Load(file, Viewport::Desktop(1280, 800));
        QVERIFY(!report.Error.isEmpty());
        // Told by the short time asked for, not by the 20 s a browser gets when nothing is said:
        // the margin is wide since a loaded machine may take seconds over the rest of the steps.
        QVERIFY2(timer.elapsed() < 10 * timeoutMs, qPrintable(QString::number(timer.elapsed())));
        // A page that could not be loaded is a problem in itself; otherwise a test that asks only
        // for PageProblems would pass it for want of anything measured.
        QVERIFY(!BrowserCheck::PageProblems(report).isEmpty());
        const qint64 told = timer.elapsed();
        // The page's script is still looping when Load gives up, and Close has to succeed even so.
        QVERIFY(browser.Close());
        qInfo("told in %lld ms, closed in %lld ms more: %s", told, timer.elapsed() - told, qPrintable(report.Error));
    }
    QCOMPARE(ProcessesNaming(folder), QStringList());
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

void TestBrowserCheck::tidyTellsFaultsAndPassesACleanPage_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");  // a part of the one message expected; none for a clean page

    QTest::newRow("clean HTML5 page with lazy pictures and a script")
        << Html("<main>\n<figure><img src=\"wide.png\" width=\"80\" height=\"40\" alt=\"A picture\" loading=\"lazy\" decoding=\"async\">"
                "<figcaption>Caption</figcaption></figure>\n</main>\n"
                "<script>document.addEventListener('keydown', () => {});</script>")
        << 0 << QString();
    // The exit code is tidy's own: 0 for nothing to say, 1 for warnings, 2 for errors. An unknown
    // element is an error, while the next two rows have slips that tidy mends itself and only
    // warns of.
    QTest::newRow("an element HTML does not have")
        << Html("<p>Text <sparkle>here</sparkle>.</p>") << 2 << QStringLiteral("Error: <sparkle> is not recognized");
    QTest::newRow("an element not closed")
        << Html("<p><b>Bold</p>") << 1 << QStringLiteral("Warning: missing </b>");
    QTest::newRow("a table row without its row")
        << Html("<table><td>cell</td></table>") << 1 << QStringLiteral("Warning: missing <tr>");
}

void TestBrowserCheck::tidyTellsFaultsAndPassesACleanPage()
{
    QFETCH(QByteArray, page);
    QFETCH(int, exitCode);
    QFETCH(QString, message);

    const QString file = Write(QStringLiteral("tidy.html"), page);
    const BrowserCheck::TidyReport report = BrowserCheck::Tidy(file);
    // Error is about running tidy, not about the page: it has to be empty for the faulty pages
    // too, whose verdict is in ExitCode and Messages.
    QVERIFY2(report.Error.isEmpty(), qPrintable(report.Error));
    QCOMPARE(report.ExitCode, exitCode);
    if (message.isEmpty()) {
        QCOMPARE(report.Messages, QStringList());
    } else {
        // It is enough that one message contains the text; on failure the whole output is shown,
        // to tell what tidy said instead.
        QVERIFY2(!report.Messages.filter(message).isEmpty(), qPrintable(report.Output));
    }
}

// Runs without a GUI application and so needs no display: QImage works without one, and chromium
// is a process of its own. The moc include that follows is needed because the Q_OBJECT class is
// declared in a source file.
QTEST_GUILESS_MAIN(TestBrowserCheck)
#include "tst_browsercheck.moc"
