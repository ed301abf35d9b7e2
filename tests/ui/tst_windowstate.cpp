// What the window keeps between runs and how it starts: on the first run a size with a list
// that shows what it holds, never more than the screen has room for; then the size and the
// handles of the images panel as the user left them when the window closed.

#include "mainwindow_support.h"

#include "core/PathHelpers.h"
#include "ui/MainWindow.h"
#include "ui/WindowState.h"

#include <QApplication>
#include <QListView>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QStandardPaths>
#include <QTest>

using namespace MainWindowSupport;

class TestWindowState : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void firstRunShowsAUsefulListWithinTheScreen();
    void previewAndListGrowWithTheWindow();
    void sizeAndHandlesAreKeptBetweenRuns();

private:
    QTemporaryDir m_folder;
};

void TestWindowState::initTestCase()
{
    // Settings of a test never reach the user's own.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_folder.isValid());
}

void TestWindowState::init()
{
    QSettings().clear();
}

void TestWindowState::cleanup()
{
    Paths::SetApplicationDirectoryForTesting(QString());
}

void TestWindowState::firstRunShowsAUsefulListWithinTheScreen()
{
    std::unique_ptr<MainWindow> window = OpenWindow(m_folder.path());
    const QSize available = window->screen()->availableGeometry().size();
    const QSize size = window->size();
    QVERIFY2(size.width() <= available.width() && size.height() <= available.height(),
             qPrintable(QStringLiteral("%1 × %2 on %3 × %4").arg(size.width()).arg(size.height())
                            .arg(available.width()).arg(available.height())));
    // As large as the screen allows, up to 960 × 640.
    QCOMPARE(size, QSize(960, 640).boundedTo(available).expandedTo(window->minimumSize()));

    ShowPanel(*window, 4);
    QApplication::processEvents();
    const QListView* list = ImageListBox(*window);
    QVERIFY2(list->width() >= size.width() / 3, qPrintable(QString::number(list->width())));
    QVERIFY2(list->height() >= size.height() / 3, qPrintable(QString::number(list->height())));
}

void TestWindowState::previewAndListGrowWithTheWindow()
{
    std::unique_ptr<MainWindow> window = OpenWindow(m_folder.path());
    ShowPanel(*window, 4);
    window->resize(640, 480);
    QApplication::processEvents();
    auto* preview = Control<QWidget>(*window, QStringLiteral("VIEW"));
    const QSize smallPreview = preview->size();
    const QSize smallList = ImageListBox(*window)->size();

    window->resize(window->size() + QSize(300, 200));
    QApplication::processEvents();
    QVERIFY(preview->width() > smallPreview.width() && preview->height() > smallPreview.height());
    QVERIFY(ImageListBox(*window)->width() > smallList.width());
    QVERIFY(ImageListBox(*window)->height() > smallList.height());
}

void TestWindowState::sizeAndHandlesAreKeptBetweenRuns()
{
    QList<int> columns;
    QList<int> rows;
    {
        std::unique_ptr<MainWindow> window = OpenWindow(m_folder.path());
        ShowPanel(*window, 4);
        window->resize(700, 520);
        QApplication::processEvents();
        auto* columnSplitter = Control<QSplitter>(*window, QStringLiteral("PreviewSplitter"));
        auto* rowSplitter = Control<QSplitter>(*window, QStringLiteral("CommentSplitter"));
        QVERIFY(columnSplitter && rowSplitter);
        const QList<int> before = columnSplitter->sizes();
        // The user drags both handles: more room for the preview, more for the comment.
        columnSplitter->setSizes({before[0] - 60, before[1] + 60});
        const QList<int> rowsBefore = rowSplitter->sizes();
        rowSplitter->setSizes({rowsBefore[0] - 40, rowsBefore[1] + 40});
        QApplication::processEvents();
        columns = columnSplitter->sizes();
        rows = rowSplitter->sizes();
        QVERIFY(window->close());
    }

    std::unique_ptr<MainWindow> again = OpenWindow(m_folder.path());
    QCOMPARE(again->size(), QSize(700, 520));
    ShowPanel(*again, 4);
    QApplication::processEvents();
    QCOMPARE(Control<QSplitter>(*again, QStringLiteral("PreviewSplitter"))->sizes(), columns);
    QCOMPARE(Control<QSplitter>(*again, QStringLiteral("CommentSplitter"))->sizes(), rows);
}

QTEST_MAIN(TestWindowState)
#include "tst_windowstate.moc"
