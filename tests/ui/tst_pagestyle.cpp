// The page style in the window: the page panel's "ページの形式" and the image size panel's
// "写真の縦横比を保つ", their start values, what they store and load, and a Create of each: the
// responsive pages with a page for every photo, each photo in its own shape read from its file,
// and the classic page keeping the photos' aspect, whose Create clears the photo pages.

#include "mainwindow_support.h"

#include "core/AlbumDefaults.h"
#include "core/PageWriter.h"
#include "core/PathHelpers.h"
#include "core/PhotoPages.h"
#include "core/ResponsivePage.h"
#include "core/TextEncoding.h"
#include "ScriptedDialogs.h"
#include "ui/MainWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace MainWindowSupport;

namespace {

// Writes a real JPEG of the given size, unlike the short byte strings that would do as pictures
// elsewhere, because Create reads the width and height from the file. The folder is made if
// needed; false means that the folder or the image could not be written.
bool WritePhoto(const QString& path, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(qRgb(40, 120, 200));
    return QDir().mkpath(QFileInfo(path).absolutePath()) && image.save(path, "JPG");
}

}  // namespace

// The first three tests follow the two controls to the album and back, without creating anything.
// The last two run Create on the same three photos and look for the exact sizes in the pages
// written, so the photos' shapes and the box in Photos() belong together with the numbers in the
// checks.
class TestPageStyle : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void styleAndAspectStartClassicAndStretched();
    void theAspectIsTheClassicPagesOption();
    void bothAreKeptInTheAlbum();
    void responsiveCreateShowsEveryPhotoInItsShape();
    void classicCreateKeepsTheAspectAndClearsThePhotoPages();

private:
    // The page lies in site/ and the photos in photos/ beside it, which is why the pages refer to
    // them as ../photos/.
    QString Page() const { return m_folder->path() + QStringLiteral("/site/index.htm"); }
    Album Photos() const;
    [[nodiscard]] bool Create()
    {
        Click(*m_window, Control<QPushButton>(*m_window, QStringLiteral("BTN(0)")));
        return WaitForCreate(*m_window);
    }

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<MainWindow> m_window;
    // Both controls belong to the window, so these pointers are valid only while it lives. init
    // looks them up again for each new window, after BuildPanels.
    QComboBox* m_style = nullptr;
    QCheckBox* m_keepAspect = nullptr;
};

void TestPageStyle::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    QVERIFY(QDir().mkpath(m_folder->path() + QStringLiteral("/site")));
    m_dialogs = std::make_unique<ScriptedDialogs>();
    m_window = OpenWindow(m_folder->path());
    m_window->BuildPanels();
    m_style = Control<QComboBox>(*m_window, QStringLiteral("PageStyle"));
    m_keepAspect = Control<QCheckBox>(*m_window, QStringLiteral("KeepAspect"));
    QVERIFY(m_style && m_keepAspect);
}

void TestPageStyle::cleanup()
{
    m_window.reset();
    m_dialogs.reset();
    Paths::SetApplicationDirectoryForTesting(QString());
    m_folder.reset();
}

Album TestPageStyle::Photos() const
{
    Album album = AlbumDefaults::StartAlbum(Page());
    album.Settings.Rows = 1;
    album.Settings.Columns = 3;
    album.Settings.ImageWidth = 150;
    album.Settings.ImageHeight = 100;
    // One photo for each way of fitting into 150 x 100. The wide one is limited by its width: 150
    // / 1200 is 1/8, and 300 / 8 = 37.5 becomes 38. The tall one is limited by its height: 100 /
    // 1200 is 1/12, which gives 50 x 100. The last has the shape of the box and fills it.
    const struct {
        const char* Name;
        int Width;
        int Height;
    } photos[] = {{"wide.jpg", 1200, 300}, {"tall.jpg", 600, 1200}, {"fits.jpg", 300, 200}};
    for (const auto& photo : photos) {
        const QString path = m_folder->path() + QStringLiteral("/photos/") + QString::fromUtf8(photo.Name);
        // A QVERIFY returns from its function without a value, which cannot be done where an Album
        // is returned, so a photo that cannot be written ends the run.
        if (!WritePhoto(path, photo.Width, photo.Height))
            qFatal("cannot write %s", photo.Name);
        album.Images.Append({path, QString::fromUtf8(photo.Name)});
    }
    return album;
}

void TestPageStyle::styleAndAspectStartClassicAndStretched()
{
    QCOMPARE(m_style->count(), 2);
    QCOMPARE(m_style->itemText(0), QStringLiteral("従来の表"));
    QCOMPARE(m_style->itemText(1), QStringLiteral("スマートフォン対応"));
    QCOMPARE(m_style->currentIndex(), 0);
    QCOMPARE(m_style->accessibleName(), QStringLiteral("ページの形式"));
    auto* caption = Control<QLabel>(*m_window, QStringLiteral("PageStyleCaption"));
    QVERIFY(caption);
    QCOMPARE(caption->buddy(), m_style);
    QCOMPARE(m_keepAspect->text(), QStringLiteral("写真の縦横比を保つ"));
    QVERIFY(!m_keepAspect->accessibleName().isEmpty());
    QVERIFY(!m_keepAspect->isChecked());
    QVERIFY(m_keepAspect->isEnabled());
    const AlbumSettings s = m_window->CurrentAlbum().Settings;
    QCOMPARE(s.Style, PageStyle::Classic);
    QVERIFY(!s.KeepAspect);
    // Building the panels and reading the album back must not count as an edit, otherwise a window
    // just opened would ask about saving.
    QVERIFY(!m_window->HasUnsavedChanges());
}

// The responsive page always shows the photos in their shapes: the option is offered only for
// the classic page, and keeps its value meanwhile.
void TestPageStyle::theAspectIsTheClassicPagesOption()
{
    // Clicked while the classic style is still chosen, since click() does nothing on a disabled
    // box. The value set here is the one that must survive the change of style and back.
    m_keepAspect->click();
    QVERIFY(m_window->HasUnsavedChanges());
    m_style->setCurrentIndex(1);
    QVERIFY(!m_keepAspect->isEnabled());
    QCOMPARE(m_window->CurrentAlbum().Settings.Style, PageStyle::Responsive);
    QVERIFY(m_window->CurrentAlbum().Settings.KeepAspect);
    m_style->setCurrentIndex(0);
    QVERIFY(m_keepAspect->isEnabled());
    QVERIFY(m_keepAspect->isChecked());
}

void TestPageStyle::bothAreKeptInTheAlbum()
{
    Album album = AlbumDefaults::StartAlbum(Page());
    album.Settings.Style = PageStyle::Responsive;
    album.Settings.KeepAspect = true;
    m_window->LoadAlbum(album);
    QCOMPARE(m_style->currentIndex(), 1);
    QVERIFY(m_keepAspect->isChecked());
    QVERIFY(!m_keepAspect->isEnabled());
    QCOMPARE(m_window->CurrentAlbum().Settings.Style, PageStyle::Responsive);
    // The second album has the opposite values, so the controls must follow each album loaded and
    // not keep what the first one set, the disabled box included.
    album.Settings.Style = PageStyle::Classic;
    album.Settings.KeepAspect = false;
    m_window->LoadAlbum(album);
    QCOMPARE(m_style->currentIndex(), 0);
    QVERIFY(!m_keepAspect->isChecked());
    QVERIFY(m_keepAspect->isEnabled());
}

void TestPageStyle::responsiveCreateShowsEveryPhotoInItsShape()
{
    Album album = Photos();
    album.Settings.Style = PageStyle::Responsive;
    m_window->LoadAlbum(album);
    QVERIFY(Create());
    QVERIFY2(m_dialogs->Prompts().isEmpty(), qPrintable(m_dialogs->Prompts().value(0).text));
    const QByteArray page = ReadFile(Page());
    QVERIFY(page.startsWith(ResponsivePage::Signature()));
    // Read from the photos' headers: 1200 x 300, 600 x 1200 and 300 x 200 inside 150 x 100.
    QVERIFY(page.contains("<a href=\"index_photos/wide.html\"><img src=\"../photos/wide.jpg\" width=\"150\" height=\"38\""));
    QVERIFY(page.contains("<a href=\"index_photos/tall.html\"><img src=\"../photos/tall.jpg\" width=\"50\" height=\"100\""));
    QVERIFY(page.contains("<a href=\"index_photos/fits.html\"><img src=\"../photos/fits.jpg\" width=\"150\" height=\"100\""));
    const QString photos = PhotoPages::FolderFor(Page());
    QStringList names = QDir(photos).entryList(QDir::Files);
    // Sorted so that the comparison does not depend on how the folder lists its files. The whole
    // list is compared, so a photo without a page fails and so does an extra file.
    names.sort();
    QCOMPARE(names, (QStringList{"fits.html", "tall.html", "wide.html"}));
    // The photo's own page shows it at the full size of its file, 600 x 1200, not at the 50 x 100
    // of the album page. The folder path already ends with a separator, so the name is simply
    // appended.
    QVERIFY(ReadFile(photos + QStringLiteral("tall.html")).contains("width=\"600\" height=\"1200\""));
}

void TestPageStyle::classicCreateKeepsTheAspectAndClearsThePhotoPages()
{
    Album album = Photos();
    album.Settings.Style = PageStyle::Responsive;
    m_window->LoadAlbum(album);
    QVERIFY(Create());
    // Shows that the first Create did make the photo pages. Without this, the last check would
    // also pass if there had never been any.
    QVERIFY(QFileInfo::exists(PhotoPages::FolderFor(Page())));

    album.Settings.Style = PageStyle::Classic;
    album.Settings.KeepAspect = true;
    m_window->LoadAlbum(album);
    QVERIFY(Create());
    QVERIFY2(m_dialogs->Prompts().isEmpty(), qPrintable(m_dialogs->Prompts().value(0).text));
    // The classic page is stored in code page 932, so it is decoded before text is searched in it.
    const QString page = TextEncoding::FromCodePage932(ReadFile(Page()));
    QVERIFY(page.startsWith(QString::fromLatin1(PageWriter::PageSignature())));
    // Looks for the image tag over three lines, with the exact indentation and CRLF line ends that
    // the classic page has. A change in that layout therefore fails here even when the sizes are
    // right.
    const auto shown = [&page](const char* photo, int width, int height) {
        return page.contains(QStringLiteral("           ><img src=\"../photos/%1\"\r\n                 width=\"%2\"\r\n"
                                            "                 height=\"%3\"\r\n")
                                 .arg(QString::fromUtf8(photo))
                                 .arg(width)
                                 .arg(height));
    };
    // The same sizes as on the responsive page: keeping the aspect fits each photo into the same
    // 150 x 100 box. Stretched photos would all be 150 x 100, so the first two checks tell the
    // difference.
    QVERIFY(shown("wide.jpg", 150, 38));
    QVERIFY(shown("tall.jpg", 50, 100));
    QVERIFY(shown("fits.jpg", 150, 100));
    QVERIFY(!QFileInfo::exists(PhotoPages::FolderFor(Page())));
}

QTEST_MAIN(TestPageStyle)
#include "tst_pagestyle.moc"
