// A mapped file's bytes are the file's, and a file made shorter while it is mapped gives zeros
// where its pages went, told by Shortened(), instead of ending the process; a SIGBUS that is not
// about a mapped file's page still ends it as it would have.

#include "core/MappedFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Bytes that tell one place from another, so that a page read from the wrong place shows.
QByteArray Pattern(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(1 + (i * 7 + i / 4096) % 251);
    return bytes;
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Every byte read one by one, as a decoder reads them (the copy is made of the reads, not of the
// mapping's memory at once).
QByteArray ReadEach(const QByteArray& mapped)
{
    QByteArray read(mapped.size(), Qt::Uninitialized);
    const volatile char* data = mapped.constData();
    for (qsizetype i = 0; i < mapped.size(); ++i)
        read[i] = data[i];
    return read;
}

}  // namespace

class TestMappedFile : public QObject {
    Q_OBJECT

private slots:
    void bytesAreTheFilesWithoutCopy();
    void shortenedWhileMapped_data();
    void shortenedWhileMapped();
    void oneMappingGuardedForEachThread();
    void otherBusErrorStillEndsTheProcess();
};

void TestMappedFile::bytesAreTheFilesWithoutCopy()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray content = Pattern(3 * 4096 + 123);
    QVERIFY(WriteFile(dir.filePath("photo.jpg"), content));
    QFile file(dir.filePath("photo.jpg"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    Files::MappedFile mapped;
    QVERIFY(mapped.Map(file, file.size()));
    const QByteArray bytes = mapped.Bytes();
    QCOMPARE(bytes, content);
    // The same memory every time: nothing is copied.
    QCOMPARE(mapped.Bytes().constData(), bytes.constData());
    QVERIFY(!mapped.Shortened());
    mapped.Unmap();
    QVERIFY(mapped.Bytes().isEmpty());
    QVERIFY(!mapped.Shortened());
    QVERIFY(!mapped.Map(file, 0));
}

void TestMappedFile::shortenedWhileMapped_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("shortenedTo");

    QTest::newRow("cut to its first page") << qint64(4 * 4096) << qint64(4096);
    QTest::newRow("cut within a page") << qint64(4 * 4096 + 500) << qint64(2 * 4096 + 100);
    QTest::newRow("emptied") << qint64(3 * 4096) << qint64(0);
    QTest::newRow("its last part page only") << qint64(2 * 4096 + 300) << qint64(2 * 4096);
}

void TestMappedFile::shortenedWhileMapped()
{
    QFETCH(qint64, size);
    QFETCH(qint64, shortenedTo);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("photo.jpg");
    const QByteArray content = Pattern(size);
    QVERIFY(WriteFile(path, content));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    Files::MappedFile mapped;
    QVERIFY(mapped.Map(file, size));
    const QByteArray bytes = mapped.Bytes();
    QCOMPARE(bytes.left(64), content.left(64));

    // Another program makes the file shorter: the pages past its new end are gone.
    QVERIFY(::truncate(QFile::encodeName(path).constData(), off_t(shortenedTo)) == 0);
    const QByteArray read = ReadEach(bytes);
    QVERIFY(mapped.Shortened());
    // What stands of the file reads as it is; past its new end, zeros (the rest of its last
    // page as the system gives it, the pages gone as the guard does).
    QCOMPARE(read.left(shortenedTo), content.left(shortenedTo));
    QCOMPARE(read.mid(shortenedTo), QByteArray(size - shortenedTo, '\0'));
    mapped.Unmap();
    QVERIFY(mapped.Shortened());

    // A new mapping starts clean.
    QVERIFY(WriteFile(path, content));
    QFile again(path);
    QVERIFY(again.open(QIODevice::ReadOnly));
    QVERIFY(mapped.Map(again, size));
    QCOMPARE(ReadEach(mapped.Bytes()), content);
    QVERIFY(!mapped.Shortened());
}

void TestMappedFile::oneMappingGuardedForEachThread()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(WriteFile(dir.filePath("a.jpg"), Pattern(8192)));
    QVERIFY(WriteFile(dir.filePath("b.jpg"), Pattern(8192)));
    QFile a(dir.filePath("a.jpg"));
    QFile b(dir.filePath("b.jpg"));
    QVERIFY(a.open(QIODevice::ReadOnly));
    QVERIFY(b.open(QIODevice::ReadOnly));
    Files::MappedFile first;
    Files::MappedFile second;
    QVERIFY(first.Map(a, 8192));
    // A second file on the same thread is refused (it is to be read), not mapped unguarded.
    QVERIFY(!second.Map(b, 8192));
    QVERIFY(second.Bytes().isEmpty());
    first.Unmap();
    QVERIFY(second.Map(b, 8192));
}

namespace {

// The child's work: the guard in place (a file mapped through it), another mapping of a file
// that is made shorter, and a read of a page it lost. Returns only when the read did not end it.
int ReadLostPage(const QString& guardedPath, const QString& path)
{
    QFile guarded(guardedPath);
    Files::MappedFile mapped;
    if (!guarded.open(QIODevice::ReadOnly) || !mapped.Map(guarded, 3 * 4096))
        return 3;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 4;
    void* other = ::mmap(nullptr, 3 * 4096, PROT_READ, MAP_PRIVATE, file.handle(), 0);
    if (other == MAP_FAILED || ::truncate(QFile::encodeName(path).constData(), 0) != 0)
        return 5;
    const volatile char* byte = static_cast<const char*>(other) + 2 * 4096;
    return *byte == 0 ? 6 : 7;
}

}  // namespace

void TestMappedFile::otherBusErrorStillEndsTheProcess()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("other.bin");
    QVERIFY(WriteFile(path, Pattern(3 * 4096)));
    const QString guardedPath = dir.filePath("photo.jpg");
    QVERIFY(WriteFile(guardedPath, Pattern(3 * 4096)));
    // In a program of its own, started afresh: SIGBUS has its default action there, as the
    // test framework's crash handler would take it here.
    const pid_t child = ::fork();
    if (child == 0) {
        const QByteArray program = QFile::encodeName(QCoreApplication::applicationFilePath());
        const QByteArray a = QFile::encodeName(guardedPath);
        const QByteArray b = QFile::encodeName(path);
        ::execl(program.constData(), program.constData(), "--read-lost-page", a.constData(), b.constData(),
                static_cast<char*>(nullptr));
        ::_exit(2);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY2(WIFSIGNALED(status), qPrintable(QStringLiteral("exit %1").arg(WEXITSTATUS(status))));
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer's own handler was there before: it reports the fault and aborts.
    QVERIFY(WTERMSIG(status) == SIGBUS || WTERMSIG(status) == SIGABRT);
#else
    QCOMPARE(WTERMSIG(status), SIGBUS);
#endif
}

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && qstrcmp(argv[1], "--read-lost-page") == 0)
        return ReadLostPage(QFile::decodeName(argv[2]), QFile::decodeName(argv[3]));
    TestMappedFile test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mappedfile.moc"
