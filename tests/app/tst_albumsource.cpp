// Opening a path for the window and the command line: an album file gives its album and its
// own path, a page (by its name or by content that is no album file's) gives the album it was
// written from and what it could not tell, and a file that is neither, or none at all, gives a
// sentence naming it, from the reader that its kind calls for.

#include "app/AlbumSource.h"

#include "core/AlbumFile.h"
#include "core/PageReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(AlbumSource::Kind)

namespace {

QByteArray Contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class TestAlbumSource : public QObject {
    Q_OBJECT

private slots:
    void opensByKind_data();
    void opensByKind();

private:
    QTemporaryDir m_dir;
};

void TestAlbumSource::opensByKind_data()
{
    QTest::addColumn<QString>("name");      // the file's name in a temporary folder
    QTest::addColumn<QString>("fixture");   // whose bytes it holds; empty: see content
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<AlbumSource::Kind>("kind");
    QTest::addColumn<bool>("ok");

    const QString album = QStringLiteral("albums/sample.quillory");
    // The blank rules are not on this page: its reading has notes.
    const QString page = QStringLiteral("pages/default.htm");
    using AlbumSource::Kind;
    QTest::newRow("album file") << "trip.quillory" << album << QByteArray() << true << Kind::AlbumFile << true;
    QTest::newRow("album file under another name") << "trip.txt" << album << QByteArray() << true << Kind::AlbumFile << true;
    QTest::newRow("page") << "index.htm" << page << QByteArray() << true << Kind::Page << true;
    QTest::newRow("page under another name") << "index.txt" << page << QByteArray() << true << Kind::Page << true;
    QTest::newRow("neither, named as a page") << "notes.html" << QString() << QByteArray("hello\r\n") << true << Kind::Page << false;
    QTest::newRow("neither, named as an album file")
        << "broken.quillory" << QString() << QByteArray("{ \"not\": ") << true << Kind::AlbumFile << false;
    QTest::newRow("missing album file") << "none.quillory" << QString() << QByteArray() << false << Kind::AlbumFile << false;
    QTest::newRow("missing page") << "none.htm" << QString() << QByteArray() << false << Kind::Page << false;
}

void TestAlbumSource::opensByKind()
{
    QFETCH(QString, name);
    QFETCH(QString, fixture);
    QFETCH(QByteArray, content);
    QFETCH(bool, exists);
    QFETCH(AlbumSource::Kind, kind);
    QFETCH(bool, ok);

    QVERIFY(m_dir.isValid());
    const QString path = m_dir.filePath(name);
    if (exists) {
        if (!fixture.isEmpty())
            content = Contents(QStringLiteral(QUILLORY_TEST_DATA_DIR "/") + fixture);
        QVERIFY(!content.isEmpty());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), content.size());
    }

    const AlbumSource::Opened opened = AlbumSource::Open(path);
    QCOMPARE(opened.Source, kind);
    QCOMPARE(opened.Ok, ok);
    if (!ok) {
        QVERIFY2(opened.Problem.contains(QDir::toNativeSeparators(path)), qPrintable(opened.Problem));
        QVERIFY(opened.Value == Album());
        QVERIFY(opened.AlbumPath.isEmpty());
        QVERIFY(opened.Notes.isEmpty());
        return;
    }
    QVERIFY(opened.Problem.isEmpty());
    if (kind == AlbumSource::Kind::AlbumFile) {
        QCOMPARE(opened.AlbumPath, QFileInfo(path).absoluteFilePath());
        const AlbumFile::ReadResult read = AlbumFile::Read(path);
        QVERIFY(read.Ok);
        QVERIFY(opened.Value == read.Value);
        QVERIFY(opened.Notes.isEmpty());
        QVERIFY(opened.NotesMessage().isEmpty());
    } else {
        // No album file: the album's page is the page itself, which the next Create rewrites.
        QVERIFY(opened.AlbumPath.isEmpty());
        QCOMPARE(opened.Value.Settings.OutputFile, QDir::toNativeSeparators(path));
        const PageReader::ReadResult read = PageReader::Read(path);
        QVERIFY(opened.Value == read.Value);
        QCOMPARE(opened.Notes, read.Notes);
        QVERIFY(!opened.Notes.isEmpty());
        QCOMPARE(opened.NotesMessage(), read.NotesMessage());
    }
}

QTEST_GUILESS_MAIN(TestAlbumSource)
#include "tst_albumsource.moc"
