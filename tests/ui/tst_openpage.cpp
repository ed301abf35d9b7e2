// Opening a page: the open command and the command line take a page and read its album back.
// The window then has no album file and its page is the page opened, so that Create rewrites
// it; what the page could not tell is said in one message; a page that cannot be read changes
// nothing. The command-line cases run this test program as the program itself.

#include "mainwindow_support.h"

#include "ScriptedDialogs.h"
#include "core/AlbumDefaults.h"
#include "core/AlbumFile.h"
#include "core/PageReader.h"
#include "core/PageSet.h"
#include "core/PageWriter.h"
#include "core/PathHelpers.h"
#include "core/TextEncoding.h"
#include "ui/CommandLine.h"
#include "ui/MainWindow.h"
#include "ui/Startup.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

using namespace MainWindowSupport;

namespace {

// The argument that makes this program run as the program itself.
constexpr char AsProgram[] = "--as-program";

const QByteArray Picture = QByteArray::fromHex("474946383961010001008000");

// Composes the page for the place it will be written to, because its references depend on that
// path, and returns it as the bytes stored on disk. The album need not come from a file. A page
// that does not compose gives an empty array, which fails the later comparisons instead of passing
// for a page.
QByteArray PageOf(const Album& album, const QString& path)
{
    PageWriter::WriteResult result;
    const QString text = PageWriter::ComposeAlbumPage(album, path, &result);
    return result.Ok() ? TextEncoding::ToCodePage932(text) : QByteArray();
}

// How a run of the program ended. A status of -1 means it did not start or did not end within the
// time allowed, -2 that it crashed, and any other value is its own exit code. A failing check can
// thus tell the three apart.
struct Outcome {
    int status = -1;
    QString err;
};

// This program as the program itself, with no display.
Outcome RunProgram(const QStringList& arguments, const QString& folder)
{
    // The child inherits the environment of the test run, so the variables that name a display or
    // choose a Qt platform are taken out. The command line has to work without them.
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(folder);
    // The marker goes first because main looks for it in argv[1] alone. The folder set above is
    // the child's working directory, so a relative argument such as out/other.htm is resolved
    // inside the test's folder.
    program.start(QCoreApplication::applicationFilePath(), QStringList{QString::fromLatin1(AsProgram)} + arguments);
    Outcome outcome;
    // False after 60 seconds, and also when the program did not start; the outcome then keeps its
    // -1. A child still running is killed when the QProcess goes out of scope.
    if (!program.waitForFinished(60000))
        return outcome;
    // QProcess gives a meaningful exit code only after a normal exit, so a crash gets a value of
    // its own.
    outcome.status = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -2;
    outcome.err = QString::fromLocal8Bit(program.readAllStandardError());
    return outcome;
}

}  // namespace

// Each test function, and each row of its data, runs between init and cleanup with a new folder,
// new scripted dialogs and a new window. Most tests compose a page from a known album, write it to
// the folder, open it and compare what the window holds with that album. What the window says goes
// to the scripted dialogs, where the test reads it back.
class TestOpenPage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void openShowsTheAlbumOfAPage_data();
    void openShowsTheAlbumOfAPage();
    void whatThePageDoesNotTellIsShownOnce();
    void aPageThatCannotBeReadChangesNothing_data();
    void aPageThatCannotBeReadChangesNothing();
    void createRewritesThePageOpened();
    void severalPagesOpenAsOneAlbum();
    void startingWithAPageOpensIt();
    void commandLineWritesTheAlbumOfAPage_data();
    void commandLineWritesTheAlbumOfAPage();

private:
    QString At(const QString& relative) const { return m_folder->filePath(relative); }
    // An album whose page shows all of it, the page at path; its pictures are in the folder.
    Album ShownAlbum(const QString& path) const;
    QAction* Action(const QString& name) const { return m_window->findChild<QAction*>(name); }
    void TypeTitle(const QString& text);

    // The order matters: members are destroyed last to first, so the window goes before the
    // dialogs it talks to, and the folder goes last. cleanup resets them in the same order.
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<MainWindow> m_window;
};

void TestOpenPage::initTestCase()
{
    // Settings of a test never reach the user's own.
    QStandardPaths::setTestModeEnabled(true);
}

void TestOpenPage::init()
{
    // Clears what an earlier test's window may have stored, so that every window starts from the
    // same settings.
    QSettings().clear();
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    QVERIFY(QDir(m_folder->path()).mkpath(QStringLiteral("site/photos")));
    QVERIFY(QDir(m_folder->path()).mkpath(QStringLiteral("pics")));
    // One list for all the tests: pictures under the page's folder, beside the page, and in pics/,
    // which a page in site/ reaches only through the parent folder. One name is not ASCII, hence
    // the conversion from UTF-8.
    for (const char* name : {"site/photos/a.gif", "site/photos/b.gif", "site/photos/c.gif", "site/top.gif",
                             "pics/foot.gif", "pics/写真.jpg", "site/home.gif"})
        QVERIFY(WriteFile(At(QString::fromUtf8(name)), Picture));
    // The dialogs exist before the window is opened and, in cleanup, outlive it, so there is no
    // moment when the window could speak without them.
    m_dialogs = std::make_unique<ScriptedDialogs>();
    m_window = OpenWindow(m_folder->path());
}

void TestOpenPage::cleanup()
{
    m_window.reset();
    m_dialogs.reset();
    Paths::SetApplicationDirectoryForTesting(QString());
    m_folder.reset();
}

// Values are set one by one instead of being left at the start values, so that a setting lost
// between writing and reading shows up when the albums are compared. Anything added here must be
// readable from a page without a note: openShowsTheAlbumOfAPage expects no prompt for this album.
Album TestOpenPage::ShownAlbum(const QString& path) const
{
    Album album = AlbumDefaults::StartAlbum(path);
    AlbumSettings& s = album.Settings;
    s.PageTitle = QStringLiteral("夏の旅");
    // 2 x 2 cells for the three images below leave one cell empty. The blank rule set further down
    // needs that cell.
    s.Rows = 2;
    s.Columns = 2;
    s.CellSpacing = 2;
    s.Border = 1;
    s.BackgroundColor = Rgb{0xFF, 0xF0, 0xE0};
    s.Upper = {true, HorizontalAlign::Left, QStringLiteral("ようこそ"), IllustrationPlacement::Above, At(QStringLiteral("site/top.gif"))};
    s.Lower = {true, HorizontalAlign::Right, QStringLiteral("またね"), IllustrationPlacement::Below, At(QStringLiteral("pics/foot.gif"))};
    s.ImageWidth = 160;
    s.ImageHeight = 120;
    s.BlankEmptyCells = false;  // the empty cell is written, which tells both blank rules
    s.CommentAlign = HorizontalAlign::Left;
    s.CommentVAlign = VerticalAlign::Bottom;
    s.Previous.Target = At(QStringLiteral("2025.htm"));
    s.Home = {At(QStringLiteral("index.htm")), At(QStringLiteral("site/home.gif"))};
    s.Next.Target = At(QStringLiteral("2027.htm"));  // with the texts around it, the image is the home page's
    album.Styles[0].Bold = true;
    album.Styles[0].Size = 5;
    album.Styles[0].FontName = QStringLiteral("IPAGothic");
    // The three images differ in what their page has to carry. The first has a plain comment, the
    // second a non-ASCII file name outside site/ and a comment with markup in it that must come
    // back as the same text, and the third a comment equal to its file name.
    album.Images.Append({At(QStringLiteral("site/photos/a.gif")), QStringLiteral("海辺にて")});
    album.Images.Append({At(QStringLiteral("pics/写真.jpg")), QStringLiteral("二日目 <b>晴れ</b>")});
    album.Images.Append({At(QStringLiteral("site/photos/b.gif")), QStringLiteral("b.gif")});
    return album;
}

void TestOpenPage::TypeTitle(const QString& text)
{
    // Goes through the real control, as a user would: the panel is shown first, and the old title
    // is selected so that the typed text replaces it. The window therefore sees an edit and counts
    // the album as changed.
    ShowPanel(*m_window, 0);
    auto* title = Control<QLineEdit>(*m_window, QStringLiteral("FLD(0)"));
    title->selectAll();
    TypeText(title, text);
}

void TestOpenPage::openShowsTheAlbumOfAPage_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("albumBefore");  // an album file open before
    QTest::newRow("a page named .htm") << "site/page.htm" << false;
    QTest::newRow("a page named .HTML, after an album file") << "site/page.HTML" << true;
    QTest::newRow("a page named otherwise: not an album file") << "site/page" << false;
}

void TestOpenPage::openShowsTheAlbumOfAPage()
{
    QFETCH(QString, name);
    QFETCH(bool, albumBefore);
    // With an album file open first, the window has an album path to lose. The check further down
    // that the path is empty then shows that opening the page cleared it.
    if (albumBefore) {
        const QString file = At(QStringLiteral("before.quillory"));
        QVERIFY(AlbumFile::Save(AlbumDefaults::StartAlbum(At(QStringLiteral("x.htm"))), file).Ok);
        QVERIFY(m_window->OpenAlbumFile(file));
        QCOMPARE(m_window->AlbumPath(), file);
    }
    const QString path = At(name);
    const Album album = ShownAlbum(path);
    QVERIFY(WriteFile(path, PageOf(album, path)));

    // The answer has to be queued before the command is triggered: trigger() runs the whole
    // command, file dialog included, before it returns.
    m_dialogs->QueueFiles({path});
    Action(QStringLiteral("OpenAlbum"))->trigger();
    // The open dialog offers pages beside album files.
    const QString filter = m_dialogs->FileRequests().last().question.nameFilters.value(0);
    QVERIFY2(filter.contains(QStringLiteral("*.htm *.html")) && filter.contains(QStringLiteral("*.quillory")),
             qPrintable(filter));

    // ShownAlbum's page tells everything about its album, so no message is due. The text of the
    // first prompt, if there is one, is printed with the failure.
    QVERIFY2(m_dialogs->Prompts().isEmpty(), qPrintable(m_dialogs->Prompts().value(0).text));
    // Compares whole albums, so a setting that is added to Album and its comparison but not read
    // back from the page fails here.
    QVERIFY(m_window->CurrentAlbum() == album);
    QCOMPARE(m_window->OutputPath(), path);
    QCOMPARE(DisplayLabel(*m_window, 7)->text(), path);
    QVERIFY(m_window->AlbumPath().isEmpty());
    // Named by the page it was read from.
    QCOMPARE(m_window->windowTitle(), QFileInfo(path).fileName() + QStringLiteral("[*] — Quillory"));
    QVERIFY(!m_window->isWindowModified());
    QVERIFY(!m_window->HasUnsavedChanges());
    QCOMPARE(Lines(*ImageListBox(*m_window)).size(), 3);

    // A change marks it, and closing asks about the page by its name.
    ShowPanel(*m_window, 3);
    QWidget* box = Control<QWidget>(*m_window, QStringLiteral("CHK(3)"));
    // The box is flipped, not set, so that the value changes whatever the page brought. The
    // generic property is used because the control is looked up as a plain QWidget.
    box->setProperty("checked", !box->property("checked").toBool());
    QVERIFY(m_window->isWindowModified());
    // With Cancel as the answer, close() returns false and the window stays. The single prompt it
    // leaves is the question about saving.
    m_dialogs->QueueSaveChoice(SaveChoice::Cancel);
    QVERIFY(!m_window->close());
    const QList<ScriptedDialogs::Prompt> asked = m_dialogs->TakePrompts();
    QCOMPARE(asked.size(), 1);
    QVERIFY2(asked.at(0).text.contains(QStringLiteral("「%1」").arg(QFileInfo(path).fileName())), qPrintable(asked.at(0).text));
}

void TestOpenPage::whatThePageDoesNotTellIsShownOnce()
{
    // The start values' page: its blank cells do not tell which rule made them.
    const QString path = At(QStringLiteral("site/start.htm"));
    // The page is also read directly, without the window, to learn which notes to expect. The test
    // then need not repeat their wording, apart from the one word checked below.
    QVERIFY(WriteFile(path, PageOf(AlbumDefaults::StartAlbum(path), path)));
    const PageReader::ReadResult read = PageReader::Read(path);
    // Without a note here the loop below would have nothing to check and would pass.
    QVERIFY(read.Ok && !read.Notes.isEmpty());

    QVERIFY(m_window->OpenAlbumFile(path));
    const QList<ScriptedDialogs::Prompt> prompts = m_dialogs->TakePrompts();
    // One prompt, however many notes there are: the loop looks for every note in the text of that
    // same prompt.
    QCOMPARE(prompts.size(), 1);
    QCOMPARE(prompts.at(0).kind, ScriptedDialogs::Prompt::Information);
    QCOMPARE(prompts.at(0).title, QStringLiteral("ページを開く"));
    QVERIFY2(prompts.at(0).text.contains(QStringLiteral("空白")), qPrintable(prompts.at(0).text));
    for (const QString& note : read.Notes)
        QVERIFY2(prompts.at(0).text.contains(note), qPrintable(note));
    QCOMPARE(m_window->OutputPath(), path);
}

void TestOpenPage::aPageThatCannotBeReadChangesNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");  // empty: no such file
    QTest::addColumn<QString>("said");        // a part of the message
    // The message has to name the line where reading stopped. Here that is the second one, with
    // the body.
    QTest::newRow("a page of another program")
        << "other.htm" << QByteArray("<html>\r\n<body>hello</body>\r\n</html>\r\n") << "2 行目";
    QTest::newRow("bytes that are no code page 932")
        << "broken.html" << QByteArray("<html>\r\n\x81\r\n") << "2 行目";
    QTest::newRow("no such page") << "gone.htm" << QByteArray() << "gone.htm";
}

void TestOpenPage::aPageThatCannotBeReadChangesNothing()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, said);

    // An album file open, with a change not saved yet.
    const QString file = At(QStringLiteral("kept.quillory"));
    // The window starts from a state with something to lose: an album file with its path, an
    // output page and a typed title that is in no file. The album, caption and output are noted
    // here and compared after the failed opening.
    QVERIFY(AlbumFile::Save(ShownAlbum(At(QStringLiteral("site/kept.htm"))), file).Ok);
    QVERIFY(m_window->OpenAlbumFile(file));
    TypeTitle(QStringLiteral("未保存の題"));
    const Album before = m_window->CurrentAlbum();
    const QString caption = m_window->windowTitle();
    const QString output = m_window->OutputPath();
    QVERIFY(m_window->HasUnsavedChanges());

    const QString path = At(name);
    if (!content.isEmpty())
        QVERIFY(WriteFile(path, content));
    // The page is refused with a single prompt of the kind Error. So no question about the unsaved
    // title comes up on this path, and the title must still be there afterwards, still counted as
    // unsaved.
    QVERIFY(!m_window->OpenAlbumFile(path));
    const QList<ScriptedDialogs::Prompt> prompts = m_dialogs->TakePrompts();
    QCOMPARE(prompts.size(), 1);
    QCOMPARE(prompts.at(0).kind, ScriptedDialogs::Prompt::Error);
    QVERIFY2(prompts.at(0).text.contains(path) && prompts.at(0).text.contains(said), qPrintable(prompts.at(0).text));
    QVERIFY(m_window->CurrentAlbum() == before);
    QCOMPARE(m_window->AlbumPath(), file);
    QCOMPARE(m_window->windowTitle(), caption);
    QCOMPARE(m_window->OutputPath(), output);
    QVERIFY(m_window->HasUnsavedChanges());
}

void TestOpenPage::createRewritesThePageOpened()
{
    const QString path = At(QStringLiteral("site/index.htm"));
    // The bytes are kept because the first Create has to reproduce them exactly. That works only
    // if reading the page loses nothing that writing it uses.
    const QByteArray page = PageOf(ShownAlbum(path), path);
    QVERIFY(WriteFile(path, page));
    QVERIFY(m_window->OpenAlbumFile(path));

    // Create at once: the page is rewritten in place, the same bytes.
    Click(*m_window, Control<QPushButton>(*m_window, QStringLiteral("BTN(0)")));
    QVERIFY(WaitForCreate(*m_window));
    QVERIFY2(m_dialogs->Prompts().isEmpty(), qPrintable(m_dialogs->Prompts().value(0).text));
    QCOMPARE(ReadFile(path), page);

    // A change goes into the same page.
    TypeTitle(QStringLiteral("秋の旅"));
    Click(*m_window, Control<QPushButton>(*m_window, QStringLiteral("BTN(0)")));
    QVERIFY(WaitForCreate(*m_window));
    QCOMPARE(m_window->OutputPath(), path);
    // The page is read back from disk, not taken from the window, so the check covers what was
    // really written. The count of three shows that the new title did not cost any image.
    const PageReader::ReadResult read = PageReader::Read(path);
    QVERIFY2(read.Ok, qPrintable(read.Problem));
    QCOMPARE(read.Value.Settings.PageTitle, QStringLiteral("秋の旅"));
    QCOMPARE(read.Value.Images.Count(), 3);
}

void TestOpenPage::severalPagesOpenAsOneAlbum()
{
    const QString first = At(QStringLiteral("site/index.htm"));
    Album album = ShownAlbum(first);
    album.Settings.SplitIntoPages = true;
    album.Settings.BlankEmptyCells = true;
    // One row of two columns holds two images a page. With the two images appended below there are
    // five, so the pages take 2, 2 and 1 and the set has three pages.
    album.Settings.Rows = 1;
    album.Settings.Home = {};
    album.Settings.Next = {};
    album.Images.Append({At(QStringLiteral("site/photos/c.gif")), QStringLiteral("四枚目")});
    album.Images.Append({At(QStringLiteral("site/photos/a.gif")), QStringLiteral("五枚目")});
    QString written;
    const PageSet::Result result = PageSet::WritePages(album, written);
    QVERIFY2(result.Ok(), qPrintable(result.Message()));
    QCOMPARE(result.Pages, 3);
    // The bytes as first written, for the comparison after Create. Page numbers start at 1 and the
    // list at 0, hence number - 1 below.
    QList<QByteArray> pages;
    for (int number = 1; number <= 3; ++number)
        pages << ReadFile(PageSet::PagePath(first, number));

    // Opened from its last page: the whole album, from the first.
    QVERIFY(m_window->OpenAlbumFile(PageSet::PagePath(first, 3)));
    // Taking the prompts also empties the list, so the check after Create sees only what Create
    // itself said.
    const QList<ScriptedDialogs::Prompt> prompts = m_dialogs->TakePrompts();
    QCOMPARE(prompts.size(), 1);
    QCOMPARE(prompts.at(0).kind, ScriptedDialogs::Prompt::Information);
    QVERIFY2(prompts.at(0).text.contains(QStringLiteral("3 ページに分けて")), qPrintable(prompts.at(0).text));
    const Album shown = m_window->CurrentAlbum();
    QVERIFY(shown.Settings.SplitIntoPages);
    QCOMPARE(shown.Images.Count(), 5);
    // The fifth image is on the last page, so its comment shows that every page of the set was
    // read and in order.
    QCOMPARE(shown.Images[4].Comment, QStringLiteral("五枚目"));
    // The output is the first page although the third was opened. Otherwise Create would start a
    // new set of pages at the third one's name.
    QCOMPARE(m_window->OutputPath(), first);

    // Create writes the three pages as they were.
    Click(*m_window, Control<QPushButton>(*m_window, QStringLiteral("BTN(0)")));
    QVERIFY(WaitForCreate(*m_window));
    QVERIFY2(m_dialogs->Prompts().isEmpty(), qPrintable(m_dialogs->Prompts().value(0).text));
    for (int number = 1; number <= 3; ++number)
        QVERIFY2(ReadFile(PageSet::PagePath(first, number)) == pages[number - 1], qPrintable(QString::number(number)));
}

void TestOpenPage::startingWithAPageOpensIt()
{
    // init's window goes first, so that the search below can find only the window that
    // Startup::Main opens.
    m_window.reset();
    const QString path = At(QStringLiteral("site/start.htm"));
    const Album album = ShownAlbum(path);
    QVERIFY(WriteFile(path, PageOf(album, path)));

    // quillory PAGE: the window starts with the page's album.
    Startup::Main(path);
    // The test gets no pointer from Startup::Main, so it looks for the window among the
    // application's top-level widgets.
    MainWindow* started = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<MainWindow*>(widget))
            started = window;
    }
    QVERIFY(started);
    // Owned from here on, the window is destroyed even when a later check fails and returns early,
    // and before cleanup resets the dialogs.
    std::unique_ptr<MainWindow> owned(started);
    started->BuildPanels();
    QVERIFY(started->CurrentAlbum() == album);
    QCOMPARE(started->OutputPath(), path);
    QCOMPARE(started->windowTitle(), QFileInfo(path).fileName() + QStringLiteral("[*] — Quillory"));
}

void TestOpenPage::commandLineWritesTheAlbumOfAPage_data()
{
    QTest::addColumn<QString>("content");  // "shown": ShownAlbum's page; "start": the start values'; else as it stands
    QTest::addColumn<QString>("output");   // empty: no --output
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("said");     // a part of standard error; empty: nothing said

    QTest::newRow("to another page") << "shown" << "out/other.htm" << 0 << "";
    QTest::newRow("in place") << "shown" << "" << 0 << "";
    QTest::newRow("notes on standard error") << "start" << "out/other.htm" << 0 << "分かりません";
    // This content is written as it stands, and the program has to fail with the status for an
    // unreadable album and name the line.
    QTest::newRow("a page of another layout")
        << "<html>\r\n<body>\r\n" << "out/other.htm" << CommandLine::AlbumUnreadable << "2 行目";
}

void TestOpenPage::commandLineWritesTheAlbumOfAPage()
{
    QFETCH(QString, content);
    QFETCH(QString, output);
    QFETCH(int, status);
    QFETCH(QString, said);

    const QString path = At(QStringLiteral("site/page.htm"));
    // The album is what the result is compared with. For content that is written as it stands it
    // is not used, because that row ends at the failure checks.
    Album album = content == QLatin1String("start") ? AlbumDefaults::StartAlbum(path) : ShownAlbum(path);
    const QByteArray page = content == QLatin1String("shown") || content == QLatin1String("start")
                                ? PageOf(album, path) : content.toUtf8();
    QVERIFY(WriteFile(path, page));
    QVERIFY(QDir(m_folder->path()).mkpath(QStringLiteral("out")));

    // The output is passed as a relative path and resolved by the child in its working directory,
    // the test's folder. At(output) below names the same file.
    QStringList arguments{QStringLiteral("--write"), path};
    if (!output.isEmpty())
        arguments << QStringLiteral("--output") << output;
    const Outcome outcome = RunProgram(arguments, m_folder->path());
    QVERIFY2(outcome.status == status, qPrintable(QStringLiteral("%1: %2").arg(outcome.status).arg(outcome.err)));
    if (said.isEmpty())
        QVERIFY2(outcome.err.isEmpty(), qPrintable(outcome.err));
    else
        QVERIFY2(outcome.err.contains(said), qPrintable(outcome.err));

    const QString target = output.isEmpty() ? path : At(output);
    // A failed run leaves no output and does not touch the page it read. A row with a failing
    // status needs an output of its own: without one the target is the input page, which does
    // exist.
    if (status != 0) {
        QVERIFY(!QFile::exists(target));
        QCOMPARE(ReadFile(path), page);
        return;
    }
    // The page of the album read, at the output (references made from its folder).
    album.Settings.OutputFile = target;
    if (content == QLatin1String("start"))
        album.Settings.Lower.Text = QStringLiteral("GoodBye");  // its final line break is not on the page
    // The expected page is composed for the target, not copied from the input. Seen from
    // site/page.htm a picture is photos/a.gif, but from out/other.htm it is ../site/photos/a.gif,
    // so only the in-place row keeps the same bytes.
    QCOMPARE(ReadFile(target), PageOf(album, target));
}

// Written out instead of using QTEST_MAIN because one executable plays two parts. The tests start
// it again through RunProgram, and the value returned here is then the status they check.
int main(int argc, char* argv[])
{
    // Decided before any QApplication exists, since the child has no display to open. Skipping one
    // argument puts the marker where the program name stands, so Run sees the rest as an ordinary
    // command line.
    if (argc > 1 && qstrcmp(argv[1], AsProgram) == 0)
        return CommandLine::Run(argc - 1, argv + 1);
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestOpenPage test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_openpage.moc"
