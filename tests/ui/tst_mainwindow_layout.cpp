// The main window's layout: on every panel each caption is shown whole, no control covers
// another and everything lies inside its panel, at the platform's font and at a larger one.

#include "mainwindow_support.h"

#include "core/PathHelpers.h"
#include "ui/MainWindow.h"
#include "ui/panels/ImageListPanel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace MainWindowSupport;

namespace {

// Why a control does not show its caption whole; empty when it does.
QString CaptionProblem(const QWidget& w)
{
    const QString name = w.objectName();
    if (const auto* button = qobject_cast<const QPushButton*>(&w)) {
        if (w.width() < w.fontMetrics().horizontalAdvance(button->text()) + 6)
            return name + QStringLiteral(" is too narrow for its caption");
    } else if (qobject_cast<const QAbstractButton*>(&w) || qobject_cast<const QComboBox*>(&w)) {
        if (w.width() < w.sizeHint().width())
            return name + QStringLiteral(" is narrower than its caption needs (%1 < %2)").arg(w.width()).arg(w.sizeHint().width());
    } else if (const auto* label = qobject_cast<const QLabel*>(&w)) {
        const bool caption = name.startsWith(QLatin1String("LBL")) || name.startsWith(QLatin1String("Link"));
        if (caption && w.width() < label->sizeHint().width())
            return name + QStringLiteral(" is narrower than its caption");
        if (w.height() < w.fontMetrics().height())
            return name + QStringLiteral(" is lower than one line");
    }
    return QString();
}

QStringList LayoutProblems(const QWidget& parent, const QRect& area)
{
    QStringList problems;
    const QList<QWidget*> children = parent.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    QList<QWidget*> shown;
    for (QWidget* child : children)
        if (!child->isHidden() || child->objectName().startsWith(QLatin1String("BoxLine")))
            shown.append(child);
    for (int i = 0; i < shown.size(); ++i) {
        const QWidget* a = shown.at(i);
        if (a->width() <= 0 || a->height() <= 0)
            problems.append(a->objectName() + QStringLiteral(" has no size"));
        if (!area.contains(a->geometry()))
            problems.append(a->objectName() + QStringLiteral(" reaches outside"));
        const QString caption = CaptionProblem(*a);
        if (!caption.isEmpty())
            problems.append(caption);
        for (int j = i + 1; j < shown.size(); ++j) {
            const QWidget* b = shown.at(j);
            const bool panels = a->objectName().startsWith(QLatin1String("BoxLine"))
                                && b->objectName().startsWith(QLatin1String("BoxLine"));
            if (!panels && a->geometry().intersects(b->geometry()))
                problems.append(a->objectName() + QStringLiteral(" overlaps ") + b->objectName());
        }
    }
    return problems;
}

}  // namespace

class TestMainWindowLayout : public QObject {
    Q_OBJECT

private slots:
    void layout_data();
    void layout();
};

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

    // The panels, Create, View and Close lie apart inside the window.
    QStringList problems = LayoutProblems(*window, window->rect());
    for (int i = 0; i < 6; ++i) {
        ShowPanel(*window, i);
        auto* panel = Control<QFrame>(*window, QStringLiteral("BoxLine(%1)").arg(i));
        QVERIFY(panel->isVisible());
        for (const QString& problem : LayoutProblems(*panel, panel->contentsRect()))
            problems.append(QStringLiteral("BoxLine(%1): ").arg(i) + problem);
    }
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));

    // The design size is the least the window takes.
    QVERIFY(window->width() >= 5415 / 15);
    QVERIFY(window->height() >= 5085 / 15);
    // The preview box keeps its design size.
    QCOMPARE(Control<QWidget>(*window, QStringLiteral("VIEW"))->size(), QSize(97, 97));
}

QTEST_MAIN(TestMainWindowLayout)
#include "tst_mainwindow_layout.moc"
