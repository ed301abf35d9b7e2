// The pages of the responsive style as a real browser shows them: an album of photos of every
// shape, on two pages with thumbnails, written by the program's own Create, loaded in headless
// chromium at a desktop's and at two phones' widths. No page scrolls sideways, every picture is
// shown in its photo's own shape, every reference names a file that is there, the arrow keys and
// Escape move between the photo pages and back to the album, and tidy finds nothing to say.

#include "BrowserCheck.h"
#include "PreviewFixture.h"

#include "app/PageCreation.h"
#include "core/AlbumDefaults.h"
#include "core/PhotoPages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <cmath>
#include <memory>

using BrowserCheck::Viewport;

namespace {

struct Photo {
    QString Name;   // file name in the album's folder
    QSize Shown;    // its size as a browser shows it
};

// Landscape, portrait, square, a JPEG stored landscape whose Exif tag turns it upright, a wide
// panorama: every case of fitting a photo into the image box.
const Photo Photos[] = {
    {QStringLiteral("land.jpg"), QSize(640, 427)},
    {QStringLiteral("portrait.jpg"), QSize(400, 600)},
    {QStringLiteral("square.png"), QSize(300, 300)},
    {QStringLiteral("turned.jpg"), QSize(400, 600)},
    {QStringLiteral("wide.png"), QSize(1200, 300)},
};

bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

bool WritePhotos(const QString& folder)
{
    for (const Photo& photo : Photos) {
        const QString path = folder + u'/' + photo.Name;
        QByteArray bytes;
        if (photo.Name == u"turned.jpg") {
            // Stored 600 × 400; orientation 6 turns it a quarter clockwise to 400 × 600.
            bytes = PreviewFixture::WithOrientation(
                PreviewFixture::Encoded(PreviewFixture::Stripes(600, 400, 40), "JPEG", 90), 6);
        } else {
            const char* format = photo.Name.endsWith(u".png") ? "PNG" : "JPEG";
            bytes = PreviewFixture::Encoded(PreviewFixture::Checkerboard(photo.Shown.width(), photo.Shown.height()), format, 90);
        }
        if (!WriteBytes(path, bytes))
            return false;
    }
    return true;
}

// The photo a picture of the pages shows: the photo itself, or a smaller copy named after it.
const Photo* PhotoOf(const QUrl& picture)
{
    const QString name = QFileInfo(picture.toLocalFile()).fileName();
    for (const Photo& photo : Photos) {
        const QString stem = QFileInfo(photo.Name).completeBaseName();
        if (name == photo.Name || name.startsWith(stem + u'-'))
            return &photo;
    }
    return nullptr;
}

QString FileOf(const QUrl& url)
{
    return QFileInfo(url.toLocalFile()).fileName();
}

}  // namespace

class TestBrowserPages : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void pagesFitAndShowEveryPhotoInItsShape_data();
    void pagesFitAndShowEveryPhotoInItsShape();
    void keysMoveBetweenPhotoPages();
    void tidyFindsNothing();

private:
    QStringList AlbumPages() const;
    QStringList PhotoPageFiles() const;

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<BrowserCheck::Browser> m_browser;
    QString m_firstPage;
    QStringList m_photoPaths;
};

void TestBrowserPages::initTestCase()
{
    QUILLORY_REQUIRE_BROWSER_TOOLS();
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    const QString site = m_folder->filePath(QStringLiteral("site"));
    QVERIFY(QDir().mkpath(site));
    QVERIFY(WritePhotos(site));

    m_firstPage = site + QStringLiteral("/index.htm");
    Album album = AlbumDefaults::StartAlbum(m_firstPage);
    album.Settings.Style = PageStyle::Responsive;
    album.Settings.Rows = 2;
    album.Settings.Columns = 2;
    album.Settings.SplitIntoPages = true;
    album.Settings.MakeThumbnails = true;
    album.Settings.CellSpacing = 4;
    album.Settings.Border = 1;
    const QString comments[] = {QStringLiteral("海辺にて"), QStringLiteral("<b>太字</b>の &amp; コメント"), QString(),
                                QStringLiteral("縦に撮った写真"), QStringLiteral("パノラマ")};
    for (int i = 0; i < int(std::size(Photos)); ++i) {
        m_photoPaths << site + u'/' + Photos[i].Name;
        QVERIFY(album.Images.Append({m_photoPaths.last(), comments[i]}));
    }

    QString output;
    const PageCreation::Outcome result = PageCreation::Run(album, QString(), output);
    QVERIFY2(result.Ok(), qPrintable(result.ErrorMessage()));
    QCOMPARE(AlbumPages().size(), 2);
    QCOMPARE(PhotoPageFiles().size(), int(std::size(Photos)));

    m_browser = std::make_unique<BrowserCheck::Browser>(m_folder->path());
    QVERIFY2(m_browser->Start(), qPrintable(m_browser->Error()));
}

void TestBrowserPages::cleanupTestCase()
{
    if (m_browser)
        QVERIFY(m_browser->Close());
}

QStringList TestBrowserPages::AlbumPages() const
{
    const QString site = QFileInfo(m_firstPage).absolutePath();
    return {m_firstPage, site + QStringLiteral("/index-2.htm")};
}

QStringList TestBrowserPages::PhotoPageFiles() const
{
    const QString folder = PhotoPages::FolderFor(m_firstPage);
    QStringList files;
    for (const QString& name : PhotoPages::NamesFor(m_photoPaths))
        if (QFileInfo::exists(folder + name))
            files << folder + name;
    return files;
}

void TestBrowserPages::pagesFitAndShowEveryPhotoInItsShape_data()
{
    QTest::addColumn<Viewport>("viewport");
    QTest::newRow("desktop 1280 × 800") << Viewport::Desktop(1280, 800);
    QTest::newRow("phone 390 × 844") << Viewport::Phone(390, 844);
    QTest::newRow("narrow phone 320 × 640") << Viewport::Phone(320, 640);
    QTest::newRow("phone 390 × 844 at double density") << Viewport{390, 844, true, 2};
}

void TestBrowserPages::pagesFitAndShowEveryPhotoInItsShape()
{
    QFETCH(Viewport, viewport);
    // The album's pages show 4 and 1 photos; each photo page shows its photo.
    QList<QPair<QString, int>> pages = {{AlbumPages().at(0), 4}, {AlbumPages().at(1), 1}};
    for (const QString& photoPage : PhotoPageFiles())
        pages.append({photoPage, 1});

    for (const auto& [file, photos] : pages) {
        const BrowserCheck::PageReport page = m_browser->Load(file, viewport);
        const QString where = QFileInfo(file).fileName() + QStringLiteral(" at ") + viewport.Name();
        QVERIFY2(page.Error.isEmpty(), qPrintable(where + QStringLiteral(": ") + page.Error));
        const QStringList problems = BrowserCheck::PageProblems(page);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
        QVERIFY2(page.ScrollWidth <= viewport.Width, qPrintable(where));

        // Every photo shown, each in its own shape (not only its picture's: a thumbnail turned
        // the wrong way would match itself), whatever picture of it the browser chose.
        int shownPhotos = 0;
        for (const BrowserCheck::Image& image : page.Images) {
            const Photo* photo = PhotoOf(image.Current);
            if (!photo)
                continue;  // a link's or a heading's picture
            QVERIFY2(image.Shown, qPrintable(where + u' ' + image.Source));
            ++shownPhotos;
            const double boxAspect = image.Box.width() / image.Box.height();
            const double photoAspect = double(photo->Shown.width()) / photo->Shown.height();
            QVERIFY2(std::abs(boxAspect / photoAspect - 1) <= 0.01,
                     qPrintable(QStringLiteral("%1: %2 shown %3 × %4 for a photo of %5 × %6")
                                    .arg(where, FileOf(image.Current))
                                    .arg(image.Box.width())
                                    .arg(image.Box.height())
                                    .arg(photo->Shown.width())
                                    .arg(photo->Shown.height())));
            // At double density a thumbnail's larger picture is chosen, never the small one.
            if (viewport.DeviceScale == 2 && FileOf(image.Current).contains(QStringLiteral("-1x")))
                QFAIL(qPrintable(where + QStringLiteral(": the 1x picture at double density")));
        }
        QVERIFY2(shownPhotos == photos, qPrintable(where + QStringLiteral(": %1 photos shown").arg(shownPhotos)));
    }
}

void TestBrowserPages::keysMoveBetweenPhotoPages()
{
    const QStringList photoPages = PhotoPageFiles();
    QCOMPARE(photoPages.size(), 5);
    const auto name = [](const QString& file) { return QFileInfo(file).fileName(); };

    // The second photo: Right goes on to the third, Left back to the second and on to the
    // first; at the first, Left stays. Escape leads to the album page the photo is on.
    BrowserCheck::PageReport page = m_browser->Load(photoPages.at(1), Viewport::Desktop(1280, 800));
    QVERIFY2(page.Error.isEmpty(), qPrintable(page.Error));
    BrowserCheck::KeyResult moved = m_browser->Press(QStringLiteral("ArrowRight"));
    QVERIFY2(moved.Error.isEmpty(), qPrintable(moved.Error));
    QCOMPARE(FileOf(moved.Location), name(photoPages.at(2)));
    moved = m_browser->Press(QStringLiteral("ArrowLeft"));
    QCOMPARE(FileOf(moved.Location), name(photoPages.at(1)));
    moved = m_browser->Press(QStringLiteral("ArrowLeft"));
    QCOMPARE(FileOf(moved.Location), name(photoPages.at(0)));
    moved = m_browser->Press(QStringLiteral("ArrowLeft"));
    QCOMPARE(FileOf(moved.Location), name(photoPages.at(0)));
    moved = m_browser->Press(QStringLiteral("Escape"));
    QVERIFY2(moved.Error.isEmpty(), qPrintable(moved.Error));
    QCOMPARE(FileOf(moved.Location), QStringLiteral("index.htm"));

    // The fifth photo is on the second album page: Escape leads there, and Right stays.
    page = m_browser->Load(photoPages.at(4), Viewport::Phone(390, 844));
    QVERIFY2(page.Error.isEmpty(), qPrintable(page.Error));
    moved = m_browser->Press(QStringLiteral("ArrowRight"));
    QCOMPARE(FileOf(moved.Location), name(photoPages.at(4)));
    moved = m_browser->Press(QStringLiteral("Escape"));
    QCOMPARE(FileOf(moved.Location), QStringLiteral("index-2.htm"));
}

void TestBrowserPages::tidyFindsNothing()
{
    QStringList files = AlbumPages() + PhotoPageFiles();
    QCOMPARE(files.size(), 7);
    for (const QString& file : files) {
        const BrowserCheck::TidyReport tidy = BrowserCheck::Tidy(file);
        QVERIFY2(tidy.Error.isEmpty(), qPrintable(tidy.Error));
        QVERIFY2(tidy.ExitCode == 0 && tidy.Messages.isEmpty(),
                 qPrintable(QFileInfo(file).fileName() + u'\n' + tidy.Output));
    }
}

QTEST_MAIN(TestBrowserPages)
#include "tst_browserpages.moc"
