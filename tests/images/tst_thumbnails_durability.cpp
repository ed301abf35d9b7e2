// The page's thumbnails are on disk when their Create says they are made, and a failure to put
// them there is told with the system's reason. The test runs with the fault injection library
// preloaded (it starts itself again with it when needed), which makes write, fdatasync, close
// or a folder's fsync fail for one folder only; a full disk is a small tmpfs mounted in a
// mount namespace of a forked child of its own.

#include "Fixture.h"
#include "PosixFiles.h"
#include "PreviewFixture.h"
#include "images/PageThumbnails.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace PreviewFixture;

namespace {

const QString FullDisk = QStringLiteral("ディスクがいっぱいです");

// The fault for the life of the scope, for the files of folder (which exists): call failing
// with error (none for an empty call), and with noTmpfile, no unnamed files (O_TMPFILE) there,
// as on file systems without them.
class Fault {
public:
    Fault(const QString& folder, const QByteArray& call, int error, bool noTmpfile = false)
    {
        qputenv("QUILLORY_FAULT_FOLDER", QFile::encodeName(QFileInfo(folder).canonicalFilePath()));
        if (!call.isEmpty()) {
            qputenv("QUILLORY_FAULT_CALL", call);
            qputenv("QUILLORY_FAULT_ACTION", "errno=" + QByteArray::number(error));
        }
        if (noTmpfile)
            qputenv("QUILLORY_FAULT_NO_TMPFILE", "1");
    }
    ~Fault()
    {
        for (const char* name : {"QUILLORY_FAULT_FOLDER", "QUILLORY_FAULT_CALL", "QUILLORY_FAULT_ACTION",
                                 "QUILLORY_FAULT_NO_TMPFILE"})
            qunsetenv(name);
    }
    Fault(const Fault&) = delete;
    Fault& operator=(const Fault&) = delete;
};

Album AlbumOf(const QString& page, const QStringList& photos)
{
    return PreviewFixture::ThumbnailAlbum(page, photos, 8, 8);
}

// So many photos that their thumbnails are put on disk together, by one sync of the file system
// (Thumbnails::Placement), where 3 are synced each by itself.
constexpr int ManyPhotos = 40;

QStringList Photos(const QTemporaryDir& dir, int count)
{
    QStringList photos;
    const QByteArray jpeg = GrainJpeg(1200, 800, JpegOptions{}, 60);
    for (int i = 0; i < count; ++i) {
        const QString path = dir.filePath(QStringLiteral("photos/p%1.jpg").arg(i));
        QDir().mkpath(QFileInfo(path).path());
        if (!Fixture::WriteFile(path, jpeg))
            return {};
        photos << path;
    }
    return photos;
}

QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

}  // namespace

class TestThumbnailsDurability : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void failedWriteOrSyncIsTold_data();
    void failedWriteOrSyncIsTold();
    void fullDiskIsTold();
};

void TestThumbnailsDurability::initTestCase()
{
    QVERIFY2(dlsym(RTLD_DEFAULT, "quillory_fault_injection_loaded"), "the fault injection library is not loaded");
}

void TestThumbnailsDurability::failedWriteOrSyncIsTold_data()
{
    QTest::addColumn<QByteArray>("call");
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("onPageFolder");   // the fault is on the page's folder, not the thumbnails'
    QTest::addColumn<bool>("folderBefore");   // the thumbnail folder is there before the Create
    QTest::addColumn<bool>("fails");
    QTest::addColumn<bool>("written");        // thumbnails are in place after it all the same
    QTest::addColumn<int>("photoCount");
    QTest::addColumn<bool>("noTmpfile");      // the folder's file system has no unnamed files

    QTest::newRow("write ENOSPC") << QByteArray("write") << ENOSPC << false << true << true << false << 3 << false;
    QTest::newRow("write EDQUOT") << QByteArray("write") << EDQUOT << false << true << true << false << 3 << false;
    QTest::newRow("fdatasync of a thumbnail EIO") << QByteArray("fdatasync") << EIO << false << true << true << false << 3 << false;
    QTest::newRow("close of a thumbnail EIO (a network file system)")
        << QByteArray("close") << EIO << false << true << true << false << 3 << false;
    QTest::newRow("fsync of the thumbnail folder EIO") << QByteArray("fsync-folder") << EIO << false << true << true << true << 3 << false;
    QTest::newRow("fsync of the page's folder EIO, thumbnail folder new")
        << QByteArray("fsync-folder") << EIO << true << false << true << true << 3 << false;
    QTest::newRow("page's folder not synced when the thumbnail folder stood")
        << QByteArray("fsync-folder") << EIO << true << true << false << true << 3 << false;

    // Many photos: written unsynced, one sync of the file system, then named.
    QTest::newRow("many photos, write ENOSPC") << QByteArray("write") << ENOSPC << false << true << true << false << ManyPhotos << false;
    QTest::newRow("many photos, sync of the file system EIO")
        << QByteArray("syncfs") << EIO << false << true << true << false << ManyPhotos << false;
    QTest::newRow("many photos, close of a named thumbnail EIO")
        << QByteArray("close") << EIO << false << true << true << false << ManyPhotos << false;
    QTest::newRow("many photos, fsync of the thumbnail folder EIO")
        << QByteArray("fsync-folder") << EIO << false << true << true << true << ManyPhotos << false;
    QTest::newRow("many photos, fsync of the page's folder EIO, thumbnail folder new")
        << QByteArray("fsync-folder") << EIO << true << false << true << true << ManyPhotos << false;

    // No unnamed files: each is written under a temporary name and renamed, whole, into place.
    QTest::newRow("no unnamed files") << QByteArray() << 0 << false << true << false << true << 3 << true;
    QTest::newRow("no unnamed files, many photos") << QByteArray() << 0 << false << true << false << true << ManyPhotos << true;
    QTest::newRow("no unnamed files, write ENOSPC") << QByteArray("write") << ENOSPC << false << true << true << false << 3 << true;
    QTest::newRow("no unnamed files, fdatasync of a thumbnail EIO")
        << QByteArray("fdatasync") << EIO << false << true << true << false << 3 << true;
    QTest::newRow("no unnamed files, many photos, sync of the file system EIO")
        << QByteArray("syncfs") << EIO << false << true << true << false << ManyPhotos << true;
    QTest::newRow("no unnamed files, many photos, close EIO")
        << QByteArray("close") << EIO << false << true << true << false << ManyPhotos << true;
}

void TestThumbnailsDurability::failedWriteOrSyncIsTold()
{
    QFETCH(QByteArray, call);
    QFETCH(int, error);
    QFETCH(bool, onPageFolder);
    QFETCH(bool, folderBefore);
    QFETCH(bool, fails);
    QFETCH(bool, written);
    QFETCH(int, photoCount);
    QFETCH(bool, noTmpfile);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QStringList photos = Photos(dir, photoCount);
    QVERIFY(!photos.isEmpty());
    QVERIFY(QDir().mkpath(dir.filePath("site")));
    const QString page = dir.filePath("site/index.htm");
    const QString folder = PageThumbnails::FolderFor(page);
    if (folderBefore)
        QVERIFY(QDir().mkpath(folder));

    PageThumbnails::Made made;
    {
        Fault fault(onPageFolder ? dir.filePath("site") : folder, call, error, noTmpfile);
        made = PageThumbnails::MakeFor(AlbumOf(page, photos), nullptr, 2);
    }
    QCOMPARE(made.Ok(), !fails);
    if (fails) {
        const QString reason = qt_error_string(error);
        QVERIFY2(made.WriteFailure.contains(reason), qPrintable(made.WriteFailure));
        QVERIFY(made.WriteFailure.contains(QDir::toNativeSeparators(made.FailedPath)));
        QCOMPARE(made.WriteFailure.contains(FullDisk), error == ENOSPC);
        QVERIFY(made.FailedPath.startsWith(folder));
    }
    // Nothing half written stays; what was renamed into place is whole.
    const QStringList entries = Entries(folder);
    QCOMPARE(!entries.isEmpty(), written);
    if (!fails)
        QCOMPARE(entries.size(), photoCount);
    for (const QString& name : entries) {
        QVERIFY2(!name.startsWith('.'), qPrintable(name));
        QCOMPARE(QImage(folder + name).size(), QSize(300, 200));
    }
}

void TestThumbnailsDurability::fullDiskIsTold()
{
    // Six thumbnails of grainy photos do not fit in 64 KiB.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QStringList photos = Photos(dir, 6);
    QVERIFY(!photos.isEmpty());
    const QString site = dir.filePath("site");
    QVERIFY(QDir().mkpath(site));
    const QString report = dir.filePath("report.txt");
    const pid_t child = ::fork();
    if (child == 0) {
        const QByteArray path = QFile::encodeName(site);
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", path.constData(), "tmpfs", 0, "size=64k") != 0)
            ::_exit(77);
        const PageThumbnails::Made made = PageThumbnails::MakeFor(AlbumOf(site + "/index.htm", photos), nullptr, 2);
        QStringList lines{made.WriteFailure};
        for (const QString& name : Entries(PageThumbnails::FolderFor(site + "/index.htm")))
            lines << QStringLiteral("entry %1").arg(name);
        ::_exit(Fixture::WriteFile(report, lines.join('\n').toUtf8()) ? 0 : 1);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        QSKIP("no mount namespace with a tmpfs of its own here");
    QCOMPARE(WEXITSTATUS(status), 0);
    const QString text = QString::fromUtf8(Fixture::ReadFile(report));
    QVERIFY2(text.contains(FullDisk), qPrintable(text));
    QVERIFY2(text.contains(qt_error_string(ENOSPC)), qPrintable(text));
    QVERIFY2(!text.contains("entry ."), qPrintable(text));
}

// Starts the test again with the fault injection library preloaded when it is not.
int main(int argc, char* argv[])
{
    if (!PosixFiles::RunWithPreloaded(QUILLORY_FAULT_INJECTION_LIBRARY, "quillory_fault_injection_loaded", argv))
        return 1;
    QCoreApplication app(argc, argv);
    TestThumbnailsDurability test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_thumbnails_durability.moc"
