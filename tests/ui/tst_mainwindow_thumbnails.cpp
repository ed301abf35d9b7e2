// The window with thumbnails for the page: the option, a Create that makes them and shows them
// on the page while the cells keep linking the photos, what the user is told about photos that
// cannot be read or a folder that cannot be written, a cancel that leaves the page as it was,
// and the folder cleared of what the page no longer uses.

#include "mainwindow_support.h"

#include "core/AlbumDefaults.h"
#include "core/PageWriter.h"
#include "core/PageSet.h"
#include "core/PathHelpers.h"
#include "core/TextEncoding.h"
#include "images/DecodeMemory.h"
#include "ScriptedDialogs.h"
#include "ui/MainWindow.h"

#include <QCheckBox>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace MainWindowSupport;

namespace {

// A photo of width x height in the given format, with a gradient so that it is no flat colour.
bool WritePhoto(const QString& path, int width, int height, const char* format, bool transparent = false)
{
    QImage image(width, height, transparent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgba(x * 255 / width, y * 255 / height, 128, transparent && x < width / 2 ? 0 : 255));
    return QDir().mkpath(QFileInfo(path).absolutePath()) && image.save(path, format);
}

// The src of every cell's picture and the href of its link, in the page's order.
struct Cells {
    QStringList Sources;
    QStringList Links;
};
Cells CellsOf(const QByteArray& page)
{
    Cells cells;
    const QString text = TextEncoding::FromCodePage932(page);
    static const QRegularExpression link(QStringLiteral("\r\n        <a href=\"([^\"]*)\"\r\n           ><img src=\"([^\"]*)\""));
    for (auto match = link.globalMatch(text); match.hasNext();) {
        const QRegularExpressionMatch m = match.next();
        cells.Links << m.captured(1);
        cells.Sources << m.captured(2);
    }
    return cells;
}

}  // namespace

class TestMainWindowThumbnails : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void optionIsOffAtStartAndKeptInTheAlbum();
    void createShowsThumbnailsAndLinksThePhotos();
    void unreadablePhotoIsShownAsItIsAndNamed();
    void unwritableFolderStopsTheCreateBeforeThePage_data();
    void unwritableFolderStopsTheCreateBeforeThePage();
    void cancelLeavesThePageAsItWas();
    void optionOffClearsTheFolder();
    void earlierPagesKeepTheirThumbnails();

private:
    QString Site() const { return m_folder->path() + QStringLiteral("/site"); }
    QString Page() const { return Site() + QStringLiteral("/index.htm"); }
    QString Thumbnails() const { return Site() + QStringLiteral("/index_thumbs"); }
    // Rows x columns at 150 x 100 with the option on, and the given photos.
    Album MakeAlbum(int rows, int columns, const QStringList& photos) const;
    // Presses Create; true once the Create has ended.
    [[nodiscard]] bool Create()
    {
        Click(*m_window, Control<QPushButton>(*m_window, QStringLiteral("BTN(0)")));
        return WaitForCreate(*m_window);
    }

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<MainWindow> m_window;
};

void TestMainWindowThumbnails::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    QVERIFY(QDir().mkpath(Site()));
    m_dialogs = std::make_unique<ScriptedDialogs>();
    m_window = OpenWindow(m_folder->path());
    m_window->BuildPanels();
}

void TestMainWindowThumbnails::cleanup()
{
    m_window.reset();
    m_dialogs.reset();
    Paths::SetApplicationDirectoryForTesting(QString());
    m_folder.reset();
}

Album TestMainWindowThumbnails::MakeAlbum(int rows, int columns, const QStringList& photos) const
{
    Album album;
    album.Settings = AlbumDefaults::StartSettings(Page());
    album.Styles = AlbumDefaults::StartStyles();
    album.Settings.Rows = qint16(rows);
    album.Settings.Columns = qint16(columns);
    album.Settings.ImageWidth = 150;
    album.Settings.ImageHeight = 100;
    album.Settings.MakeThumbnails = true;
    for (const QString& photo : photos)
        album.Images.Append(ImageEntry{photo, QFileInfo(photo).fileName()});
    return album;
}

void TestMainWindowThumbnails::optionIsOffAtStartAndKeptInTheAlbum()
{
    auto* option = Control<QCheckBox>(*m_window, QStringLiteral("MakeThumbnails"));
    QVERIFY(option);
    QCOMPARE(option->text(), QStringLiteral("縮小画像を作る"));
    QVERIFY(!option->accessibleName().isEmpty());
    QVERIFY(!option->isChecked());
    QVERIFY(!m_window->CurrentAlbum().Settings.MakeThumbnails);
    // It is a change to the album, asked about on close like any other.
    QVERIFY(!m_window->HasUnsavedChanges());
    option->click();
    QVERIFY(m_window->CurrentAlbum().Settings.MakeThumbnails);
    QVERIFY(m_window->HasUnsavedChanges());

    Album album = MakeAlbum(2, 2, {});
    m_window->LoadAlbum(album);
    QVERIFY(option->isChecked());
    album.Settings.MakeThumbnails = false;
    m_window->LoadAlbum(album);
    QVERIFY(!option->isChecked());
}

void TestMainWindowThumbnails::createShowsThumbnailsAndLinksThePhotos()
{
    // Two photos of one name from two folders, a PNG with transparency, a BMP, a GIF.
    const QString a = m_folder->path() + QStringLiteral("/trip/写真.jpg");
    const QString b = m_folder->path() + QStringLiteral("/home/写真.jpg");
    const QString png = m_folder->path() + QStringLiteral("/trip/clear.png");
    const QString bmp = m_folder->path() + QStringLiteral("/trip/old.bmp");
    const QString gif = m_folder->path() + QStringLiteral("/trip/moving.gif");
    QVERIFY(WritePhoto(a, 1200, 800, "JPG"));
    QVERIFY(WritePhoto(b, 800, 1200, "JPG"));
    QVERIFY(WritePhoto(png, 900, 600, "PNG", true));
    QVERIFY(WritePhoto(bmp, 640, 480, "BMP"));
    QVERIFY(WriteFile(gif, QByteArray::fromHex("47494638396101000100800000000000ffffff21f90401000000002c00000000010001000002024401003b")));
    m_window->LoadAlbum(MakeAlbum(2, 3, {a, b, png, bmp, gif}));
    QVERIFY(Create());
    QVERIFY2(m_dialogs->Prompts().isEmpty(), qPrintable(m_dialogs->Prompts().value(0).text));

    const Cells cells = CellsOf(ReadFile(Page()));
    QCOMPARE(cells.Links, (QStringList{"../trip/写真.jpg", "../home/写真.jpg", "../trip/clear.png",
                                       "../trip/old.bmp", "../trip/moving.gif"}));
    QCOMPARE(cells.Sources.size(), 5);
    QCOMPARE(cells.Sources[4], QStringLiteral("../trip/moving.gif"));
    QStringList made;
    for (int i = 0; i < 4; ++i) {
        QVERIFY2(cells.Sources[i].startsWith(QStringLiteral("index_thumbs/")), qPrintable(cells.Sources[i]));
        made << cells.Sources[i];
    }
    made.removeDuplicates();
    QCOMPARE(made.size(), 4);  // the two 写真.jpg do not collide
    QVERIFY(cells.Sources[2].endsWith(QStringLiteral(".png")));
    QVERIFY(cells.Sources[0].endsWith(QStringLiteral(".jpg")));
    QVERIFY(cells.Sources[3].endsWith(QStringLiteral(".jpg")));

    // At most twice the image size, the photo's aspect kept.
    const QSize expected[] = {{300, 200}, {133, 200}, {300, 200}, {267, 200}};
    for (int i = 0; i < 4; ++i) {
        const QString path = Site() + QLatin1Char('/') + cells.Sources[i];
        const QSize size = QImageReader(path).size();
        QVERIFY2(qAbs(size.width() - expected[i].width()) <= 1 && size.height() == expected[i].height(),
                 qPrintable(QStringLiteral("%1: %2 x %3").arg(path).arg(size.width()).arg(size.height())));
    }
    // The PNG and the BMP took their share of the decoders' memory, and gave it back.
    QCOMPARE(DecodeMemory::Shared().Held(), qint64(0));
    // The sizes on the page stay the cell's.
    QVERIFY(ReadFile(Page()).contains("                 width=\"150\"\r\n                 height=\"100\"\r\n"));
}

void TestMainWindowThumbnails::unreadablePhotoIsShownAsItIsAndNamed()
{
    const QString good = m_folder->path() + QStringLiteral("/trip/good.jpg");
    const QString broken = m_folder->path() + QStringLiteral("/trip/broken.jpg");
    QVERIFY(WritePhoto(good, 1200, 800, "JPG"));
    QByteArray truncated = ReadFile(good);
    truncated.truncate(300);
    QVERIFY(WriteFile(broken, truncated));
    // A photo deleted from the disk is named too.
    const QString gone = m_folder->path() + QStringLiteral("/trip/gone.jpg");
    m_window->LoadAlbum(MakeAlbum(1, 3, {broken, good, gone}));
    QVERIFY(Create());

    const QList<ScriptedDialogs::Prompt> shown = m_dialogs->TakePrompts();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).kind, ScriptedDialogs::Prompt::Information);
    QVERIFY2(shown.at(0).text.contains(QStringLiteral("broken.jpg")), qPrintable(shown.at(0).text));
    QVERIFY2(shown.at(0).text.contains(QStringLiteral("gone.jpg")), qPrintable(shown.at(0).text));
    QVERIFY2(!shown.at(0).text.contains(QStringLiteral("good.jpg")), qPrintable(shown.at(0).text));
    const Cells cells = CellsOf(ReadFile(Page()));
    QCOMPARE(cells.Sources.size(), 3);
    QCOMPARE(cells.Sources[0], QStringLiteral("../trip/broken.jpg"));
    QVERIFY(cells.Sources[1].startsWith(QStringLiteral("index_thumbs/")));
}

void TestMainWindowThumbnails::unwritableFolderStopsTheCreateBeforeThePage_data()
{
    QTest::addColumn<bool>("earlier");  // a page stands at the path before the Create
    QTest::addColumn<QString>("told");
    QTest::newRow("earlier page kept") << true << "以前のページはそのまま残っています";
    QTest::newRow("no page before") << false << "ページは作成されていません";
}

void TestMainWindowThumbnails::unwritableFolderStopsTheCreateBeforeThePage()
{
    QFETCH(bool, earlier);
    QFETCH(QString, told);
    const QString photo = m_folder->path() + QStringLiteral("/trip/a.jpg");
    QVERIFY(WritePhoto(photo, 1200, 800, "JPG"));
    const QByteArray earlierPage = PageWriter::PageSignature() + "earlier page\r\n";
    if (earlier)
        QVERIFY(WriteFile(Page(), earlierPage));
    // A file where the folder should be: no thumbnail can go there, whoever runs the test.
    QVERIFY(WriteFile(Thumbnails(), "a file of the user's"));
    m_window->LoadAlbum(MakeAlbum(1, 1, {photo}));
    QVERIFY(Create());

    const QList<ScriptedDialogs::Prompt> shown = m_dialogs->TakePrompts();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).kind, ScriptedDialogs::Prompt::Error);
    QVERIFY2(shown.at(0).text.contains(QStringLiteral("index_thumbs")), qPrintable(shown.at(0).text));
    QVERIFY2(shown.at(0).text.contains(told), qPrintable(shown.at(0).text));
    if (earlier)
        QCOMPARE(ReadFile(Page()), earlierPage);
    else
        QVERIFY(!QFile::exists(Page()));
    QCOMPARE(ReadFile(Thumbnails()), QByteArray("a file of the user's"));
    QVERIFY(m_window->findChild<QPushButton*>(QStringLiteral("BTN(0)"))->isEnabled());
}

void TestMainWindowThumbnails::cancelLeavesThePageAsItWas()
{
    QStringList photos;
    for (int i = 0; i < 8; ++i) {
        photos << m_folder->path() + QStringLiteral("/trip/p%1.jpg").arg(i);
        QVERIFY(WritePhoto(photos.last(), 640, 480, "JPG"));
    }
    QVERIFY(WriteFile(Page(), PageWriter::PageSignature() + "earlier page\r\n"));
    m_window->LoadAlbum(MakeAlbum(2, 4, photos));

    QVERIFY(CreateAndCancel(*m_window));
    QVERIFY(m_dialogs->Prompts().isEmpty());
    QCOMPARE(ReadFile(Page()), PageWriter::PageSignature() + "earlier page\r\n");
    QCOMPARE(QDir(Site()).entryList({QStringLiteral("*.quillory-partial")}, QDir::Files | QDir::Hidden), QStringList());
}

void TestMainWindowThumbnails::optionOffClearsTheFolder()
{
    const QString photo = m_folder->path() + QStringLiteral("/trip/a.jpg");
    QVERIFY(WritePhoto(photo, 1200, 800, "JPG"));
    Album album = MakeAlbum(1, 1, {photo});
    m_window->LoadAlbum(album);
    QVERIFY(Create());
    QVERIFY(m_dialogs->Prompts().isEmpty());
    QCOMPARE(QDir(Thumbnails()).entryList(QDir::Files).size(), 1);
    const QString own = Thumbnails() + QStringLiteral("/notes.txt");
    QVERIFY(WriteFile(own, "mine"));

    // Off: the page is today's page, and the folder keeps only what was not made for it.
    album.Settings.MakeThumbnails = false;
    m_window->LoadAlbum(album);
    QVERIFY(Create());
    QVERIFY(m_dialogs->Prompts().isEmpty());
    const Cells cells = CellsOf(ReadFile(Page()));
    QCOMPARE(cells.Sources, QStringList{"../trip/a.jpg"});
    QCOMPARE(QDir(Thumbnails()).entryList(QDir::Files), QStringList{"notes.txt"});
    QCOMPARE(ReadFile(own), QByteArray("mine"));
}

// Pages of an earlier, longer run are kept, and so are the thumbnails they show; a thumbnail
// that no page shows any more goes.
void TestMainWindowThumbnails::earlierPagesKeepTheirThumbnails()
{
    QStringList photos;
    for (int i = 0; i < 3; ++i) {
        photos << m_folder->path() + QStringLiteral("/trip/p%1.jpg").arg(i);
        QVERIFY(WritePhoto(photos.last(), 900, 600, "JPG"));
    }
    Album album = MakeAlbum(1, 1, photos);
    album.Settings.SplitIntoPages = true;
    m_window->LoadAlbum(album);
    QVERIFY(Create());
    QVERIFY(m_dialogs->Prompts().isEmpty());
    const QString third = PageSet::PagePath(Page(), 3);
    const QStringList shownByThird = CellsOf(ReadFile(third)).Sources;
    QCOMPARE(shownByThird.size(), 1);
    const QString firstBefore = CellsOf(ReadFile(Page())).Sources.value(0);

    // One photo now, at another size: its old thumbnail is no page's; pages 2 and 3 stay.
    album.Images.Clear();
    album.Images.Append(ImageEntry{photos[0], QStringLiteral("p0")});
    album.Settings.ImageWidth = 120;
    m_window->LoadAlbum(album);
    QVERIFY(Create());
    const QList<ScriptedDialogs::Prompt> shown = m_dialogs->TakePrompts();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.at(0).text.contains(QStringLiteral("index-3.htm")), qPrintable(shown.at(0).text));
    QVERIFY(QFile::exists(Site() + QLatin1Char('/') + shownByThird[0]));
    QVERIFY(QFile::exists(Site() + QLatin1Char('/') + CellsOf(ReadFile(PageSet::PagePath(Page(), 2))).Sources.value(0)));
    const QString firstNow = CellsOf(ReadFile(Page())).Sources.value(0);
    QVERIFY(firstNow != firstBefore);
    QVERIFY(QFile::exists(Site() + QLatin1Char('/') + firstNow));
    QVERIFY(!QFile::exists(Site() + QLatin1Char('/') + firstBefore));
    QCOMPARE(QDir(Thumbnails()).entryList(QDir::Files).size(), 3);
}

QTEST_MAIN(TestMainWindowThumbnails)
#include "tst_mainwindow_thumbnails.moc"
