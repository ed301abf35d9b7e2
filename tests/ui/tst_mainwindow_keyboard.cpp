// The main window from the keyboard alone, and as a screen reader reads it: every control of
// every panel is reached by Tab, the number bars answer their keys, Return and Space press the
// focused button, and the controls that hold settings carry names.

#include "mainwindow_support.h"

#include "ScriptedDialogs.h"
#include "core/PathHelpers.h"
#include "ui/MainWindow.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QRadioButton>
#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QFileInfo>
#include <QTest>

#include <algorithm>

using namespace MainWindowSupport;

namespace {

// The controls of a panel that a user works: buttons, boxes, bars, lists.
QList<QWidget*> WorkedControls(QWidget& panel)
{
    QList<QWidget*> controls;
    for (QWidget* w : panel.findChildren<QWidget*>()) {
        if (!w->isVisibleTo(&panel) || !w->isEnabled())
            continue;
        const bool worked = qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w)
                            || qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w)
                            || qobject_cast<QScrollBar*>(w) || qobject_cast<QListView*>(w);
        // The line edit of a combo box and the scroll bars of a list are parts of their owner.
        if (worked && !qobject_cast<QComboBox*>(w->parentWidget())
            && !qobject_cast<QAbstractScrollArea*>(w->parentWidget()->parentWidget()))
            controls.append(w);
    }
    return controls;
}

}  // namespace

class TestMainWindowKeyboard : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void tabReachesEveryControl_data();
    void tabReachesEveryControl();
    void barsAnswerTheirKeys_data();
    void barsAnswerTheirKeys();
    void returnAndSpacePressTheFocusedButton_data();
    void returnAndSpacePressTheFocusedButton();
    void returnInATextBoxPressesNothing();
    void arrowsChooseAmongOptions();
    void settingsCarryAccessibleNames();

private:
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<MainWindow> m_window;
};

void TestMainWindowKeyboard::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    m_dialogs = std::make_unique<ScriptedDialogs>();
    m_window = OpenWindow(m_folder->path());
    QApplication::setActiveWindow(m_window.get());
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

void TestMainWindowKeyboard::cleanup()
{
    m_window.reset();
    m_dialogs.reset();
    Paths::SetApplicationDirectoryForTesting(QString());
    m_folder.reset();
}

void TestMainWindowKeyboard::tabReachesEveryControl_data()
{
    QTest::addColumn<int>("panel");
    for (int i = 0; i < 6; ++i)
        QTest::newRow(qPrintable(QStringLiteral("BoxLine(%1)").arg(i))) << i;
}

void TestMainWindowKeyboard::tabReachesEveryControl()
{
    QFETCH(int, panel);
    // With an image in the list, the comment box takes typing and is a stop of Tab too.
    m_dialogs->QueueFiles({QStringLiteral("/p/a.gif")});
    Click(*m_window, PickerButton(*m_window, 7));
    ShowPanel(*m_window, panel);
    auto* box = Control<QWidget>(*m_window, QStringLiteral("BoxLine(%1)").arg(panel));
    QList<QWidget*> unreached = WorkedControls(*box);
    QVERIFY(!unreached.isEmpty());

    auto* first = Control<QWidget>(*m_window, QStringLiteral("FCMB"));
    first->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), first);
    const QList<QWidget*> panelControls = unreached;
    QSet<QWidget*> seen;
    QList<QWidget*> order;
    for (int step = 0; step < 200; ++step) {
        QWidget* focused = QApplication::focusWidget();
        QVERIFY(focused);
        unreached.removeAll(focused);
        if (seen.contains(focused))
            break;  // round the whole chain
        seen.insert(focused);
        order.append(focused);
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    // Reading order: the panel choice, the panel in front, then Create, Publish, View and Close.
    const qsizetype create = order.indexOf(Control<QWidget>(*m_window, QStringLiteral("BTN(0)")));
    QVERIFY(create > 0);
    QCOMPARE(order.indexOf(Control<QWidget>(*m_window, QStringLiteral("BTN(2)"))), create + 1);
    QCOMPARE(order.indexOf(Control<QWidget>(*m_window, QStringLiteral("BTN(1)"))), create + 2);
    QCOMPARE(order.indexOf(Control<QWidget>(*m_window, QStringLiteral("BTN(9)"))), create + 3);
    for (QWidget* control : panelControls)
        QVERIFY2(order.indexOf(control) < create, qPrintable(control->objectName() + QStringLiteral(" comes after 作成")));
    // Option buttons of one group are one stop of Tab, as everywhere: Tab reaches the chosen
    // one and the arrow keys choose among them (barsAnswerTheirKeys has the arrows).
    unreached.removeIf([&seen](QWidget* w) {
        auto* option = qobject_cast<QRadioButton*>(w);
        if (!option || !option->group())
            return false;
        const QList<QAbstractButton*> group = option->group()->buttons();
        return std::any_of(group.cbegin(), group.cend(), [&seen](QAbstractButton* b) { return seen.contains(b); });
    });
    QStringList names;
    for (const QWidget* w : unreached)
        names.append(w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName());
    QVERIFY2(unreached.isEmpty(), qPrintable(QStringLiteral("not reached by Tab: ") + names.join(QStringLiteral(", "))));
}

void TestMainWindowKeyboard::barsAnswerTheirKeys_data()
{
    QTest::addColumn<QString>("bar");
    QTest::addColumn<int>("panel");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("value");  // after the key, from the start value
    QTest::addColumn<int>("display");
    QTest::addColumn<QString>("shown");

    QTest::newRow("rows: Up raises") << "VSCR(0)" << 0 << int(Qt::Key_Up) << 7 << 0 << "7";
    QTest::newRow("rows: Down lowers") << "VSCR(0)" << 0 << int(Qt::Key_Down) << 5 << 0 << "5";
    QTest::newRow("rows: End goes to 16") << "VSCR(0)" << 0 << int(Qt::Key_End) << 16 << 0 << "16";
    QTest::newRow("rows: Home goes to 1") << "VSCR(0)" << 0 << int(Qt::Key_Home) << 1 << 0 << "1";
    QTest::newRow("columns: Page Up stops at 8") << "VSCR(1)" << 0 << int(Qt::Key_PageUp) << 8 << 1 << "8";
    QTest::newRow("spacing: Down stops at 0") << "VSCR(2)" << 0 << int(Qt::Key_Down) << 0 << 2 << "0";
    QTest::newRow("border: Right raises") << "HSCR(0)" << 0 << int(Qt::Key_Right) << 1 << 4 << "1";
    QTest::newRow("image width: Page Up by ten") << "VSCR(4)" << 3 << int(Qt::Key_PageUp) << 160 << 12 << "160";
    QTest::newRow("image width: End goes to 640") << "VSCR(4)" << 3 << int(Qt::Key_End) << 640 << 12 << "640";
    QTest::newRow("image height: Page Down by ten") << "VSCR(5)" << 3 << int(Qt::Key_PageDown) << 90 << 13 << "90";
}

void TestMainWindowKeyboard::barsAnswerTheirKeys()
{
    QFETCH(QString, bar);
    QFETCH(int, panel);
    QFETCH(int, key);
    QFETCH(int, value);
    QFETCH(int, display);
    QFETCH(QString, shown);

    ShowPanel(*m_window, panel);
    auto* scroll = Control<QScrollBar>(*m_window, bar);
    QCOMPARE(scroll->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
    scroll->setFocus(Qt::TabFocusReason);
    QTest::keyClick(scroll, Qt::Key(key));
    QCOMPARE(scroll->value(), value);
    QCOMPARE(DisplayLabel(*m_window, display)->text(), shown);
}

void TestMainWindowKeyboard::returnAndSpacePressTheFocusedButton_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier);
    QTest::newRow("Enter") << int(Qt::Key_Enter) << int(Qt::NoModifier);
    QTest::newRow("Enter of the keypad") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier);
}

void TestMainWindowKeyboard::returnAndSpacePressTheFocusedButton()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    // "作成" from the keyboard writes the page.
    auto* create = Control<QPushButton>(*m_window, QStringLiteral("BTN(0)"));
    create->setFocus(Qt::TabFocusReason);
    QTest::keyClick(create, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    const QString page = m_folder->path() + QStringLiteral("/Sample.htm");
    QTRY_VERIFY(QFileInfo::exists(page));

    // A "..." button opens its question.
    ShowPanel(*m_window, 0);
    auto* colour = PickerButton(*m_window, 0);
    colour->setFocus(Qt::TabFocusReason);
    m_dialogs->QueueColor(Rgb{0x33, 0x22, 0x11});
    QTest::keyClick(colour, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QTRY_COMPARE(m_dialogs->ColorRequests().size(), 1);
    QTRY_COMPARE(SwatchColor(*m_window, 5), std::optional<Rgb>(Rgb{0x33, 0x22, 0x11}));
}

void TestMainWindowKeyboard::returnInATextBoxPressesNothing()
{
    // No button of the window is a default button: Return in the title box writes nothing.
    auto* title = Control<QLineEdit>(*m_window, QStringLiteral("FLD(0)"));
    title->setFocus(Qt::TabFocusReason);
    QTest::keyClick(title, Qt::Key_Return);
    QTest::qWait(50);
    QVERIFY(!QFileInfo::exists(m_folder->path() + QStringLiteral("/Sample.htm")));
    QVERIFY(m_dialogs->Prompts().isEmpty());
}

void TestMainWindowKeyboard::arrowsChooseAmongOptions()
{
    ShowPanel(*m_window, 1);
    auto* none = Control<QRadioButton>(*m_window, QStringLiteral("OPT(2)"));
    none->setFocus(Qt::TabFocusReason);
    QTest::keyClick(none, Qt::Key_Right);
    QVERIFY(Control<QRadioButton>(*m_window, QStringLiteral("OPT(3)"))->isChecked());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QVERIFY(Control<QRadioButton>(*m_window, QStringLiteral("OPT(4)"))->isChecked());
    QCOMPARE(m_window->CurrentAlbum().Settings.Upper.Placement, IllustrationPlacement::Below);
    // The other heading's options are a group of their own.
    QVERIFY(Control<QRadioButton>(*m_window, QStringLiteral("OPT(5)"))->isChecked());
}

void TestMainWindowKeyboard::settingsCarryAccessibleNames()
{
    QStringList unnamed;
    const auto check = [&unnamed](QWidget* w) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(w);
        if (!accessible || accessible->text(QAccessible::Name).trimmed().isEmpty())
            unnamed.append(w->objectName());
    };
    for (int i = 0; i < 6; ++i) {
        ShowPanel(*m_window, i);
        auto* panel = Control<QWidget>(*m_window, QStringLiteral("BoxLine(%1)").arg(i));
        for (QWidget* w : WorkedControls(*panel))
            check(w);
        // Display labels hold numbers, colours and paths: a screen reader must say which.
        for (QLabel* label : panel->findChildren<QLabel*>())
            if (label->objectName().startsWith(QLatin1String("DSP")))
                check(label);
    }
    QVERIFY2(unnamed.isEmpty(), qPrintable(QStringLiteral("no accessible name: ") + unnamed.join(QStringLiteral(", "))));

    // A display is named by its caption and tells its value as its description, which follows
    // the bar that sets it.
    ShowPanel(*m_window, 0);
    QAccessibleInterface* rows = QAccessible::queryAccessibleInterface(DisplayLabel(*m_window, 0));
    QCOMPARE(rows->text(QAccessible::Name), QStringLiteral("行数"));
    QCOMPARE(rows->text(QAccessible::Description), QStringLiteral("6"));
    auto* bar = Control<QScrollBar>(*m_window, QStringLiteral("VSCR(0)"));
    bar->setFocus(Qt::TabFocusReason);
    QTest::keyClick(bar, Qt::Key_Up);
    QCOMPARE(rows->text(QAccessible::Description), QStringLiteral("7"));
    QCOMPARE(QAccessible::queryAccessibleInterface(DisplayLabel(*m_window, 4))->text(QAccessible::Description),
             QStringLiteral("なし"));
}

QTEST_MAIN(TestMainWindowKeyboard)
#include "tst_mainwindow_keyboard.moc"
