// A Create behind a progress dialog: the work runs on the pool's thread while this one answers,
// its progress and its end come as signals, and a cancel or the task's end while it runs
// leaves every page as it was.

#include "Fixture.h"
#include "app/CreateTask.h"
#include "core/AlbumDefaults.h"
#include "core/PageSet.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

namespace {

// images pictures on pages of one cell each.
Album SeveralPages(const QString& folder, int images)
{
    Album album = AlbumDefaults::StartAlbum(folder + QStringLiteral("/index.htm"));
    album.Settings.Rows = 1;
    album.Settings.Columns = 1;
    album.Settings.SplitIntoPages = true;
    for (int i = 0; i < images; ++i) {
        const QString path = folder + QStringLiteral("/p%1.gif").arg(i);
        Fixture::WriteFile(path, "GIF89a");
        album.Images.Append({path, QString::number(i)});
    }
    return album;
}

}  // namespace

class TestCreateTask : public QObject {
    Q_OBJECT

private slots:
    void progressAndReadyComeAsSignals();
    void cancelLeavesEveryPage_data();
    void cancelLeavesEveryPage();
};

void TestCreateTask::progressAndReadyComeAsSignals()
{
    QTemporaryDir dir;
    const Album album = SeveralPages(dir.path(), 40);
    PageCreation::Prepared prepared;
    QVERIFY(PageCreation::Begin(album, QString(), {}, prepared));
    QThreadPool pool;
    CreateTask task(prepared, pool);
    QSignalSpy progressed(&task, &CreateTask::Progressed);
    QSignalSpy ready(&task, &CreateTask::Ready);
    task.Start();
    QVERIFY(ready.wait(30000));
    QCOMPARE(ready.size(), 1);
    QVERIFY(!task.Running());
    QVERIFY(!progressed.isEmpty());
    // The last word is the whole of the pages' stage: composed and written, two steps a page.
    const QList<QVariant> last = progressed.last();
    QCOMPARE(last.at(2).toBool(), true);
    QCOMPARE(last.at(1).toInt(), 80);
    QCOMPARE(last.at(0).toInt(), 80);
    // Nothing is in place until the caller finishes it.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("index.htm"))));
    QCOMPARE(task.OutputPath(), album.Settings.OutputFile);
    const PageCreation::Outcome outcome = PageCreation::Finish(prepared);
    QVERIFY(outcome.Ok());
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("index-40.htm"))));
}

void TestCreateTask::cancelLeavesEveryPage_data()
{
    QTest::addColumn<bool>("destroyed");  // the task goes while it runs, instead of a cancel
    QTest::newRow("cancelled") << false;
    QTest::newRow("destroyed while running") << true;
}

void TestCreateTask::cancelLeavesEveryPage()
{
    QFETCH(bool, destroyed);
    QTemporaryDir dir;
    const Album album = SeveralPages(dir.path(), 400);
    const QString first = dir.filePath(QStringLiteral("index.htm"));
    PageCreation::Prepared prepared;
    QVERIFY(PageCreation::Begin(album, QString(), {}, prepared));
    QThreadPool pool;
    {
        CreateTask task(prepared, pool);
        QSignalSpy ready(&task, &CreateTask::Ready);
        task.Start();
        if (!destroyed) {
            task.Cancel();
            QVERIFY(ready.wait(30000));
            QVERIFY(task.Cancelled());
        }
    }
    const PageCreation::Outcome outcome = PageCreation::Finish(prepared);
    QVERIFY(!outcome.Ok());
    QVERIFY(outcome.Cancelled());
    QVERIFY(!QFile::exists(first));
    // Nothing of the program's is left in the folder beside the pictures.
    const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    for (const QString& name : left)
        QVERIFY2(name.endsWith(QLatin1String(".gif")), qPrintable(name));
}

QTEST_GUILESS_MAIN(TestCreateTask)
#include "tst_createtask.moc"
