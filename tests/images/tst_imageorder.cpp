// Sorting the image list: by file name as a person reads names, and by the date each photo was
// taken (its Exif DateTimeOriginal, else the file's modification time).

#include "images/ImageOrder.h"
#include "images/PhotoDate.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <exiv2/exiv2.hpp>

#include <memory>
#include <optional>

namespace {

// Each entry is built from the path alone, in the order of paths, so row n of the list is
// paths.at(n). PathsIn relies on that.
ImageList ListOf(const QStringList& paths)
{
    ImageList images;
    for (const QString& path : paths)
        images.Append({path, path});
    return images;
}

// Turns the row numbers a sort returns back into paths, so that a failure shows names. For img10,
// img2, img1, img100 the order {2, 1, 0, 3} gives img1, img2, img10, img100. A row left out or
// listed twice changes the result too.
QStringList PathsIn(const QStringList& paths, const std::vector<int>& order)
{
    QStringList sorted;
    for (const int row : order)
        sorted.append(paths.at(row));
    return sorted;
}

// A small JPEG at path; with a DateTimeOriginal tag holding taken, when taken is not empty.
bool WriteJpeg(const QString& path, const char* taken = nullptr)
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    // The format is named here, so the file is a JPEG whatever its extension says.
    if (!image.save(path, "JPEG"))
        return false;
    if (taken == nullptr)
        return true;
    try {
        // release() passes the image on to a std::unique_ptr, whichever smart pointer type the
        // installed Exiv2 returns from open().
        const std::unique_ptr<Exiv2::Image> file(Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString()).release());
        file->readMetadata();
        // The text goes in unparsed, which lets callers store dates that are none, such as all
        // zeros or blanks.
        file->exifData()["Exif.Photo.DateTimeOriginal"] = std::string(taken);
        file->writeMetadata();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The file must be open for setFileTime to work. ReadWrite keeps its content, where WriteOnly
// alone would empty it.
bool SetModified(const QString& path, const QDateTime& when)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.setFileTime(when, QFileDevice::FileModificationTime);
}

}  // namespace

// Qt Test runs each slot that has a _data partner once for every row of it. Only
// datesOfManyFilesAtOnce runs without rows.
class TestImageOrder : public QObject {
    Q_OBJECT

private slots:
    void byFileName_data();
    void byFileName();
    void byDate_data();
    void byDate();
    void dateTaken_data();
    void dateTaken();
    void datesOfManyFilesAtOnce();
};

// There is no column for the descending order: byFileName reverses ascending. Each row therefore
// needs names that all sort differently, as a reversal need not be right for ties.
void TestImageOrder::byFileName_data()
{
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QStringList>("ascending");

    QTest::newRow("numbers read as numbers")
        << QStringList{"/p/img10.jpg", "/p/img2.jpg", "/p/img1.jpg", "/p/img100.jpg"}
        << QStringList{"/p/img1.jpg", "/p/img2.jpg", "/p/img10.jpg", "/p/img100.jpg"};
    QTest::newRow("leading zeros and plain numbers side by side")
        << QStringList{"/p/DSC_0100.JPG", "/p/DSC_0009.JPG", "/p/DSC_0010.JPG"}
        << QStringList{"/p/DSC_0009.JPG", "/p/DSC_0010.JPG", "/p/DSC_0100.JPG"};
    // Sorting whole paths would give exactly the opposite order: /a/zebra, /m/mango, /z/apple.
    QTest::newRow("the folder does not count")
        << QStringList{"/a/zebra.jpg", "/z/apple.jpg", "/m/mango.jpg"}
        << QStringList{"/z/apple.jpg", "/m/mango.jpg", "/a/zebra.jpg"};
    // By character code a capital B comes before a small a, which would put Banana first.
    QTest::newRow("letter case aside")
        << QStringList{"/p/Banana.png", "/p/apple.png", "/p/cherry.png"}
        << QStringList{"/p/apple.png", "/p/Banana.png", "/p/cherry.png"};
    QTest::newRow("kana in the order of the syllabary")
        << QStringList{"/p/さくら.jpg", "/p/あさひ.jpg", "/p/はな.jpg", "/p/かわ.jpg"}
        << QStringList{"/p/あさひ.jpg", "/p/かわ.jpg", "/p/さくら.jpg", "/p/はな.jpg"};
    QTest::newRow("katakana beside hiragana of the same reading")
        << QStringList{"/p/ハナ.jpg", "/p/あめ.jpg", "/p/カサ.jpg"}
        << QStringList{"/p/あめ.jpg", "/p/カサ.jpg", "/p/ハナ.jpg"};
    // Compared digit by digit, 12 would come before 3.
    QTest::newRow("numbers inside Japanese names")
        << QStringList{"/p/旅行12.jpg", "/p/旅行3.jpg"} << QStringList{"/p/旅行3.jpg", "/p/旅行12.jpg"};
    QTest::newRow("one entry") << QStringList{"/p/a.jpg"} << QStringList{"/p/a.jpg"};
    QTest::newRow("no entries") << QStringList{} << QStringList{};
}

void TestImageOrder::byFileName()
{
    QFETCH(QStringList, paths);
    QFETCH(QStringList, ascending);

    const ImageList images = ListOf(paths);
    QCOMPARE(PathsIn(paths, ImageOrder::ByFileName(images, Qt::AscendingOrder)), ascending);
    QStringList descending = ascending;
    std::reverse(descending.begin(), descending.end());
    QCOMPARE(PathsIn(paths, ImageOrder::ByFileName(images, Qt::DescendingOrder)), descending);
}

// The two result columns hold indexes into days, not days. In the first row {3, 1, 2} sorts to {1,
// 2, 0}: entry 1 has day 1, entry 2 has day 2, entry 0 has day 3.
void TestImageOrder::byDate_data()
{
    QTest::addColumn<QList<int>>("days");  // day of each entry; -1 for no date
    QTest::addColumn<QList<int>>("ascending");
    QTest::addColumn<QList<int>>("descending");

    QTest::newRow("plain") << QList<int>{3, 1, 2} << QList<int>{1, 2, 0} << QList<int>{0, 2, 1};
    // Descending is not ascending reversed, hence a column of its own: days {2, 1, 2, 1} give {0,
    // 2, 1, 3}, where a reversal would give {2, 0, 3, 1}.
    QTest::newRow("equal dates keep their order either way")
        << QList<int>{2, 1, 2, 1} << QList<int>{1, 3, 0, 2} << QList<int>{0, 2, 1, 3};
    QTest::newRow("no date comes last either way")
        << QList<int>{-1, 2, -1, 1} << QList<int>{3, 1, 0, 2} << QList<int>{1, 3, 0, 2};
    QTest::newRow("nothing dated") << QList<int>{-1, -1} << QList<int>{0, 1} << QList<int>{0, 1};
}

void TestImageOrder::byDate()
{
    QFETCH(QList<int>, days);
    QFETCH(QList<int>, ascending);
    QFETCH(QList<int>, descending);

    std::vector<std::optional<QDateTime>> dates;
    for (const int day : days) {
        // A negative day becomes an empty optional. Other values are days of May 2023, so a row
        // can use 1 to 31.
        if (day < 0)
            dates.emplace_back();
        else
            dates.emplace_back(QDateTime(QDate(2023, 5, day), QTime(12, 0)));
    }
    QCOMPARE(ImageOrder::ByDate(dates, Qt::AscendingOrder), std::vector<int>(ascending.begin(), ascending.end()));
    QCOMPARE(ImageOrder::ByDate(dates, Qt::DescendingOrder), std::vector<int>(descending.begin(), descending.end()));
}

// kind picks the branch of dateTaken that writes the file; fromTag says which of the two dates
// must come back.
void TestImageOrder::dateTaken_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("fromTag");

    QTest::newRow("JPEG with DateTimeOriginal") << "tagged" << true;
    QTest::newRow("JPEG without the tag: modification time") << "untagged" << false;
    QTest::newRow("tag without a date: modification time") << "zero-date" << false;
    QTest::newRow("tag with blanks: modification time") << "blank-date" << false;
    QTest::newRow("not an image: modification time") << "text" << false;
    QTest::newRow("JPEG cut off after its header: modification time") << "truncated" << false;
}

void TestImageOrder::dateTaken()
{
    QFETCH(QString, kind);
    QFETCH(bool, fromTag);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("photo.jpg"));
    if (kind == QLatin1String("tagged")) {
        QVERIFY(WriteJpeg(path, "2019:08:14 07:30:05"));
    } else if (kind == QLatin1String("untagged")) {
        QVERIFY(WriteJpeg(path));
    } else if (kind == QLatin1String("zero-date")) {
        QVERIFY(WriteJpeg(path, "0000:00:00 00:00:00"));
    } else if (kind == QLatin1String("blank-date")) {
        QVERIFY(WriteJpeg(path, "                   "));
    } else if (kind == QLatin1String("text")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a picture at all");
    } else {
        // The date is written first and then cut away: 12 bytes keep the start of the JPEG but
        // nothing of the tag's value. A kind that no branch above names ends up here too.
        QVERIFY(WriteJpeg(path, "2019:08:14 07:30:05"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.resize(12));
    }
    // Set after the file objects above are closed, since a later write or flush would move the
    // modification time again. The year 2001 differs from both the tag's 2019 and the present, so
    // the result shows where it came from.
    const QDateTime modified(QDate(2001, 2, 3), QTime(4, 5, 6));
    QVERIFY(SetModified(path, modified));

    const std::optional<QDateTime> taken = PhotoDate::DateTaken(path);
    QVERIFY(taken.has_value());
    if (fromTag) {
        QCOMPARE(*taken, QDateTime(QDate(2019, 8, 14), QTime(7, 30, 5)));
        QCOMPARE(PhotoDate::ReadDateTimeOriginal(path), taken);
    } else {
        QCOMPARE(*taken, modified);
        QVERIFY(!PhotoDate::ReadDateTimeOriginal(path).has_value());
    }
    // A file that is not there has no date at all.
    QVERIFY(!PhotoDate::DateTaken(folder.filePath(QStringLiteral("gone.jpg"))).has_value());
    // A folder exists and has a modification time, but gets no date either.
    QVERIFY(!PhotoDate::DateTaken(folder.path()).has_value());
}

void TestImageOrder::datesOfManyFilesAtOnce()
{
    // Read on several threads, each date lands at its own file's place.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QStringList paths;
    std::vector<std::optional<QDateTime>> expected;
    for (int i = 0; i < 120; ++i) {
        const QString path = folder.filePath(QStringLiteral("p%1.jpg").arg(i));
        // 37 and 120 share no factor, so the 120 files get 120 different days and a date in the
        // wrong place cannot pass unnoticed. File 1 gets 7 February 2020, 10:01.
        const QDateTime when(QDate(2020, 1, 1).addDays((i * 37) % 120), QTime(10, i % 60));
        // Every fifth file has no tag and is dated by its modification time, so both sources are
        // mixed in one call.
        if (i % 5 == 0) {
            QVERIFY(WriteJpeg(path));
            QVERIFY(SetModified(path, when));
        } else {
            QVERIFY(WriteJpeg(path, qPrintable(when.toString(QStringLiteral("yyyy:MM:dd HH:mm:ss")))));
        }
        paths.append(path);
        expected.emplace_back(when);
    }
    // A missing file still takes its place: 121 paths give 121 results, the last one empty.
    paths.append(folder.filePath(QStringLiteral("missing.jpg")));
    expected.emplace_back();
    QCOMPARE(PhotoDate::DatesTaken(paths), expected);
}

QTEST_MAIN(TestImageOrder)
#include "tst_imageorder.moc"
