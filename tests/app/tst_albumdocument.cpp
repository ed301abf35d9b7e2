// The album a window shows as a document: its name, its unsaved changes, and the place of its
// page that came with an album file, shown once until agreed to or saved by the user.

#include "app/AlbumDocument.h"
#include "core/AlbumDefaults.h"

#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class TestAlbumDocument : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init() { QSettings().clear(); }
    void nameAndChanges_data();
    void nameAndChanges();
    void aPlaceThatCameWithTheFileIsShownUntilAgreedOrSaved();
};

void TestAlbumDocument::nameAndChanges_data()
{
    QTest::addColumn<QString>("albumFile");
    QTest::addColumn<QString>("openedFrom");
    QTest::addColumn<QString>("name");
    QTest::newRow("a new album") << "" << "" << "";
    QTest::newRow("an album file") << "/a/trip.quillory" << "/a/trip.quillory" << "trip";
    QTest::newRow("a page read back") << "" << "/a/index.htm" << "index.htm";
}

void TestAlbumDocument::nameAndChanges()
{
    QFETCH(QString, albumFile);
    QFETCH(QString, openedFrom);
    QFETCH(QString, name);
    AlbumDocument document;
    const Album album = AlbumDefaults::StartAlbum(QStringLiteral("/a/index.htm"));
    document.Reset(album, albumFile, openedFrom);
    QCOMPARE(document.FilePath(), albumFile);
    QCOMPARE(document.Name(), name);
    QVERIFY(!document.HasChanges(album));
    Album changed = album;
    changed.Settings.PageTitle = QStringLiteral("changed");
    QVERIFY(document.HasChanges(changed));
}

void TestAlbumDocument::aPlaceThatCameWithTheFileIsShownUntilAgreedOrSaved()
{
    QTemporaryDir dir;
    const QString outside = dir.filePath(QStringLiteral("site/index.htm"));
    Album album = AlbumDefaults::StartAlbum(outside);
    AlbumDocument document;
    document.Reset(album, dir.filePath(QStringLiteral("recv/a.quillory")), dir.filePath(QStringLiteral("recv/a.quillory")));
    QVERIFY(document.PlaceNeedsConfirmation(outside));
    QVERIFY(document.PlaceQuestion(outside).contains(QStringLiteral("外")));
    // A place chosen in the window is the user's own.
    QVERIFY(!document.PlaceNeedsConfirmation(dir.filePath(QStringLiteral("elsewhere/index.htm"))));
    document.AgreeToPlace(outside);
    QVERIFY(!document.PlaceNeedsConfirmation(outside));

    // Opened again, it is shown again; saved by the user, never.
    document.Reset(album, dir.filePath(QStringLiteral("recv/a.quillory")), dir.filePath(QStringLiteral("recv/a.quillory")));
    QVERIFY(document.PlaceNeedsConfirmation(outside));
    const QString saved = dir.filePath(QStringLiteral("mine.quillory"));
    QVERIFY(document.SaveTo(album, saved).Ok);
    QVERIFY(!document.PlaceNeedsConfirmation(outside));
    QCOMPARE(document.FilePath(), saved);
    QCOMPARE(document.Recent().List().value(0), saved);
    // A new album brings no place with it.
    document.Reset(album);
    QVERIFY(!document.PlaceNeedsConfirmation(outside));
}

QTEST_GUILESS_MAIN(TestAlbumDocument)
#include "tst_albumdocument.moc"
