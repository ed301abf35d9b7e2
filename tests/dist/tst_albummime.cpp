// The MIME type of album files as the desktop sees it: the shared-mime-info package that is
// installed, compiled with update-mime-database into a private database, tells the files that
// AlbumFile::Save writes by their name and by their first bytes, and no other JSON.

#include "Fixture.h"
#include "core/AlbumDefaults.h"
#include "core/AlbumFile.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

Album AlbumWithImages(const QString& folder)
{
    Album album = AlbumDefaults::StartAlbum(folder + QStringLiteral("/page.htm"));
    album.Settings.PageTitle = QStringLiteral("夏の旅");
    album.Images.Append({folder + QStringLiteral("/photos/a.jpg"), QStringLiteral("海辺\r\n二行目")});
    album.Images.Append({QStringLiteral("/elsewhere/b.png"), QString()});
    return album;
}

}  // namespace

class TestAlbumMime : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void typeIsDeclared();
    void commentInEnglishAndJapanese();
    void savedAlbumsAreKnown_data();
    void savedAlbumsAreKnown();
    void otherFilesAreNot_data();
    void otherFilesAreNot();
    void sampleAlbumIsAnAlbum();

private:
    QTemporaryDir m_data;
    QTemporaryDir m_files;
};

void TestAlbumMime::initTestCase()
{
    QVERIFY(m_data.isValid());
    QVERIFY(m_files.isValid());
    const QString packages = m_data.filePath(QStringLiteral("mime/packages"));
    QVERIFY(QDir().mkpath(packages));
    QVERIFY(QFile::copy(QStringLiteral(QUILLORY_MIME_PACKAGE), packages + QStringLiteral("/org.quillory.Quillory.xml")));

    // The private database first, then the system's for the types it builds on; nothing of the
    // user's. Set before the first use of QMimeDatabase, which reads these paths then, and before
    // update-mime-database, which otherwise notes that its folder is not on them.
    qputenv("XDG_DATA_HOME", m_data.path().toLocal8Bit());
    qputenv("XDG_DATA_DIRS", "/usr/local/share:/usr/share");

    const QString compiler = QStandardPaths::findExecutable(QStringLiteral("update-mime-database"));
    QVERIFY2(!compiler.isEmpty(), "update-mime-database (Debian: shared-mime-info) is needed");
    QProcess update;
    update.start(compiler, {m_data.filePath(QStringLiteral("mime"))});
    QVERIFY(update.waitForFinished(30000));
    const QByteArray complaints = update.readAllStandardError();
    QVERIFY2(update.exitStatus() == QProcess::NormalExit && update.exitCode() == 0, complaints.constData());
    // It warns about what it does not understand and goes on: the package must say nothing wrong.
    QVERIFY2(complaints.isEmpty(), complaints.constData());
}

void TestAlbumMime::typeIsDeclared()
{
    const QMimeDatabase db;
    const QMimeType type = db.mimeTypeForName(QString::fromLatin1(AlbumFile::MimeType));
    QVERIFY2(type.isValid(), AlbumFile::MimeType);
    QCOMPARE(type.name(), QString::fromLatin1(AlbumFile::MimeType));
    QCOMPARE(type.suffixes(), QStringList{QString::fromLatin1(AlbumFile::Extension)});
    QCOMPARE(type.preferredSuffix(), QString::fromLatin1(AlbumFile::Extension));
    // The icon installed under hicolor/scalable/mimetypes carries the type's standard icon name.
    QCOMPARE(type.iconName(), QStringLiteral("application-x-quillory-album"));
    QVERIFY(type.inherits(QStringLiteral("application/json")));
}

void TestAlbumMime::commentInEnglishAndJapanese()
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString english = QMimeDatabase().mimeTypeForName(QString::fromLatin1(AlbumFile::MimeType)).comment();
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    const QString japanese = QMimeDatabase().mimeTypeForName(QString::fromLatin1(AlbumFile::MimeType)).comment();
    QLocale::setDefault(before);
    QCOMPARE(english, QStringLiteral("Quillory album"));
    QCOMPARE(japanese, QStringLiteral("Quillory アルバム"));
}

void TestAlbumMime::savedAlbumsAreKnown_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("withImages");
    QTest::newRow("album extension") << QStringLiteral("旅.quillory") << true;
    QTest::newRow("start album") << QStringLiteral("start.quillory") << false;
    // Found by the bytes every album begins with.
    QTest::newRow("no extension") << QStringLiteral("旅") << true;
    QTest::newRow("start album without extension") << QStringLiteral("start") << false;
}

void TestAlbumMime::savedAlbumsAreKnown()
{
    QFETCH(QString, fileName);
    QFETCH(bool, withImages);
    const QString path = m_files.filePath(fileName);
    const Album album = withImages ? AlbumWithImages(m_files.path())
                                   : AlbumDefaults::StartAlbum(m_files.filePath(QStringLiteral("Sample.htm")));
    const AlbumFile::FileResult saved = AlbumFile::Save(album, path);
    QVERIFY2(saved.Ok, qPrintable(saved.Message));

    const QMimeDatabase db;
    QCOMPARE(db.mimeTypeForFile(path).name(), QString::fromLatin1(AlbumFile::MimeType));
    QCOMPARE(db.mimeTypeForFile(path, QMimeDatabase::MatchContent).name(), QString::fromLatin1(AlbumFile::MimeType));
}

void TestAlbumMime::otherFilesAreNot_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("another program's JSON") << QByteArray("{\n    \"format\": \"other-album\",\n    \"version\": 1\n}\n");
    QTest::newRow("empty object") << QByteArray("{}\n");
    QTest::newRow("the name further in") << QByteArray("{\n    \"a\": 1,\n    \"format\": \"quillory-album\"\n}\n");
}

void TestAlbumMime::otherFilesAreNot()
{
    QFETCH(QByteArray, content);
    const QString path = m_files.filePath(QStringLiteral("other"));
    QVERIFY(Fixture::WriteFile(path, content));
    const QMimeDatabase db;
    QVERIFY(db.mimeTypeForFile(path).name() != QString::fromLatin1(AlbumFile::MimeType));
}

void TestAlbumMime::sampleAlbumIsAnAlbum()
{
    // The album that the package's end-to-end check opens with a double click.
    const QString sample = QStringLiteral(QUILLORY_TEST_DATA_DIR "/albums/sample.quillory");
    const AlbumFile::ReadResult read = AlbumFile::Read(sample);
    QVERIFY2(read.Ok, qPrintable(read.Problem));
    QVERIFY(Fixture::ReadFile(sample).startsWith(AlbumFile::Signature()));
    QCOMPARE(QMimeDatabase().mimeTypeForFile(sample, QMimeDatabase::MatchContent).name(),
             QString::fromLatin1(AlbumFile::MimeType));
}

QTEST_GUILESS_MAIN(TestAlbumMime)
#include "tst_albummime.moc"
