// Web copies as a visitor gets them, in headless Chromium: an album of both styles with copies
// and the originals linked, written by a Create. Every picture a page loads is a copy or a
// thumbnail, never a photo's own file; the photo pages show the copy at its own size in the
// photo's shape; the only references to the photos are the original links, which lead to files
// that are there; HTML Tidy finds nothing to say of the responsive pages.

#include "BrowserCheck.h"
#include "PreviewFixture.h"

#include "app/PageCreation.h"
#include "core/AlbumDefaults.h"
#include "core/PhotoPages.h"
#include "images/PageThumbnails.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

using BrowserCheck::Viewport;

namespace {

// Name serves as the file name under photos and also as the picture's comment in the album; Size
// is the pixel size the picture is drawn at before it is encoded.
struct Photo {
    QString Name;
    QSize Size;
};

// Two photos exceed LongSide, one wide (1600 against 640) and one tall (1000 against 640), while
// small.jpg with its long side of 300 is already within it.
const Photo Photos[] = {
    {QStringLiteral("land.jpg"), QSize(1600, 1000)},
    {QStringLiteral("tall.png"), QSize(500, 1000)},
    {QStringLiteral("small.jpg"), QSize(300, 200)},
};
constexpr int LongSide = 640;

// Returns false at the first photo that cannot be opened or written in full, and the ones after it
// are then not written. The ending of the name picks the encoder: .png gives a PNG, anything else
// a JPEG.
bool WritePhotos(const QString& folder)
{
    QDir().mkpath(folder);
    for (const Photo& photo : Photos) {
        const char* format = photo.Name.endsWith(u".png") ? "PNG" : "JPEG";
        const QByteArray bytes =
            PreviewFixture::Encoded(PreviewFixture::Checkerboard(photo.Size.width(), photo.Size.height()), format, 90);
        QFile file(folder + u'/' + photo.Name);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return false;
    }
    return true;
}

// Whether url names one of the photos' own files.
bool IsOriginal(const QUrl& url)
{
    // A URL that is not a file URL has an empty local path and so does not count as an original.
    // The folder name is matched anywhere in the path, so this holds only while no folder of
    // copies, thumbnails or pages is called photos.
    const QString path = url.toLocalFile();
    return path.contains(QStringLiteral("/photos/"));
}

}  // namespace

class TestBrowserWebCopies : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void picturesAreCopiesAndOriginalsOnlyLinked_data();
    void picturesAreCopiesAndOriginalsOnlyLinked();
    void tidyFindsNothing();

private:
    QStringList Pages(PageStyle style) const;

    // Declared before m_browser and so destroyed after it: the browser is given this folder's path
    // and must be gone before the folder is removed.
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<BrowserCheck::Browser> m_browser;
    QString m_site;
};

void TestBrowserWebCopies::initTestCase()
{
    QUILLORY_REQUIRE_BROWSER_TOOLS();
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    m_site = m_folder->filePath(QStringLiteral("site"));
    QVERIFY(WritePhotos(m_site + QStringLiteral("/photos")));
    // Both albums stand side by side in one site folder and share its photos; the page's file
    // name, the style and the thumbnails are what differs.
    for (const PageStyle style : {PageStyle::Classic, PageStyle::Responsive}) {
        Album album = AlbumDefaults::StartAlbum(m_site + (style == PageStyle::Classic ? QStringLiteral("/classic.htm")
                                                                                       : QStringLiteral("/index.htm")));
        album.Settings.Style = style;
        // One row of three columns holds the three photos, so each album fits on a single album
        // page and Pages() has no further one to list.
        album.Settings.Rows = 1;
        album.Settings.Columns = 3;
        album.Settings.MakeThumbnails = style == PageStyle::Responsive;
        album.Settings.MakeWebCopies = true;
        album.Settings.WebCopyLongSide = LongSide;
        album.Settings.LinkOriginals = true;
        for (const Photo& photo : Photos)
            QVERIFY(album.Images.Append({m_site + QStringLiteral("/photos/") + photo.Name, photo.Name}));
        QString output;
        const PageCreation::Outcome result = PageCreation::Run(album, QString(), output);
        QVERIFY2(result.Ok(), qPrintable(result.ErrorMessage()));
        // Each Create must report three copies, so small.jpg counts too although it is already
        // within the limit.
        QCOMPARE(result.Thumbnails.Copies.size(), int(std::size(Photos)));
    }
    m_browser = std::make_unique<BrowserCheck::Browser>(m_folder->path());
    QVERIFY2(m_browser->Start(), qPrintable(m_browser->Error()));
}

void TestBrowserWebCopies::cleanupTestCase()
{
    // The pointer is still null when initTestCase ended before it made the browser.
    if (m_browser)
        QVERIFY(m_browser->Close());
}

QStringList TestBrowserWebCopies::Pages(PageStyle style) const
{
    if (style == PageStyle::Classic)
        return {m_site + QStringLiteral("/classic.htm")};
    QStringList pages{m_site + QStringLiteral("/index.htm")};
    const QString folder = PhotoPages::FolderFor(pages.first());
    // entryList gives bare names, so the joining below relies on FolderFor ending its result with
    // a slash. A folder that is not there gives no names, which the page count in the picture test
    // then shows.
    for (const QString& name : QDir(folder).entryList({QStringLiteral("*.html")}, QDir::Files))
        pages << folder + name;
    return pages;
}

void TestBrowserWebCopies::picturesAreCopiesAndOriginalsOnlyLinked_data()
{
    QTest::addColumn<PageStyle>("style");
    QTest::newRow("classic page") << PageStyle::Classic;
    QTest::newRow("responsive page and its photo pages") << PageStyle::Responsive;
}

void TestBrowserWebCopies::picturesAreCopiesAndOriginalsOnlyLinked()
{
    QFETCH(PageStyle, style);
    const QStringList pages = Pages(style);
    // One page for classic, and for responsive index.htm with three photo pages, 4 in all. Without
    // this, photo pages that were not written would go unchecked.
    QCOMPARE(pages.size(), style == PageStyle::Classic ? 1 : 1 + int(std::size(Photos)));
    // Summed over all pages of the style, since the links may sit on one page or be spread over
    // several.
    int originalLinks = 0;
    for (const QString& file : pages) {
        const BrowserCheck::PageReport page = m_browser->Load(file, Viewport::Desktop(1280, 800));
        QVERIFY2(page.Error.isEmpty(), qPrintable(page.Error));
        QVERIFY2(page.ScriptErrors.isEmpty(), qPrintable(page.ScriptErrors.join(u'\n')));
        for (const BrowserCheck::Image& image : page.Images) {
            QVERIFY2(!image.Natural.isEmpty(), qPrintable(file + ": " + image.Source + " did not load"));
            QVERIFY2(!IsOriginal(image.Current), qPrintable(file + ": " + image.Current.toString()));
        }
        for (const BrowserCheck::Reference& reference : page.References) {
            // Every file a page refers to is there.
            QVERIFY2(QFileInfo::exists(reference.Url.toLocalFile()), qPrintable(file + ": " + reference.Value));
            if (!IsOriginal(reference.Url))
                continue;
            QCOMPARE(reference.Element, QStringLiteral("a"));
            QCOMPARE(reference.Attribute, QStringLiteral("href"));
            ++originalLinks;
        }
        // A photo page shows its copy alone, at the copy's own size, in the photo's shape.
        if (file.endsWith(u".html")) {
            // Only photo pages get here, because classic.htm and index.htm end in .htm.
            QCOMPARE(page.Images.size(), 1);
            const BrowserCheck::Image& shown = page.Images.first();
            // The folder of copies is worked out from the album page, which Pages() puts first,
            // not from the photo page being checked.
            QVERIFY2(shown.Current.toLocalFile().startsWith(PageThumbnails::WebFolderFor(pages.first())),
                     qPrintable(shown.Current.toString()));
            QCOMPARE(shown.Natural, QImageReader(shown.Current.toLocalFile()).size());
            // A limit and not an equality, so that a copy smaller than 640 passes as well.
            QVERIFY(std::max(shown.Natural.width(), shown.Natural.height()) <= LongSide);
            QVERIFY(shown.Shown);
        }
    }
    // The count is exact: a photo without its link fails, and so does a second link to the same
    // photo.
    QCOMPARE(originalLinks, int(std::size(Photos)));
}

void TestBrowserWebCopies::tidyFindsNothing()
{
    for (const QString& file : Pages(PageStyle::Responsive)) {
        const BrowserCheck::TidyReport tidy = BrowserCheck::Tidy(file);
        QVERIFY2(tidy.Error.isEmpty(), qPrintable(tidy.Error));
        // Tidy exits with 1 for warnings and 2 for errors, so 0 is asked for; the messages are
        // checked as well.
        QVERIFY2(tidy.ExitCode == 0 && tidy.Messages.isEmpty(), qPrintable(QFileInfo(file).fileName() + u'\n' + tidy.Output));
    }
}

QTEST_MAIN(TestBrowserWebCopies)
#include "tst_browserwebcopies.moc"
