// The window with web copies of the photos: the options on the image size panel (off at start,
// the long side of 1600 within 320 to 8192, the options below it offered while copies are made,
// all kept in the album), and a Create from the window whose page links the copies and names no
// original unless asked.

#include "mainwindow_support.h"

#include "core/AlbumDefaults.h"
#include "core/PageWriter.h"
#include "core/PathHelpers.h"
#include "core/TextEncoding.h"
#include "ScriptedDialogs.h"
#include "ui/MainWindow.h"
#include "ui/widgets/SpinBar.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace MainWindowSupport;

namespace {

// Makes JPEG photos on the disk, runs the window's Create on an album of them and reads the
// finished page back to compare its references with the files beside it. Each test has its own
// temporary folder, with the page and its photos under one site folder, so the references come out
// relative to that. The option test works on the controls and the album alone, going from the
// controls to the album and then back. The cancel test puts an earlier page in place first and
// expects the same bytes afterwards.
bool WritePhoto(const QString& path, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // The integer division keeps each channel within a byte: for a width of 1200 the last x is
    // 1199, and 1199 * 255 / 1200 gives 254.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 255 / width, y * 255 / height, 128));
    // QImage::save makes no folders, so the photo's folder has to be there first.
    return QDir().mkpath(QFileInfo(path).absolutePath()) && image.save(path, "JPG");
}

// Every href and src of a page, in its order.
QStringList ReferencesOf(const QByteArray& page)
{
    // Repeats are kept, because the tests count how often an original or a thumbnail is named.
    QStringList references;
    // The attribute name is matched without being captured, so captured(1) is the address between
    // the quotes.
    static const QRegularExpression reference(QStringLiteral("(?:href|src)=\"([^\"]*)\""));
    // The iterator keeps its own copy of the decoded text, so the temporary string may end with
    // this statement.
    for (auto match = reference.globalMatch(TextEncoding::FromCodePage932(page)); match.hasNext();)
        references << match.next().captured(1);
    return references;
}

}  // namespace

class TestMainWindowWebCopies : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void optionsAtStartOfferedAndKept();
    void createLinksTheCopies_data();
    void createLinksTheCopies();
    void createRunsBehindItsProgressAndCancels();

private:
    QString Site() const { return m_folder->path() + QStringLiteral("/site"); }
    QString Page() const { return Site() + QStringLiteral("/index.htm"); }
    // True says that the Create has ended and not that it went well; the tests look at the prompts
    // and the page for that.
    [[nodiscard]] bool Create()
    {
        Click(*m_window, Control<QPushButton>(*m_window, QStringLiteral("BTN(0)")));
        return WaitForCreate(*m_window);
    }

    // The folder is declared first and so destroyed last, after the window that was opened on it.
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<MainWindow> m_window;
};

void TestMainWindowWebCopies::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    QVERIFY(QDir().mkpath(Site()));
    m_dialogs = std::make_unique<ScriptedDialogs>();
    m_window = OpenWindow(m_folder->path());
    // The tests look up the option controls by name, so the panels are built before any test
    // begins.
    m_window->BuildPanels();
}

// Takes down in the reverse order of init(): the window before the dialogs that answer for it, and
// the folder last.
void TestMainWindowWebCopies::cleanup()
{
    m_window.reset();
    m_dialogs.reset();
    Paths::SetApplicationDirectoryForTesting(QString());
    m_folder.reset();
}

void TestMainWindowWebCopies::optionsAtStartOfferedAndKept()
{
    auto* make = Control<QCheckBox>(*m_window, QStringLiteral("MakeWebCopies"));
    auto* longSide = Control<SpinBar>(*m_window, QStringLiteral("WebCopyLongSide"));
    auto* shown = Control<QLabel>(*m_window, QStringLiteral("WebCopyLongSideShown"));
    auto* keep = Control<QCheckBox>(*m_window, QStringLiteral("KeepShootingInfo"));
    auto* link = Control<QCheckBox>(*m_window, QStringLiteral("LinkOriginals"));
    // All five are checked before the first use, so a renamed control fails the test here and does
    // not crash it.
    QVERIFY(make && longSide && shown && keep && link);
    QCOMPARE(make->text(), QStringLiteral("公開用の写真を作る"));
    QCOMPARE(keep->text(), QStringLiteral("撮影情報を残す"));
    QCOMPARE(link->text(), QStringLiteral("元の写真にもリンクする"));
    QCOMPARE(Control<QLabel>(*m_window, QStringLiteral("WebCopyLongSideCaption"))->text(), QStringLiteral("長辺"));
    // The list type is written out because the pointers have different types and no common one
    // would be deduced.
    for (QWidget* control : std::initializer_list<QWidget*>{make, longSide, keep, link})
        QVERIFY(!control->accessibleName().isEmpty());

    // At start: off, 1600, neither option; the options wait for the copies.
    QVERIFY(!make->isChecked());
    QCOMPARE(longSide->value(), 1600);
    QCOMPARE(shown->text(), QStringLiteral("1600"));
    QCOMPARE(longSide->minimum(), 320);
    QCOMPARE(longSide->maximum(), 8192);
    QVERIFY(!keep->isChecked() && !link->isChecked());
    QVERIFY(!longSide->isEnabled() && !keep->isEnabled() && !link->isEnabled());
    const AlbumSettings start = m_window->CurrentAlbum().Settings;
    // The album has to agree with what the controls show, before anything has been touched.
    QVERIFY(!start.MakeWebCopies && start.WebCopyLongSide == 1600 && !start.KeepShootingInfo && !start.LinkOriginals);
    // Building the panels and filling in their values must not count as a change by the user.
    QVERIFY(!m_window->HasUnsavedChanges());

    // Turned on from the window: offered, set with the number bar's keys, kept in the album.
    make->click();
    QVERIFY(longSide->isEnabled() && keep->isEnabled() && link->isEnabled());
    QVERIFY(m_window->HasUnsavedChanges());
    longSide->setFocus();
    // One page step is 10, from 1600 to 1610, and the label beside the bar has to follow. Home
    // then goes to the minimum.
    QTest::keyClick(longSide, Qt::Key_PageUp);
    QCOMPARE(longSide->value(), 1610);
    QCOMPARE(shown->text(), QStringLiteral("1610"));
    QTest::keyClick(longSide, Qt::Key_Home);
    QCOMPARE(longSide->value(), 320);
    keep->click();
    link->click();
    AlbumSettings s = m_window->CurrentAlbum().Settings;
    QVERIFY(s.MakeWebCopies && s.KeepShootingInfo && s.LinkOriginals);
    // The setting is a qint16, and QCOMPARE wants both sides of one type. The largest value, 8192,
    // fits well below 32767.
    QCOMPARE(s.WebCopyLongSide, qint16(320));

    // An album loaded sets them all.
    Album album = m_window->CurrentAlbum();
    album.Settings.MakeWebCopies = false;
    album.Settings.WebCopyLongSide = 8192;
    album.Settings.KeepShootingInfo = false;
    // Set although the copies are off: the box has to show the tick while disabled, and the album
    // has to keep the value and not clear it.
    album.Settings.LinkOriginals = true;
    m_window->LoadAlbum(album);
    QVERIFY(!make->isChecked() && !keep->isChecked() && link->isChecked());
    QCOMPARE(longSide->value(), 8192);
    QCOMPARE(shown->text(), QStringLiteral("8192"));
    QVERIFY(!link->isEnabled());
    QCOMPARE(m_window->CurrentAlbum().Settings, album.Settings);
}

// The first flag adds pictures of their own for the cells, the second adds links to the originals;
// the expected counts follow from these two alone.
void TestMainWindowWebCopies::createLinksTheCopies_data()
{
    QTest::addColumn<bool>("thumbnails");
    QTest::addColumn<bool>("linkOriginals");
    QTest::newRow("copies alone") << false << false;
    QTest::newRow("with thumbnails") << true << false;
    QTest::newRow("with thumbnails, the originals linked too") << true << true;
}

void TestMainWindowWebCopies::createLinksTheCopies()
{
    QFETCH(bool, thumbnails);
    QFETCH(bool, linkOriginals);
    // The photos lie inside the site, so an original would appear on the page as photos/a.jpg.
    const QString a = Site() + QStringLiteral("/photos/a.jpg");
    const QString b = Site() + QStringLiteral("/photos/b.jpg");
    // One photo is wide and one is tall, and both are longer than 640. At that long side 1200 x
    // 800 becomes about 640 x 427, and 600 x 900 about 427 x 640.
    QVERIFY(WritePhoto(a, 1200, 800));
    QVERIFY(WritePhoto(b, 600, 900));
    Album album;
    album.Settings = AlbumDefaults::StartSettings(Page());
    album.Settings.Rows = 1;
    album.Settings.Columns = 2;
    album.Settings.MakeThumbnails = thumbnails;
    album.Settings.MakeWebCopies = true;
    album.Settings.WebCopyLongSide = 640;
    album.Settings.LinkOriginals = linkOriginals;
    for (const QString& photo : {a, b})
        album.Images.Append(ImageEntry{photo, QFileInfo(photo).fileName()});
    m_window->LoadAlbum(album);
    QVERIFY(Create());
    // value(0) gives an empty prompt when there is none, so the message can be built either way.
    QVERIFY2(m_dialogs->Prompts().isEmpty(), qPrintable(m_dialogs->Prompts().value(0).text));

    const QStringList references = ReferencesOf(ReadFile(Page()));
    QStringList copies;
    for (const QString& reference : references) {
        if (reference.startsWith(QStringLiteral("index_web/")))
            copies << reference;
    }
    // A page may name a copy more than once, as a link and as a picture, so repeats go before the
    // files are counted.
    copies.removeDuplicates();
    QCOMPARE(copies.size(), 2);
    for (const QString& copy : copies)
        QVERIFY(QImageReader(Site() + QLatin1Char('/') + copy).size().width() <= 640);
    // The originals only where asked, and then from the comments.
    const int originals = int(references.count(QStringLiteral("photos/a.jpg")) + references.count(QStringLiteral("photos/b.jpg")));
    // Only whole references are counted. Two means one link for each photo; an original used as a
    // cell's link or picture as well would raise the number.
    QCOMPARE(originals, linkOriginals ? 2 : 0);
    QCOMPARE(references.filter(QStringLiteral("index_thumbs/")).size(), thumbnails ? 2 : 0);
}

// Copies take a while: the Create runs on its thread behind the progress dialog, which says what
// is made, and a cancel leaves the earlier page as it was.
void TestMainWindowWebCopies::createRunsBehindItsProgressAndCancels()
{
    Album album;
    album.Settings = AlbumDefaults::StartSettings(Page());
    // Two rows of four give eight cells, so the eight photos fit on one page.
    album.Settings.Rows = 2;
    album.Settings.Columns = 4;
    album.Settings.MakeWebCopies = true;
    for (int i = 0; i < 8; ++i) {
        const QString photo = Site() + QStringLiteral("/photos/p%1.jpg").arg(i);
        QVERIFY(WritePhoto(photo, 640, 480));
        album.Images.Append(ImageEntry{photo, QFileInfo(photo).fileName()});
    }
    // The earlier page begins with the page writer's signature, and its bytes are kept to compare
    // after the cancel.
    const QByteArray earlier = PageWriter::PageSignature() + "earlier page\r\n";
    QVERIFY(WriteFile(Page(), earlier));
    m_window->LoadAlbum(album);
    QString label;
    // Set before the Create starts and run at the first turn of the event loop, when the progress
    // dialog should be up. If none is found, label stays empty and the comparison below fails.
    QTimer::singleShot(0, m_window.get(), [this, &label] {
        if (auto* dialog = m_window->findChild<QProgressDialog*>(QStringLiteral("PagesProgress")))
            label = dialog->labelText();
    });
    QVERIFY(CreateAndCancel(*m_window));
    QCOMPARE(label, QStringLiteral("公開用の写真を作成しています…"));
    QVERIFY(m_dialogs->Prompts().isEmpty());
    // Compared byte for byte, so a page rewritten in part would show as well.
    QCOMPARE(ReadFile(Page()), earlier);
}

// Makes the program's main(). The moc output has to follow the class, since the class is defined
// in this source file and not in a header.
QTEST_MAIN(TestMainWindowWebCopies)
#include "tst_mainwindow_webcopies.moc"
