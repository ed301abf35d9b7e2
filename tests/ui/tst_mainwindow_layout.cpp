// The main window's layout: on every panel each caption is shown whole, no control covers
// another and everything lies inside its panel, at the platform's font and at larger ones; and
// the window is no smaller than its design.

#include "mainwindow_support.h"

#include "LayoutCheck.h"
#include "core/PathHelpers.h"
#include "ui/MainWindow.h"
#include "ui/panels/ImageListPanel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

using namespace MainWindowSupport;


class TestMainWindowLayout : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void layout_data();
    void layout();
};

void TestMainWindowLayout::initTestCase()
{
    // The window starts at its start size, not at one a run before left behind.
    QStandardPaths::setTestModeEnabled(true);
    QSettings().clear();
}

void TestMainWindowLayout::layout_data()
{
    QTest::addColumn<int>("pointSize");  // 0: the platform's font
    QTest::newRow("platform font") << 0;
    QTest::newRow("larger font, 12 pt") << 12;
    QTest::newRow("much larger font, 16 pt") << 16;
}

void TestMainWindowLayout::layout()
{
    QFETCH(int, pointSize);
    const QFont platformFont = QApplication::font();
    auto restore = qScopeGuard([&] {
        QApplication::setFont(platformFont);
        Paths::SetApplicationDirectoryForTesting(QString());
    });
    if (pointSize > 0) {
        QFont font = platformFont;
        font.setPointSize(pointSize);
        QApplication::setFont(font);
    }
    QTemporaryDir folder;
    std::unique_ptr<MainWindow> window = OpenWindow(folder.path());

    // On every panel: captions whole, nothing overlapping, everything inside its parent.
    QStringList problems;
    for (int i = 0; i < 6; ++i) {
        ShowPanel(*window, i);
        QVERIFY(Control<QFrame>(*window, QStringLiteral("BoxLine(%1)").arg(i))->isVisible());
        QApplication::processEvents();
        problems.append(LayoutProblems(*window));
    }
    problems.removeDuplicates();
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));

    // The design size is the least the window takes.
    QVERIFY(window->width() >= 5415 / 15);
    QVERIFY(window->height() >= 5085 / 15);
    // The preview box is never smaller than its design size; in the start window it has more.
    const QSize preview = Control<QWidget>(*window, QStringLiteral("VIEW"))->size();
    QVERIFY2(preview.width() > 97 && preview.height() > 97, qPrintable(QStringLiteral("%1 × %2").arg(preview.width()).arg(preview.height())));
}

QTEST_MAIN(TestMainWindowLayout)
#include "tst_mainwindow_layout.moc"
