// The font style dialog, driven as a user would: opened modally with FontStyleDialog::Edit, its
// controls clicked or worked from the keyboard, closed with its buttons, its close box or
// Escape; its layout at several font sizes; and the font family list and the style summary.

#include "Fixture.h"
#include "LayoutCheck.h"
#include "ModalDriver.h"
#include "ModelToString.h"
#include "ScriptedDialogs.h"
#include "ui/FontFamilies.h"
#include "ui/FontStyleDialog.h"
#include "ui/FontStyleSummary.h"
#include "ui/widgets/ColorSwatch.h"
#include "ui/widgets/PathLabel.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QRegularExpression>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Drives a modal dialog from inside its own event loop: a callback is queued,
// FontStyleDialog::Edit is called and blocks, the callback finds the controls by object name and
// works them, and the returned record is checked after Edit comes back. Methods ending in _data
// supply the rows for the test whose name they extend. Colour questions are answered from a
// ScriptedDialogs queue filled before the dialog opens, so answers are used up in the order of the
// clicks. The layout tests show a dialog without a modal loop and hand it to LayoutProblems. That
// checker and TabRound are themselves tried at the end on windows whose faults or focus stops are
// known.
Q_DECLARE_METATYPE(FontStyle)
Q_DECLARE_METATYPE(std::function<void(QWidget&)>)

// How QCOMPARE shows a record that differs.
char* toString(const FontStyle& style)
{
    // QCOMPARE takes over the returned text and releases it with delete[], so it has to be a
    // qstrdup copy. The byte array made by toUtf8 is gone at the end of this statement, and a
    // pointer into it would dangle.
    return qstrdup(QStringLiteral("{\"%1\", size %2, text %3 (%4), bold %5, back %6 (%7)}")
                       .arg(style.FontName)
                       .arg(style.Size)
                       .arg(style.TextColor.Html())
                       .arg(style.UseTextColor)
                       .arg(style.Bold)
                       .arg(style.BackColor.Html())
                       .arg(style.UseBackColor)
                       .toUtf8()
                       .constData());
}

namespace {

// The components are given as red, green, blue: the summary test writes {0xFF, 0x80, 0x00} as
// "#ff8000". Text and background colour get different constants in the tests that edit them, so
// that a mix-up of the two shows as a failure.
constexpr Rgb Red{0xFF, 0x00, 0x00};
constexpr Rgb Green{0x00, 0xFF, 0x00};
constexpr Rgb Blue{0x00, 0x00, 0xFF};
constexpr Rgb White{0xFF, 0xFF, 0xFF};

// The index picks the switch: 0 names a family, 1 turns the text colour on, 2 the background
// colour and 3 bold. The answer is null when the object name is not found, and the callers use it
// without a check, so renaming a control in the dialog crashes the tests rather than failing them.
QCheckBox* Check(QWidget& dialog, int index)
{
    return dialog.findChild<QCheckBox*>(u"CHK(%1)"_qs.arg(index));
}
// Index 0 is the family display and 1 the size display. The displays 2 and 3 are the colour
// swatches, which Swatch finds under the same naming scheme.
QLabel* DisplayLabel(QWidget& dialog, int index)
{
    return dialog.findChild<QLabel*>(u"DSP(%1)"_qs.arg(index));
}
// The index is that of the display, not of the colour: 2 is the text colour and 3 the background
// colour. For a colour button SBTN(i) the matching swatch is therefore i + 2 and the matching
// switch CHK(i + 1), so SBTN(1) goes with DSP(3) and CHK(2).
ColorSwatch* Swatch(QWidget& dialog, int index)
{
    return dialog.findChild<ColorSwatch*>(u"DSP(%1)"_qs.arg(index));
}
// Captions are numbered by row from the top, 0 to 4: family, size, text colour, background colour,
// bold. The layout test relies on this to use its row number as the index.
QLabel* Caption(QWidget& dialog, int index)
{
    return dialog.findChild<QLabel*>(u"LBL(%1)"_qs.arg(index));
}
// BTN(0) is "決定", which makes Edit return a record, and BTN(1) is "閉じる", which makes it return
// nothing. SBTN(0) and SBTN(1) ask for the text and the background colour.
QPushButton* Button(QWidget& dialog, const QString& name)
{
    return dialog.findChild<QPushButton*>(name);
}
QListWidget* FamilyList(QWidget& dialog)
{
    return dialog.findChild<QListWidget*>(u"LST"_qs);
}
QScrollBar* SizeBar(QWidget& dialog)
{
    return dialog.findChild<QScrollBar*>(u"HSCR"_qs);
}

// Clicks a check box on its indicator.
void ClickCheck(QCheckBox* box)
{
    // Without a position mouseClick aims at the centre of the widget. In a box stretched wider
    // than its caption that point can lie on blank space, which does not toggle it, so the click
    // goes 6 pixels from the left edge, at half height.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

// Clicks a check box when it is not in the state wanted.
// True when the box ends as asked (a helper's own QVERIFY would not stop the test calling it).
[[nodiscard]] bool SetCheck(QCheckBox* box, bool checked)
{
    // Clicking only on a difference lets a test start from a record with the switch on or off. The
    // state is read again after the click, so a box that did not react, for instance because it is
    // disabled, gives false.
    if (box->isChecked() != checked)
        ClickCheck(box);
    return box->isChecked() == checked;
}

// The click goes through the normal mouse events, so a disabled button ignores it.
// colourKeptWhileItsFlagIsOff counts on that, which calling click() or emitting a signal would not
// show as a user sees it.
void ClickButton(QPushButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

// Clicks the entry of the family list that holds text; false when there is none.
[[nodiscard]] bool ClickFamily(QListWidget* list, const QString& text)
{
    // The match is on the whole text, with case, so "Sans" does not pick "DejaVu Sans". With
    // several equal entries the first one would be clicked.
    const QList<QListWidgetItem*> items = list->findItems(text, Qt::MatchExactly);
    if (items.isEmpty())
        return false;
    // The item must be scrolled into view first: visualItemRect answers in viewport coordinates,
    // and a row further down would give a point outside the visible area. The click goes to the
    // viewport because that child, not the list itself, receives the mouse events of the items.
    list->scrollToItem(items.front());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(items.front()).center());
    // True says that the entry exists and was clicked, not that it was chosen; a disabled list
    // gives true as well. Callers that need the choice check the family display afterwards.
    return true;
}

// Clicks the right (raising) or the left (lowering) arrow of the size scroll bar.
void ClickSizeArrow(QScrollBar* bar, bool raise)
{
    // The points lie 4 pixels inside either end, at half height. This holds for a horizontal bar
    // whose style draws one arrow at each end; on a bar 100 wide the click falls at x 96 to raise
    // and x 4 to lower.
    const QPoint at = raise ? QPoint(bar->width() - 4, bar->height() / 2)
                            : QPoint(4, bar->height() / 2);
    QTest::mouseClick(bar, Qt::LeftButton, {}, at);
}

// Presses key on the control that has the focus, as the keyboard delivers it; false when no
// control has it.
[[nodiscard]] bool PressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    // There is no focus widget while no window of the application is active. Tests that use the
    // keyboard therefore wait for qWaitForWindowActive first, and the false answer turns a lost
    // focus into a failure instead of a null dereference.
    QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return false;
    QTest::keyClick(focus, key, modifiers);
    return true;
}

// Gives control the focus from the keyboard's side, as Tab would.
void FocusByTab(QWidget* control)
{
    // The reason is passed along because a widget may treat focus from Tab differently from focus
    // by a click or from code. The wait that follows covers a focus change that takes effect only
    // when the window is active. When it fails, it leaves just this helper, and the calling test
    // goes on with the failure already recorded.
    control->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), control);
}

// Counts from 0 in the order the dialog lists the families. Past the end, value() gives an empty
// string, which a record would take as "no family"; the tests use 0 to 2, hence the demand for
// three families in initTestCase.
QString NthFamily(int n)
{
    return FontFamilies().value(n);
}

// A control without an accessible interface gives an empty name, so the caller's search for the
// caption fails with a message instead of crashing.
QString AccessibleName(QWidget* control)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
    return face ? face->text(QAccessible::Name) : QString();
}

}  // namespace

// QTest finds the tests as private slots and runs them in the order declared here; a _data method
// has to be a slot too, or its rows are not found. initTestCase runs once before them, and cleanup
// after each test and each data row.
class TestFontDialog : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void neverEditedRecordOpensEmpty();
    void opensModallyOverItsOwner();
    void storedRecordIsShownAndKeptByAccept_data();
    void storedRecordIsShownAndKeptByAccept();
    void fontNameFromCheckAndList_data();
    void fontNameFromCheckAndList();
    void familyChosenFromTheKeyboard_data();
    void familyChosenFromTheKeyboard();
    void sizeFollowsScrollBar_data();
    void sizeFollowsScrollBar();
    void sizeBarAnswersItsKeys_data();
    void sizeBarAnswersItsKeys();
    void colourButtonsAskWithThisDialogAsOwner_data();
    void colourButtonsAskWithThisDialogAsOwner();
    void colourKeptWhileItsFlagIsOff();
    void closingDropsEdits_data();
    void closingDropsEdits();
    void acceptReturnsWholeEditedRecord_data();
    void acceptReturnsWholeEditedRecord();
    void activationKeepsEdits();
    void tabReachesEveryControlInReadingOrder_data();
    void tabReachesEveryControlInReadingOrder();
    void keysPressTheFocusedButton_data();
    void keysPressTheFocusedButton();
    void returnElsewherePressesNothing_data();
    void returnElsewherePressesNothing();
    void controlsHaveAccessibleNames_data();
    void controlsHaveAccessibleNames();
    void fontListHoldsEveryFamilyInOrder();
    void familyNamesAsThePageNamesThem_data();
    void familyNamesAsThePageNamesThem();
    void describeFontStyle_data();
    void describeFontStyle();
    void layoutAtFontSizes_data();
    void layoutAtFontSizes();
    void layoutCheckFindsFaults_data();
    void layoutCheckFindsFaults();
    void tabRoundShowsEveryStop();

private:
    // Opens the dialog on style with FontStyleDialog::Edit, runs drive on it once it is the
    // active modal widget and answers what Edit gave back. A dialog that drive leaves open (an
    // assertion failed in it) is closed with "閉じる", so that a failure never hangs the test.
    static std::optional<FontStyle> EditAndDrive(const FontStyle& style,
                                                 const std::function<void(FontStyleDialog&)>& drive,
                                                 QWidget* owner = nullptr);
};

void TestFontDialog::initTestCase()
{
    // NthFamily(2) is the highest entry asked for by number. A failure here makes QTest skip the
    // tests altogether, so that a machine with too few fonts gives one clear message and not a
    // series of puzzling ones.
    QVERIFY2(QFontDatabase::families().size() >= 3, "the tests choose among installed families");
}

void TestFontDialog::cleanup()
{
    // Windows may be deleted only when control is back in the event loop, so the check is retried
    // while events run. Hidden top-level widgets count too: a dialog that was closed but not
    // destroyed fails the test that left it, before it can disturb the next.
    QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty());
}

std::optional<FontStyle> TestFontDialog::EditAndDrive(const FontStyle& style,
                                                      const std::function<void(FontStyleDialog&)>& drive,
                                                      QWidget* owner)
{
    // The callback below holds these locals by reference. It runs while Edit is still blocking in
    // this function, so they are alive when it writes to them.
    bool found = false;
    // The driver must be queued before Edit is called, since Edit does not return until the dialog
    // is closed. Queued later, nothing would ever work or close the dialog.
    ModalDriver::OnNext<FontStyleDialog>([&](FontStyleDialog* dialog) {
        found = true;
        // A QVERIFY or QCOMPARE that fails in drive returns from drive alone. The test method
        // carries on after Edit and may report a second failure, about the missing result, that
        // only follows from the first.
        drive(*dialog);
    });
    const std::optional<FontStyle> result = FontStyleDialog::Edit(style, owner);
    // QVERIFY cannot stand here, because on failure it returns without a value and this function
    // has one to give. qFail records the failure and lets the result go back to the caller.
    if (!found)
        QTest::qFail("the font style dialog was not the active modal widget", __FILE__, __LINE__);
    return result;
}

void TestFontDialog::neverEditedRecordOpensEmpty()
{
    // An empty record stands for "nothing specified": no name, size 0, both colours Rgb{} and the
    // three flags off. Each of these has its own way of being shown, and EditedStyle must read the
    // same record back before any control is touched.
    const std::optional<FontStyle> result = EditAndDrive(FontStyle{}, [](FontStyleDialog& dialog) {
        QCOMPARE(dialog.windowTitle(), u"フォント指定"_qs);
        QVERIFY(!Check(dialog, 0)->isChecked());
        QCOMPARE(DisplayLabel(dialog, 0)->text(), FontStyleDialog::NoSelect);
        // The check before this one compares the display with the dialog's own constant and would
        // pass for any wording. This one pins the wording itself.
        QCOMPARE(FontStyleDialog::NoSelect, u"No Select"_qs);
        QVERIFY(!FamilyList(dialog)->isEnabled());
        QVERIFY(FamilyList(dialog)->selectedItems().isEmpty());
        QCOMPARE(SizeBar(dialog)->value(), 0);
        QCOMPARE(DisplayLabel(dialog, 1)->text(), u"指定なし"_qs);
        QCOMPARE(Swatch(dialog, 2)->Color(), Rgb{});
        QCOMPARE(Swatch(dialog, 3)->Color(), Rgb{});
        // The failing index is put in the message, as the loop covers all four switches with one
        // statement.
        for (int i = 0; i < 4; ++i)
            QVERIFY2(!Check(dialog, i)->isChecked(), qPrintable(QString::number(i)));
        QVERIFY(!Button(dialog, u"SBTN(0)"_qs)->isEnabled());
        QVERIFY(!Button(dialog, u"SBTN(1)"_qs)->isEnabled());
        QCOMPARE(dialog.EditedStyle(), FontStyle{});

        // A click on the disabled list chooses nothing.
        QListWidget* list = FamilyList(dialog);
        // The first item exists because at least three families are required. The click is aimed
        // at it directly and not through ClickFamily, as the point is to show that the disabled
        // list leaves the display alone.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(0)).center());
        QCOMPARE(DisplayLabel(dialog, 0)->text(), u"No Select"_qs);

        ClickButton(Button(dialog, u"BTN(1)"_qs));
    });
    // Closing with BTN(1) gives no value even for a record that was never touched, so a caller can
    // tell "dropped" from "accepted without a change", which gives an equal record.
    QVERIFY(!result.has_value());
    QCOMPARE(DescribeFontStyle(FontStyle{}), QString());
}

// Edit shows the dialog modally, owned by the window it is handed.
void TestFontDialog::opensModallyOverItsOwner()
{
    // The owner lives on the stack and is destroyed when the test returns, before cleanup looks
    // for leftover windows. It is shown and exposed first, so that the dialog opens over a real
    // window.
    QWidget owner;
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    const std::optional<FontStyle> result = EditAndDrive(
        FontStyle{},
        [&](FontStyleDialog& dialog) {
            QCOMPARE(dialog.parentWidget(), &owner);
            QVERIFY(dialog.isModal());
            QCOMPARE(dialog.windowType(), Qt::Tool);
            ClickButton(Button(dialog, u"BTN(0)"_qs));
        },
        &owner);
    QVERIFY(result.has_value());
    QCOMPARE(*result, FontStyle{});
    // The dialog is gone with Edit's return; the owner stays the only window.
    QCOMPARE(owner.findChildren<FontStyleDialog*>().size(), 0);
}

void TestFontDialog::storedRecordIsShownAndKeptByAccept_data()
{
    QTest::addColumn<FontStyle>("stored");
    QTest::addColumn<FontStyle>("returned");

    // The fields are given in the order name, size, text colour, its flag, bold, background
    // colour, its flag. Bold stands between the two colours, which is easy to get wrong: here the
    // text colour is on, bold is on and the background colour is off.
    const FontStyle installed{NthFamily(2), 4, Green, true, true, Blue, false};
    QTest::newRow("installed family, text colour on, bold") << installed << installed;
    const FontStyle absent{u"Not An Installed Family"_qs, 7, Red, false, false, Rgb{0x80, 0x80, 0x80}, true};
    QTest::newRow("family not installed, background colour on") << absent << absent;
    // The three components differ from each other, so that a text colour whose red and blue were
    // swapped on the way through the dialog would not compare equal.
    const FontStyle unnamed{QString(), 1, Rgb{0x03, 0x02, 0x01}, true, true, White, true};
    QTest::newRow("no family, every flag on") << unnamed << unnamed;
}

// Whatever a record holds is shown as it is, and "決定" without an edit gives it back.
void TestFontDialog::storedRecordIsShownAndKeptByAccept()
{
    QFETCH(FontStyle, stored);
    QFETCH(FontStyle, returned);

    const std::optional<FontStyle> result = EditAndDrive(stored, [&](FontStyleDialog& dialog) {
        // The record has no flag for the family; an empty name is what says that none is
        // specified. The first check box is thus derived from the name on opening, and the same
        // rule runs backwards on accepting.
        const bool named = !stored.FontName.isEmpty();
        QCOMPARE(Check(dialog, 0)->isChecked(), named);
        QCOMPARE(DisplayLabel(dialog, 0)->text(), named ? stored.FontName : u"No Select"_qs);
        QCOMPARE(FamilyList(dialog)->isEnabled(), named);
        // A stored family is shown in the display but not marked in the list, even when it is
        // installed, as NthFamily(2) in the first row is.
        QVERIFY(FamilyList(dialog)->selectedItems().isEmpty());
        QCOMPARE(SizeBar(dialog)->value(), int(stored.Size));
        // The plain number is right for these rows because their sizes are 4, 7 and 1. A size of 0
        // would be shown as "指定なし" instead.
        QCOMPARE(DisplayLabel(dialog, 1)->text(), QString::number(stored.Size));
        QCOMPARE(Swatch(dialog, 2)->Color(), stored.TextColor);
        QCOMPARE(Swatch(dialog, 3)->Color(), stored.BackColor);
        QCOMPARE(Check(dialog, 1)->isChecked(), stored.UseTextColor);
        QCOMPARE(Check(dialog, 2)->isChecked(), stored.UseBackColor);
        QCOMPARE(Check(dialog, 3)->isChecked(), stored.Bold);
        QCOMPARE(Button(dialog, u"SBTN(0)"_qs)->isEnabled(), stored.UseTextColor);
        QCOMPARE(Button(dialog, u"SBTN(1)"_qs)->isEnabled(), stored.UseBackColor);
        ClickButton(Button(dialog, u"BTN(0)"_qs));
    });
    QVERIFY(result.has_value());
    QCOMPARE(*result, returned);
}

void TestFontDialog::fontNameFromCheckAndList_data()
{
    QTest::addColumn<QString>("storedName");
    QTest::addColumn<bool>("clickCheck");   // click CHK(0) once before choosing
    QTest::addColumn<int>("familyRow");     // family clicked in the list, -1 for none
    QTest::addColumn<bool>("uncheckAfter"); // click CHK(0) again after choosing
    QTest::addColumn<QString>("expectedDisplay");
    QTest::addColumn<QString>("expectedName");

    const QString first = NthFamily(0);
    const QString second = NthFamily(1);
    QTest::newRow("checked, no family chosen") << QString() << true << -1 << false
                                                << u"No Select"_qs << QString();
    QTest::newRow("checked, family chosen") << QString() << true << 1 << false << second
                                             << second;
    // Unchecking empties the returned name but leaves the display as it was: the family clicked at
    // row 1 stays visible while the record comes back with no name. Display and record therefore
    // need separate columns.
    QTest::newRow("family chosen, then unchecked") << QString() << true << 1 << true << second
                                                    << QString();
    QTest::newRow("stored family replaced") << first << false << 1 << false << second << second;
    // The box starts out checked because the record has a name, so the single click turns it off.
    // The display still shows the stored family and the returned name is empty.
    QTest::newRow("stored family unchecked") << first << true << -1 << false << first
                                              << QString();
}

void TestFontDialog::fontNameFromCheckAndList()
{
    QFETCH(QString, storedName);
    QFETCH(bool, clickCheck);
    QFETCH(int, familyRow);
    QFETCH(bool, uncheckAfter);
    QFETCH(QString, expectedDisplay);
    QFETCH(QString, expectedName);

    FontStyle stored;
    stored.FontName = storedName;
    const std::optional<FontStyle> result = EditAndDrive(stored, [&](FontStyleDialog& dialog) {
        if (clickCheck)
            ClickCheck(Check(dialog, 0));
        QListWidget* list = FamilyList(dialog);
        if (familyRow >= 0) {
            // A click in the list counts only while the box is checked, either by the click above
            // or by the stored name. Testing it first tells a wrong enabled state apart from a
            // click that missed.
            QVERIFY(list->isEnabled());
            QVERIFY(ClickFamily(list, list->item(familyRow)->text()));
            QTRY_COMPARE(DisplayLabel(dialog, 0)->text(), list->item(familyRow)->text());
        }
        if (uncheckAfter) {
            // The list is disabled by the unchecking itself, so this is compared at once, without
            // waiting for events.
            ClickCheck(Check(dialog, 0));
            QVERIFY(!list->isEnabled());
        }
        QCOMPARE(DisplayLabel(dialog, 0)->text(), expectedDisplay);
        ClickButton(Button(dialog, u"BTN(0)"_qs));
    });
    QVERIFY(result.has_value());
    QCOMPARE(result->FontName, expectedName);
}

void TestFontDialog::familyChosenFromTheKeyboard_data()
{
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<int>("expectedRow");  // from the end when negative

    QTest::newRow("End chooses the last family") << QList<int>{Qt::Key_End} << -1;
    QTest::newRow("End, then Up, the one before it") << QList<int>{Qt::Key_End, Qt::Key_Up} << -2;
    // End comes first so that Home has to move away from another row. Pressed alone, it could not
    // be told whether the key or an initial current row led to the first family.
    QTest::newRow("Home chooses the first family") << QList<int>{Qt::Key_End, Qt::Key_Home} << 0;
}

// A keyboard user reaches the list by Tab, which chooses nothing, and chooses with the keys.
void TestFontDialog::familyChosenFromTheKeyboard()
{
    QFETCH(QList<int>, keys);
    QFETCH(int, expectedRow);

    const QStringList families = FontFamilies();
    // Negative rows count back from the end, as the number of families depends on the machine:
    // with 40 families, -1 gives index 39 and -2 gives 38.
    const QString expected = families.at(expectedRow < 0 ? families.size() + expectedRow : expectedRow);
    FontStyle stored;
    stored.FontName = u"Stored"_qs;
    const std::optional<FontStyle> result = EditAndDrive(stored, [&](FontStyleDialog& dialog) {
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QListWidget* list = FamilyList(dialog);
        // The focus starts on the switch just before the list, and the list is then reached by a
        // real Tab key. That way the list's own reaction to Tab is tested and not just the effect
        // of setFocus.
        FocusByTab(Check(dialog, 0));
        QVERIFY(PressKey(Qt::Key_Tab));
        QCOMPARE(QApplication::focusWidget(), list);
        QVERIFY(list->selectedItems().isEmpty());
        // The stored name must still be displayed when the list has the focus. If gaining the
        // focus already picked the current row, tabbing through the dialog would silently replace
        // the family.
        QCOMPARE(DisplayLabel(dialog, 0)->text(), u"Stored"_qs);
        for (int key : keys)
            QVERIFY(PressKey(Qt::Key(key)));
        QCOMPARE(DisplayLabel(dialog, 0)->text(), expected);
        ClickButton(Button(dialog, u"BTN(0)"_qs));
    });
    QVERIFY(result.has_value());
    QCOMPARE(result->FontName, expected);
}

void TestFontDialog::sizeFollowsScrollBar_data()
{
    QTest::addColumn<int>("storedSize");
    QTest::addColumn<int>("raise");   // clicks on the right arrow
    QTest::addColumn<int>("lower");   // then clicks on the left arrow
    QTest::addColumn<QString>("expectedDisplay");

    QTest::newRow("untouched none") << 0 << 0 << 0 << u"指定なし"_qs;
    QTest::newRow("raised to 3") << 0 << 3 << 0 << u"3"_qs;
    QTest::newRow("raised past the end stays 7") << 0 << 9 << 0 << u"7"_qs;
    QTest::newRow("stored 2 lowered back to none") << 2 << 0 << 2 << u"指定なし"_qs;
    QTest::newRow("lowered past none stays none") << 1 << 0 << 3 << u"指定なし"_qs;
    QTest::newRow("stored 5 lowered once") << 5 << 0 << 1 << u"4"_qs;
}

void TestFontDialog::sizeFollowsScrollBar()
{
    QFETCH(int, storedSize);
    QFETCH(int, raise);
    QFETCH(int, lower);
    QFETCH(QString, expectedDisplay);

    // The two clamps follow the order of the clicks, because raising stops at 7 before lowering
    // begins. Stored 1 lowered three times gives 1 - 3 = -2, held at 0. A single clamp at the end
    // would go wrong for a row such as 9 up and 1 down: it gives 7, while the bar would stand at
    // 6.
    const int expected = qBound(0, qBound(0, storedSize + raise, 7) - lower, 7);
    FontStyle stored;
    stored.Size = qint16(storedSize);
    const std::optional<FontStyle> result = EditAndDrive(stored, [&](FontStyleDialog& dialog) {
        QScrollBar* bar = SizeBar(dialog);
        QCOMPARE(bar->minimum(), 0);
        QCOMPARE(bar->maximum(), 7);
        for (int i = 0; i < raise; ++i)
            ClickSizeArrow(bar, true);
        for (int i = 0; i < lower; ++i)
            ClickSizeArrow(bar, false);
        // The clicks on the arrows may take effect with a little delay, so the value is waited
        // for. The display is compared straight after, as it has to change together with the bar.
        QTRY_COMPARE(bar->value(), expected);
        QCOMPARE(DisplayLabel(dialog, 1)->text(), expectedDisplay);
        ClickButton(Button(dialog, u"BTN(0)"_qs));
    });
    QVERIFY(result.has_value());
    QCOMPARE(int(result->Size), expected);
}

void TestFontDialog::sizeBarAnswersItsKeys_data()
{
    QTest::addColumn<int>("storedSize");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("expected");

    QTest::newRow("Right raises by one") << 3 << int(Qt::Key_Right) << 4;
    // Up and Page Up are the keys to watch. A plain QScrollBar has inverted controls, so Up would
    // lower its value as if scrolling back; here Up has to act like Right.
    QTest::newRow("Up raises by one") << 3 << int(Qt::Key_Up) << 4;
    QTest::newRow("Left lowers by one") << 3 << int(Qt::Key_Left) << 2;
    QTest::newRow("Down lowers by one") << 3 << int(Qt::Key_Down) << 2;
    QTest::newRow("Right at 7 stays 7") << 7 << int(Qt::Key_Right) << 7;
    QTest::newRow("Left at none stays none") << 0 << int(Qt::Key_Left) << 0;
    // The step is larger than the whole range, so one press always ends at a limit: 2 + 10 = 12 is
    // held at 7, and in the next row 5 - 10 = -5 is held at 0.
    QTest::newRow("Page Up steps ten, stopping at 7") << 2 << int(Qt::Key_PageUp) << 7;
    QTest::newRow("Page Down steps ten, stopping at none") << 5 << int(Qt::Key_PageDown) << 0;
    QTest::newRow("Home goes to none") << 5 << int(Qt::Key_Home) << 0;
    QTest::newRow("End goes to 7") << 2 << int(Qt::Key_End) << 7;
}

// The size bar, reached from the keyboard, works with the keys of a spin button; the display
// and the record follow.
void TestFontDialog::sizeBarAnswersItsKeys()
{
    QFETCH(int, storedSize);
    QFETCH(int, key);
    QFETCH(int, expected);

    FontStyle stored;
    stored.Size = qint16(storedSize);
    const std::optional<FontStyle> result = EditAndDrive(stored, [&](FontStyleDialog& dialog) {
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        FocusByTab(SizeBar(dialog));
        // keyClick delivers the key before it returns, so the value and the display can be
        // compared at once.
        QVERIFY(PressKey(Qt::Key(key)));
        QCOMPARE(SizeBar(dialog)->value(), expected);
        QCOMPARE(DisplayLabel(dialog, 1)->text(),
                 expected == 0 ? u"指定なし"_qs : QString::number(expected));
        ClickButton(Button(dialog, u"BTN(0)"_qs));
    });
    QVERIFY(result.has_value());
    QCOMPARE(int(result->Size), expected);
}

void TestFontDialog::colourButtonsAskWithThisDialogAsOwner_data()
{
    QTest::addColumn<int>("index");
    QTest::newRow("text colour") << 0;
    QTest::newRow("background colour") << 1;
}

void TestFontDialog::colourButtonsAskWithThisDialogAsOwner()
{
    QFETCH(int, index);
    ScriptedDialogs dialogs;
    const Rgb chosen{0x56, 0x34, 0x12};
    // The answers are handed out in this order: the first click on the colour button gets the
    // colour, the second the cancel. Another click in the test would need another answer here.
    dialogs.QueueColor(chosen);
    dialogs.QueueColorCancel();

    FontStyle stored;
    stored.TextColor = Green;
    stored.BackColor = Blue;
    // This is the stored colour that the button under test must leave alone.
    const Rgb other = index == 0 ? Blue : Green;
    const std::optional<FontStyle> result = EditAndDrive(stored, [&](FontStyleDialog& dialog) {
        QCheckBox* flag = Check(dialog, index + 1);
        QPushButton* pick = Button(dialog, u"SBTN(%1)"_qs.arg(index));
        ColorSwatch* swatch = Swatch(dialog, index + 2);
        // The swatch of the other colour: for index 0 it is DSP(3), for index 1 DSP(2).
        ColorSwatch* otherSwatch = Swatch(dialog, 3 - index);
        // Both flags are off in the stored record, so this click turns the one on, which is what
        // enables the button. The returned record is then expected to have that flag set and the
        // other still off.
        ClickCheck(flag);
        QVERIFY(pick->isEnabled());

        ClickButton(pick);
        QTRY_COMPARE(swatch->Color(), chosen);
        QCOMPARE(otherSwatch->Color(), other);

        // A cancel changes nothing.
        ClickButton(pick);
        QCOMPARE(dialogs.ColorRequests().size(), 2);
        QCOMPARE(swatch->Color(), chosen);
        QCOMPARE(otherSwatch->Color(), other);
        // Owned by this dialog, each starting on the colour the swatch showed: the stored one,
        // then the one chosen.
        const Rgb shown[] = {index == 0 ? Green : Blue, chosen};
        for (int i = 0; i < 2; ++i) {
            const ScriptedDialogs::ColorCall& call = dialogs.ColorRequests().at(i);
            // QCOMPARE wants the same type on both sides, hence the cast of the dialog's address
            // to QWidget*. Were the owner some other window, the colour question could open behind
            // this modal dialog or leave it usable.
            QCOMPARE(call.owner, static_cast<QWidget*>(&dialog));
            QCOMPARE(call.question.startColor, shown[i]);
        }
        ClickButton(Button(dialog, u"BTN(0)"_qs));
    });
    // Counted once more after Edit has returned, which shows that pressing "決定" asked for no
    // further colour.
    QCOMPARE(dialogs.ColorRequests().size(), 2);
    FontStyle expected{};
    if (index == 0) {
        expected.TextColor = chosen;
        expected.UseTextColor = true;
        expected.BackColor = Blue;
    } else {
        expected.TextColor = Green;
        expected.BackColor = chosen;
        expected.UseBackColor = true;
    }
    QVERIFY(result.has_value());
    QCOMPARE(*result, expected);
}

void TestFontDialog::colourKeptWhileItsFlagIsOff()
{
    ScriptedDialogs dialogs;
    dialogs.QueueColor(Red);
    dialogs.QueueColor(Green);

    const std::optional<FontStyle> result = EditAndDrive(FontStyle{}, [&](FontStyleDialog& dialog) {
        // For each colour the switch goes on, a colour is picked and the switch goes off again.
        // The queue gives Red to the text colour and Green to the background colour, as index 0
        // comes first.
        for (int index = 0; index <= 1; ++index) {
            ClickCheck(Check(dialog, index + 1));
            ClickButton(Button(dialog, u"SBTN(%1)"_qs.arg(index)));
            ClickCheck(Check(dialog, index + 1));
            QVERIFY(!Button(dialog, u"SBTN(%1)"_qs.arg(index))->isEnabled());
        }
        // Unchecking keeps the swatches, and a disabled button asks nothing.
        QCOMPARE(Swatch(dialog, 2)->Color(), Red);
        QCOMPARE(Swatch(dialog, 3)->Color(), Green);
        // Both queued answers are used up by now. The request count staying at 2 shows that the
        // click on the disabled button did not reach the colour dialog.
        ClickButton(Button(dialog, u"SBTN(0)"_qs));
        QCOMPARE(dialogs.ColorRequests().size(), 2);
        ClickButton(Button(dialog, u"BTN(0)"_qs));
    });
    QVERIFY(result.has_value());
    // The record comes back with both colours although their flags are off, so switching a flag on
    // again later finds the earlier colour. The extra parentheses keep the commas of the braces
    // from being read as separate macro arguments.
    QCOMPARE(*result, (FontStyle{QString(), 0, Red, false, false, Green, false}));
    QCOMPARE(DescribeFontStyle(*result), QString());
}

void TestFontDialog::closingDropsEdits_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("閉じる button") << u"button"_qs;
    QTest::newRow("close box") << u"close box"_qs;
    QTest::newRow("Escape key") << u"escape"_qs;
}

// Closing without "決定" gives nothing back, whatever was edited, and leaves the caller's
// record as it was.
void TestFontDialog::closingDropsEdits()
{
    QFETCH(QString, how);
    ScriptedDialogs dialogs;
    dialogs.QueueColor(Red);

    const FontStyle stored{NthFamily(0), 2, Green, false, false, Blue, true};
    const FontStyle before = stored;

    const std::optional<FontStyle> result = EditAndDrive(stored, [&](FontStyleDialog& dialog) {
        // The edits touch every field except the background colour's value. From {family 0, 2,
        // Green, off, not bold, Blue, on} the clicks lead to {family 1, 3, Red, on, bold, Blue,
        // off}: the size goes up by one, and the click on CHK(2) turns off a flag that was on.
        // CHK(1) has to be clicked before SBTN(0), which is disabled until then.
        QVERIFY(ClickFamily(FamilyList(dialog), NthFamily(1)));
        ClickSizeArrow(SizeBar(dialog), true);
        ClickCheck(Check(dialog, 1));
        ClickButton(Button(dialog, u"SBTN(0)"_qs));
        ClickCheck(Check(dialog, 2));
        ClickCheck(Check(dialog, 3));
        QTRY_COMPARE(DisplayLabel(dialog, 0)->text(), NthFamily(1));
        QCOMPARE(Swatch(dialog, 2)->Color(), Red);
        // The edits are there to be dropped.
        QCOMPARE(dialog.EditedStyle(), (FontStyle{NthFamily(1), 3, Red, true, true, Blue, false}));

        if (how == u"button")
            ClickButton(Button(dialog, u"BTN(1)"_qs));
        else if (how == u"close box")
            dialog.close();
        else
            QTest::keyClick(&dialog, Qt::Key_Escape);
        // The dialog must be gone by its own doing. Without this check the driver's closing of a
        // dialog left open would hide a close box or an Escape key that does nothing.
        QTRY_VERIFY(!dialog.isVisible());
    });
    QVERIFY(!result.has_value());
    // Edit takes the record as input and answers with a new one, so the comparison guards against
    // a dialog that works on the caller's record directly.
    QCOMPARE(stored, before);
}

void TestFontDialog::acceptReturnsWholeEditedRecord_data()
{
    QTest::addColumn<FontStyle>("stored");
    QTest::newRow("never-edited record") << FontStyle{};
    QTest::newRow("record with other values") << FontStyle{u"Other"_qs, 6, Blue, false, false, Green, false};
    QTest::newRow("record with every switch on")
        << FontStyle{u"Other"_qs, 1, Blue, true, true, Green, true};
}

// Every field of the record comes from the controls when "決定" is pressed.
void TestFontDialog::acceptReturnsWholeEditedRecord()
{
    QFETCH(FontStyle, stored);
    ScriptedDialogs dialogs;
    dialogs.QueueColor(Red);
    // White goes to the background because SBTN(1) is the second colour button clicked below.
    // Swapping those clicks would swap the two colours in the result.
    dialogs.QueueColor(White);

    const QString family = NthFamily(2);
    const std::optional<FontStyle> result = EditAndDrive(stored, [&](FontStyleDialog& dialog) {
        // The rows start with the switches on as well as off, so they are set to a state and not
        // just clicked; a plain click would turn them off in the row that has them on.
        QVERIFY(SetCheck(Check(dialog, 0), true));
        QVERIFY(ClickFamily(FamilyList(dialog), family));
        // The bar is first brought to 0 with as many clicks as the stored size and then raised
        // three times, so each row ends at 3: stored 6 goes 6 down to 0, then up to 3, and stored
        // 0 skips the first loop.
        for (int i = 0; i < stored.Size; ++i)
            ClickSizeArrow(SizeBar(dialog), false);
        for (int i = 0; i < 3; ++i)
            ClickSizeArrow(SizeBar(dialog), true);
        QVERIFY(SetCheck(Check(dialog, 1), true));
        ClickButton(Button(dialog, u"SBTN(0)"_qs));
        QVERIFY(SetCheck(Check(dialog, 2), true));
        ClickButton(Button(dialog, u"SBTN(1)"_qs));
        QVERIFY(SetCheck(Check(dialog, 3), true));
        QTRY_COMPARE(DisplayLabel(dialog, 1)->text(), u"3"_qs);
        ClickButton(Button(dialog, u"BTN(0)"_qs));
    });
    const FontStyle expected{family, 3, Red, true, true, White, true};
    QVERIFY(result.has_value());
    QCOMPARE(*result, expected);
    QCOMPARE(DescribeFontStyle(*result),
             family + u" Size:3 Color:\"#ff0000\" BGColor:\"#ffffff\" BOLD"_qs);
}

// The record is read in once per opening: the dialog becoming active again keeps the edits.
void TestFontDialog::activationKeepsEdits()
{
    const std::optional<FontStyle> result = EditAndDrive(FontStyle{}, [&](FontStyleDialog& dialog) {
        ClickCheck(Check(dialog, 3));
        ClickSizeArrow(SizeBar(dialog), true);
        // The two events are sent straight to the dialog, so its handlers run whether or not the
        // window system really changes the active window. sendEvent works at once and does not
        // take ownership, which is why the events can live on the stack.
        QEvent deactivate(QEvent::WindowDeactivate);
        QCoreApplication::sendEvent(&dialog, &deactivate);
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(&dialog, &activate);
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QVERIFY(Check(dialog, 3)->isChecked());
        // A dialog that read its record again on activation would be back at size 0 with bold off,
        // since it was opened on an empty record.
        QCOMPARE(SizeBar(dialog)->value(), 1);
        ClickButton(Button(dialog, u"BTN(0)"_qs));
    });
    QVERIFY(result.has_value());
    QVERIFY(result->Bold);
    QCOMPARE(result->Size, qint16(1));
}

void TestFontDialog::tabReachesEveryControlInReadingOrder_data()
{
    QTest::addColumn<FontStyle>("stored");
    // The object names in the order the focus reaches them. The starting control is not at the
    // front but at the end, where the round comes back to it.
    QTest::addColumn<QStringList>("round");

    // From CHK(0), once round.
    QTest::newRow("every switch on: the list and both colour buttons are enabled")
        << FontStyle{u"Any"_qs, 0, Rgb{}, true, false, Rgb{}, true}
        << QStringList{u"LST"_qs, u"HSCR"_qs, u"CHK(1)"_qs, u"SBTN(0)"_qs, u"CHK(2)"_qs,
                       u"SBTN(1)"_qs, u"CHK(3)"_qs, u"BTN(0)"_qs, u"BTN(1)"_qs, u"CHK(0)"_qs};
    QTest::newRow("every switch off: disabled controls are passed over")
        << FontStyle{}
        << QStringList{u"HSCR"_qs, u"CHK(1)"_qs, u"CHK(2)"_qs, u"CHK(3)"_qs, u"BTN(0)"_qs,
                       u"BTN(1)"_qs, u"CHK(0)"_qs};
}

void TestFontDialog::tabReachesEveryControlInReadingOrder()
{
    QFETCH(FontStyle, stored);
    QFETCH(QStringList, round);

    // The result of Edit is of no interest here, and the callback leaves the dialog open; it is
    // closed for the test when the callback returns.
    EditAndDrive(stored, [&](FontStyleDialog& dialog) {
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        FocusByTab(Check(dialog, 0));
        QCOMPARE(TabRound(dialog), round);
        // Shift+Tab goes the same way back.
        FocusByTab(Check(dialog, 0));
        QStringList back;
        for (qsizetype i = 0; i < round.size(); ++i) {
            // Shift+Tab arrives in Qt as the key Backtab with the Shift modifier, so both have to
            // be sent.
            QVERIFY(PressKey(Qt::Key_Backtab, Qt::ShiftModifier));
            back.append(QApplication::focusWidget()->objectName());
        }
        // The expected way back is the round reversed, with the start moved to the end again.
        // crbegin() is CHK(0), which the + 1 leaves out; with every switch off this gives BTN(1),
        // BTN(0), CHK(3), CHK(2), CHK(1), HSCR, and the appended CHK(0).
        QStringList reversed(round.crbegin() + 1, round.crend());
        reversed.append(u"CHK(0)"_qs);
        QCOMPARE(back, reversed);
    });
}

void TestFontDialog::keysPressTheFocusedButton_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("outcome");  // "accepted", "rejected" or "colour"

    QTest::newRow("決定 by Space") << u"BTN(0)"_qs << int(Qt::Key_Space) << u"accepted"_qs;
    QTest::newRow("決定 by Return") << u"BTN(0)"_qs << int(Qt::Key_Return) << u"accepted"_qs;
    QTest::newRow("決定 by Enter") << u"BTN(0)"_qs << int(Qt::Key_Enter) << u"accepted"_qs;
    QTest::newRow("閉じる by Space") << u"BTN(1)"_qs << int(Qt::Key_Space) << u"rejected"_qs;
    QTest::newRow("閉じる by Return") << u"BTN(1)"_qs << int(Qt::Key_Return) << u"rejected"_qs;
    QTest::newRow("text colour ... by Space") << u"SBTN(0)"_qs << int(Qt::Key_Space) << u"colour"_qs;
    QTest::newRow("background colour ... by Return")
        << u"SBTN(1)"_qs << int(Qt::Key_Return) << u"colour"_qs;
}

// Space and Return press the button that has the focus, and only that one.
void TestFontDialog::keysPressTheFocusedButton()
{
    QFETCH(QString, button);
    QFETCH(int, key);
    QFETCH(QString, outcome);
    ScriptedDialogs dialogs;
    dialogs.QueueColor(Red);

    // Both colour switches on, so that both "..." buttons take the focus.
    const FontStyle stored{QString(), 0, Green, true, false, Blue, true};
    const std::optional<FontStyle> result = EditAndDrive(stored, [&](FontStyleDialog& dialog) {
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        // Bold is off in the stored record. Turning it on makes the accepted record differ from
        // the stored one, so a key that closed the dialog without taking over the edits would be
        // noticed.
        ClickCheck(Check(dialog, 3));  // an edit that only "決定" gives back
        FocusByTab(Button(dialog, button));
        QVERIFY(PressKey(Qt::Key(key)));
        // A colour button leaves the dialog open, so this branch has to end it with "決定". In the
        // other rows the key itself must close it, and the wait below fails if it does not.
        if (outcome == u"colour") {
            QTRY_COMPARE(dialogs.ColorRequests().size(), 1);
            QCOMPARE(Swatch(dialog, button == u"SBTN(0)" ? 2 : 3)->Color(), Red);
            QVERIFY(dialog.isVisible());
            ClickButton(Button(dialog, u"BTN(0)"_qs));
        }
        QTRY_VERIFY(!dialog.isVisible());
    });
    if (outcome == u"rejected") {
        QVERIFY(!result.has_value());
        return;
    }
    QVERIFY(result.has_value());
    FontStyle expected = stored;
    expected.Bold = true;
    if (button == u"SBTN(0)")
        expected.TextColor = Red;
    else if (button == u"SBTN(1)")
        expected.BackColor = Red;
    QCOMPARE(*result, expected);
    // Counts the questions as well as the outcome: a key on "決定" must not also have pressed a
    // colour button.
    QCOMPARE(dialogs.ColorRequests().size(), outcome == u"colour" ? 1 : 0);
}

void TestFontDialog::returnElsewherePressesNothing_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("key");

    QTest::newRow("Return in the family list") << u"LST"_qs << int(Qt::Key_Return);
    QTest::newRow("Enter in the family list") << u"LST"_qs << int(Qt::Key_Enter);
    QTest::newRow("Return on the size bar") << u"HSCR"_qs << int(Qt::Key_Return);
    QTest::newRow("Return on the bold switch") << u"CHK(3)"_qs << int(Qt::Key_Return);
}

// No button is a default button: Return pressed on another control neither stores the record
// nor closes the dialog.
void TestFontDialog::returnElsewherePressesNothing()
{
    QFETCH(QString, control);
    QFETCH(int, key);

    FontStyle stored;
    stored.FontName = NthFamily(0);
    const std::optional<FontStyle> result = EditAndDrive(stored, [&](FontStyleDialog& dialog) {
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QVERIFY(ClickFamily(FamilyList(dialog), NthFamily(1)));
        QTRY_COMPARE(DisplayLabel(dialog, 0)->text(), NthFamily(1));

        QList<QPushButton*> buttons = dialog.findChildren<QPushButton*>();
        // The two colour buttons and the two at the bottom make four. Without this check an empty
        // search result would let the loop below pass without looking at anything.
        QVERIFY(buttons.size() >= 4);
        // A QSignalSpy is a QObject and can be neither copied nor moved, so the vector holds
        // pointers. The spies keep the order of buttons, and index i means the same button in
        // both.
        std::vector<std::unique_ptr<QSignalSpy>> pressed;
        for (QPushButton* button : buttons)
            pressed.push_back(std::make_unique<QSignalSpy>(button, &QPushButton::pressed));
        QSignalSpy finished(&dialog, &QDialog::finished);

        // The lookup is by QWidget because the rows name a list, a scroll bar and a check box.
        FocusByTab(dialog.findChild<QWidget*>(control));
        QVERIFY(PressKey(Qt::Key(key)));
        // A pressed button (even one clicked after a delay, as a key click animates it) shows
        // as pressed at once.
        for (qsizetype i = 0; i < buttons.size(); ++i) {
            QVERIFY2(pressed[size_t(i)]->isEmpty(), qPrintable(buttons[i]->objectName()));
            QVERIFY2(!buttons[i]->isDown(), qPrintable(buttons[i]->objectName()));
        }
        QVERIFY(finished.isEmpty());
        QVERIFY(dialog.isVisible());
        QCOMPARE(DisplayLabel(dialog, 0)->text(), NthFamily(1));
        // The dialog is closed with "閉じる" so that Edit must answer with nothing. A record coming
        // back would mean that the key had already accepted the dialog.
        ClickButton(Button(dialog, u"BTN(1)"_qs));
    });
    QVERIFY(!result.has_value());
}

void TestFontDialog::controlsHaveAccessibleNames_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("caption");  // the LBL of the control's row

    QTest::newRow("family display") << u"DSP(0)"_qs << 0;
    QTest::newRow("family list") << u"LST"_qs << 0;
    QTest::newRow("size display") << u"DSP(1)"_qs << 1;
    QTest::newRow("size bar") << u"HSCR"_qs << 1;
    QTest::newRow("text colour swatch") << u"DSP(2)"_qs << 2;
    QTest::newRow("text colour button") << u"SBTN(0)"_qs << 2;
    QTest::newRow("background colour swatch") << u"DSP(3)"_qs << 3;
    QTest::newRow("background colour button") << u"SBTN(1)"_qs << 3;
}

// A screen reader names each display, bar and colour button after the caption of its row, not
// after what it happens to show.
void TestFontDialog::controlsHaveAccessibleNames()
{
    QFETCH(QString, control);
    QFETCH(int, caption);

    // The values are the ones compared below: Red is read back as "#ff0000", Blue as "#0000ff" and
    // the size as 3. A family is stored so that its name stands in the display and cannot be
    // confused with the caption.
    const FontStyle stored{NthFamily(0), 3, Red, true, false, Blue, true};
    EditAndDrive(stored, [&](FontStyleDialog& dialog) {
        QWidget* widget = dialog.findChild<QWidget*>(control);
        QVERIFY(widget);
        const QString name = AccessibleName(widget);
        // The caption has to be contained in the name, not equal to it, so a control may add words
        // of its own to tell it from another control in the same row.
        QVERIFY2(name.contains(Caption(dialog, caption)->text()), qPrintable(name));
        if (auto* swatch = qobject_cast<ColorSwatch*>(widget)) {
            // The swatch tells its colour as the page writes it.
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(swatch);
            QCOMPARE(face->text(QAccessible::Description),
                     swatch == Swatch(dialog, 2) ? u"#ff0000"_qs : u"#0000ff"_qs);
        }
        // The bar must also report its number through the value interface, or a screen reader
        // could name it but not say where it stands.
        if (auto* bar = qobject_cast<QScrollBar*>(widget)) {
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(bar);
            QVERIFY(face->valueInterface());
            QCOMPARE(face->valueInterface()->currentValue().toInt(), 3);
        }
    });
}

void TestFontDialog::fontListHoldsEveryFamilyInOrder()
{
    // Every family of the platform, once each and as a page names it, in the platform's order.
    const QStringList families = FontFamilies();
    QCOMPARE(families, FamilyNamesOf(QFontDatabase::families()));
    QVERIFY(families.size() >= 3);
    for (const QString& family : families) {
        QVERIFY2(!family.contains(u" ["_qs), qPrintable(family));
        QCOMPARE(families.count(family), 1);
        const QStringList reported = QFontDatabase::families();
        // A listed family must stem from a reported one, either unchanged or as "name
        // [something]". For "C059" the pattern matches "C059 [urw]". The name is escaped because a
        // family may contain characters such as "+" or "." that mean something else in a pattern.
        QVERIFY2(reported.contains(family) || !reported.filter(QRegularExpression(
                     u"^"_qs + QRegularExpression::escape(family) + u" \\[[^]]*\\]$"_qs)).isEmpty(),
                 qPrintable(family));
    }

    // The dialog fills its list afresh at each opening and selects nothing, even after a
    // family was chosen in the opening before.
    FontStyleDialog dialog(FontStyle{}, nullptr);
    // Both rounds use the same dialog object, unlike the tests that go through Edit, where each
    // call has its own. Only so can a selection left over from the first opening show up in the
    // second.
    for (int opening = 0; opening < 2; ++opening) {
        bool shown = false;
        ModalDriver::OnNext<FontStyleDialog>([&](FontStyleDialog* modal) {
            // A callback that never ran would leave the checks inside it undone without a failure,
            // so this flag is verified after exec.
            shown = modal == &dialog;
            QListWidget* shownList = FamilyList(dialog);
            QCOMPARE(Fixture::Lines(*shownList), families);
            QVERIFY(!shownList->isSortingEnabled());
            QVERIFY(shownList->selectedItems().isEmpty());
            // In the second round this shows that the display, too, is reset: the first round
            // ended with the second family in it.
            QCOMPARE(DisplayLabel(dialog, 0)->text(), u"No Select"_qs);
            ClickCheck(Check(dialog, 0));
            QVERIFY(ClickFamily(shownList, families.at(1)));
            QTRY_COMPARE(DisplayLabel(dialog, 0)->text(), families.at(1));
        });
        // The callback does not close the dialog. ModalDriver does so when the callback returns,
        // and exec would not come back otherwise.
        dialog.exec();
        QVERIFY(shown);
    }
}

void TestFontDialog::familyNamesAsThePageNamesThem_data()
{
    QTest::addColumn<QStringList>("reported");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("a family of one foundry stays as it is")
        << QStringList{"DejaVu Sans", "IPAGothic"} << QStringList{"DejaVu Sans", "IPAGothic"};
    // The bracketed part is cut off, and a name seen before is dropped, so "C059" keeps the place
    // of its first entry, ahead of "Courier".
    QTest::newRow("a family of two foundries is listed once, without them, where it first stands")
        << QStringList{"C059 [urw]", "Courier", "C059 [UnknownFoundry]", "Z003"}
        << QStringList{"C059", "Courier", "Z003"};
    QTest::newRow("the plain name after a qualified one is not listed again")
        << QStringList{"Nimbus Sans [urw]", "Nimbus Sans", "Nimbus Sans [ghostscript]"} << QStringList{"Nimbus Sans"};
    // Only one bracketed part, at the very end and after a blank, counts as a foundry. "Font [x]
    // Pro" does not end with it, "[Odd]" has no name in front, and "A [b] [c]" loses just " [c]".
    QTest::newRow("brackets inside a name are part of it")
        << QStringList{"Font [x] Pro", "[Odd]", "A [b] [c]"} << QStringList{"Font [x] Pro", "[Odd]", "A [b]"};
    QTest::newRow("Japanese names and blanks") << QStringList{"IPA ゴシック [ipa]", "IPA ゴシック"}
                                               << QStringList{"IPA ゴシック"};
    QTest::newRow("nothing reported") << QStringList{} << QStringList{};
}

void TestFontDialog::familyNamesAsThePageNamesThem()
{
    QFETCH(QStringList, reported);
    QFETCH(QStringList, names);
    QCOMPARE(FamilyNamesOf(reported), names);
}

void TestFontDialog::describeFontStyle_data()
{
    QTest::addColumn<FontStyle>("style");
    QTest::addColumn<QString>("summary");

    // The parts appear in a fixed order, family, size, text colour, background colour, bold, with
    // one blank between them. A part is left out when its name is empty, its size is 0 or its flag
    // is off, so an empty record gives an empty text and no stray blanks.
    QTest::newRow("never-edited record") << FontStyle{} << QString();
    QTest::newRow("only bold") << FontStyle{QString(), 0, Rgb{}, false, true, Rgb{}, false} << u"BOLD"_qs;
    QTest::newRow("family, size 3, red text, bold")
        << FontStyle{u"F"_qs, 3, Red, true, true, Rgb{}, false} << u"F Size:3 Color:\"#ff0000\" BOLD"_qs;
    QTest::newRow("background colour only")
        << FontStyle{QString(), 0, Rgb{}, false, false, Rgb{0x11, 0x22, 0x33}, true} << u"BGColor:\"#112233\""_qs;
    // The flag decides, not the colour: a stored Red without its flag leaves no trace in the
    // summary.
    QTest::newRow("text colour with its flag off")
        << FontStyle{QString(), 0, Red, false, false, Rgb{}, false} << QString();
    QTest::newRow("background colour with its flag off, family kept")
        << FontStyle{u"F"_qs, 0, Rgb{}, false, false, Blue, false} << u"F"_qs;
    QTest::newRow("size 7") << FontStyle{QString(), 7, Rgb{}, false, false, Rgb{}, false} << u"Size:7"_qs;
    QTest::newRow("everything")
        << FontStyle{u"IPAGothic"_qs, 7, Rgb{0xFF, 0x80, 0x00}, true, true, White, true}
        << u"IPAGothic Size:7 Color:\"#ff8000\" BGColor:\"#ffffff\" BOLD"_qs;
    QTest::newRow("every switch on, no family or size")
        << FontStyle{QString(), 0, Green, true, true, Blue, true}
        << u"Color:\"#00ff00\" BGColor:\"#0000ff\" BOLD"_qs;
    QTest::newRow("family with inner blanks")
        << FontStyle{u"Noto Sans CJK JP"_qs, 1, Rgb{}, false, false, Rgb{}, false} << u"Noto Sans CJK JP Size:1"_qs;
}

void TestFontDialog::describeFontStyle()
{
    QFETCH(FontStyle, style);
    QFETCH(QString, summary);
    QCOMPARE(DescribeFontStyle(style), summary);
}

void TestFontDialog::layoutAtFontSizes_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("pointSize");   // 0: the platform's default size

    QTest::newRow("platform default font") << QString() << 0;
    QTest::newRow("platform font, 9 pt") << QString() << 9;
    QTest::newRow("platform font, 12 pt") << QString() << 12;
    QTest::newRow("platform font, 16 pt") << QString() << 16;
    QTest::newRow("IPA Gothic") << u"IPAGothic"_qs << 0;
    QTest::newRow("IPA Gothic, 16 pt") << u"IPAGothic"_qs << 16;
}

// A fixed tool window, never smaller than designed, with its rows from top to bottom and
// "決定" and "閉じる" at the bottom left and right; every caption is whole with the font in
// use, and no control overlaps another or leaves the window.
void TestFontDialog::layoutAtFontSizes()
{
    QFETCH(QString, family);
    QFETCH(int, pointSize);
    // Just the rows that name a family can be skipped. Without this check Qt would quietly use a
    // substitute font and the row would claim to have tested a font that is not there.
    if (!family.isEmpty() && !QFontDatabase::families().contains(family))
        QSKIP("the Japanese font is not installed");

    const QFont original = QApplication::font();
    QFont font = original;
    if (!family.isEmpty())
        font.setFamily(family);
    if (pointSize > 0)
        font.setPointSize(pointSize);
    // The font has to be set before the dialog is built, as the dialog fixes its size to suit the
    // font it finds.
    QApplication::setFont(font);
    // A failing QVERIFY returns from the middle of the test, and the guard puts the old font back
    // on that path too; otherwise later tests would run with this row's font. As it is declared
    // before the dialogs, it acts after they are destroyed.
    auto restore = qScopeGuard([&] { QApplication::setFont(original); });

    FontStyleDialog dialog(FontStyle{}, nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    qInfo("client area %d x %d", dialog.width(), dialog.height());

    QCOMPARE(dialog.windowType(), Qt::Tool);
    QVERIFY(!(dialog.windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(dialog.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(dialog.windowFlags() & Qt::WindowCloseButtonHint);
    // Equal minimum and maximum sizes are what make the window fixed, so the user cannot resize it
    // whatever the window manager offers.
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    QCOMPARE(dialog.size(), dialog.minimumSize());
    // The divisions give a floor of 290 by 368 pixels. A larger font may make the window grow
    // beyond that, which is why these are lower bounds and not exact sizes.
    QVERIFY(dialog.width() >= 4350 / 15);
    QVERIFY(dialog.height() >= 5520 / 15);

    QStringList problems = LayoutProblems(dialog);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));

    // Every caption is there to be seen.
    const QStringList captions = {u"フォント名"_qs, u"フォントを指定する"_qs, u"No Select"_qs,
                                  u"サイズ"_qs, u"指定なし"_qs, u"色･文字"_qs,
                                  u"文字に色をつける"_qs, u"色･背景"_qs, u"背景に色をつける"_qs,
                                  u"太字"_qs, u"太字にする"_qs, u"..."_qs, u"決定"_qs,
                                  u"閉じる"_qs};
    // Check boxes are abstract buttons, so the two loops gather labels, switches and push buttons.
    // The captions are compared whole; "No Select" and "指定なし" are among them because the dialog
    // was opened on an empty record.
    QStringList seen;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        if (label->isVisible())
            seen.append(label->text());
    for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
        if (button->isVisible())
            seen.append(button->text());
    for (const QString& caption : captions)
        QVERIFY2(seen.contains(caption), qPrintable(caption));

    // The rows run from top to bottom, each control right of its row's caption.
    const QList<QStringList> rows = {
        {u"CHK(0)"_qs, u"DSP(0)"_qs, u"LST"_qs},
        {u"DSP(1)"_qs, u"HSCR"_qs},
        {u"CHK(1)"_qs, u"DSP(2)"_qs, u"SBTN(0)"_qs},
        {u"CHK(2)"_qs, u"DSP(3)"_qs, u"SBTN(1)"_qs},
        {u"CHK(3)"_qs},
    };
    for (int row = 0; row < rows.size(); ++row) {
        const QLabel* caption = Caption(dialog, row);
        // geometry().bottom() is the last pixel row inside the widget, so the strict comparison
        // demands that a caption begins below the previous one and shares no pixel row with it.
        if (row > 0)
            QVERIFY2(caption->y() > Caption(dialog, row - 1)->geometry().bottom(),
                     qPrintable(caption->objectName()));
        for (const QString& name : rows.at(row)) {
            const QWidget* control = dialog.findChild<QWidget*>(name);
            QVERIFY2(control->x() > caption->geometry().right(), qPrintable(name));
        }
    }
    QPushButton* ok = Button(dialog, u"BTN(0)"_qs);
    QPushButton* close = Button(dialog, u"BTN(1)"_qs);
    QVERIFY(ok->geometry().right() < close->x());
    QVERIFY(ok->x() < dialog.width() / 2);
    // The right edge is tested, not the left: a wide "閉じる" button may begin left of the middle and
    // still sit at the right, while the check above keeps the two buttons apart.
    QVERIFY(close->geometry().right() > dialog.width() / 2);
    // Direct children share the dialog's coordinates, so their positions can be compared. Parts
    // inside the list or the scroll bar use coordinates of their own and would give meaningless
    // results.
    for (const QWidget* control : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (control != ok && control != close && control->isVisible()) {
            QVERIFY2(control->geometry().bottom() < ok->y(), qPrintable(control->objectName()));
            QVERIFY2(control->geometry().bottom() < close->y(), qPrintable(control->objectName()));
        }
    }

    // The family display shows the widest family of the list whole, in the fixed frame.
    const QFontMetrics metrics = DisplayLabel(dialog, 0)->fontMetrics();
    QString widest;
    // Width is measured with the font of the display itself, since the longest name in characters
    // need not be the widest. The search starts from an empty text of width 0.
    for (const QString& name : FontFamilies())
        if (metrics.horizontalAdvance(name) > metrics.horizontalAdvance(widest))
            widest = name;
    const QSize size = dialog.size();
    ClickCheck(Check(dialog, 0));
    QVERIFY(ClickFamily(FamilyList(dialog), widest));
    QTRY_COMPARE(DisplayLabel(dialog, 0)->text(), widest);
    // The long name has to fit into the room already there. A window that grew with its content
    // would pass the layout check but jump while the user clicks through the list.
    QCOMPARE(dialog.size(), size);
    problems = LayoutProblems(dialog);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    dialog.close();

    // So does it a stored family wider than any installed one (an album made elsewhere).
    FontStyle stored;
    stored.FontName = u"A Family Not Installed Here, With A Name Longer Than Any Installed One"_qs;
    FontStyleDialog named(stored, nullptr);
    named.show();
    QVERIFY(QTest::qWaitForWindowExposed(&named));
    QCOMPARE(DisplayLabel(named, 0)->text(), stored.FontName);
    problems = LayoutProblems(named);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    named.close();
}

namespace {

using Fault = std::function<void(QWidget&)>;

// A misspelt name in the fault table ends the run at once with that name. Returning null would
// crash the fault, and skipping it would let a row pass or fail for the wrong reason.
template <class Widget>
Widget* Find(QWidget& top, const char* name)
{
    auto* widget = top.findChild<Widget*>(QLatin1String(name));
    if (!widget)
        qFatal("no control %s", name);
    return widget;
}

// A small window with the kinds of controls that the font style dialog lacks, laid out
// cleanly, inside a framed box and a group box.
std::unique_ptr<QWidget> ControlsFixture()
{
    // The widgets created below are children of this one, directly or through the box, so
    // releasing the returned pointer deletes them. Their object names matter: problems are told as
    // paths such as "Box/Group/Inner".
    auto top = std::make_unique<QWidget>();
    top->setObjectName(u"Fixture"_qs);
    auto* outer = new QVBoxLayout(top.get());
    auto* box = new QFrame(top.get());
    box->setObjectName(u"Box"_qs);
    box->setFrameStyle(QFrame::Box | QFrame::Plain);
    outer->addWidget(box);
    auto* grid = new QGridLayout(box);

    auto* combo = new QComboBox(box);
    combo->setObjectName(u"Combo"_qs);
    // The second item is longer than the first, which is the current one. A check that measured
    // only the item showing would miss that the other does not fit.
    combo->addItems({u"左寄せ"_qs, u"中央寄せにする長い項目"_qs});
    grid->addWidget(combo, 0, 0);
    auto* radio = new QRadioButton(u"ラジオボタンの長い見出し"_qs, box);
    radio->setObjectName(u"Radio"_qs);
    grid->addWidget(radio, 0, 1);
    auto* wrapped = new QLabel(u"折り返して何行にもなる長い説明文です。折り返して何行にもなる長い説明文です。"_qs, box);
    wrapped->setObjectName(u"Wrapped"_qs);
    wrapped->setWordWrap(true);
    grid->addWidget(wrapped, 1, 0, 1, 2);
    auto* edit = new QLineEdit(u"text"_qs, box);
    edit->setObjectName(u"Edit"_qs);
    grid->addWidget(edit, 2, 0);
    // A path label paints a long path elided, and is not clipped by it.
    auto* path = new PathLabel(u"Path"_qs, u"path"_qs, box);
    path->SetPath(u"/a/very/long/folder/name/that/does/not/fit/anywhere/in/this/box/page.htm"_qs);
    grid->addWidget(path, 2, 1);
    auto* group = new QGroupBox(u"グループの見出し"_qs, box);
    group->setObjectName(u"Group"_qs);
    auto* inner = new QVBoxLayout(group);
    auto* button = new QPushButton(u"中の釦"_qs, group);
    button->setObjectName(u"Inner"_qs);
    inner->addWidget(button);
    grid->addWidget(group, 3, 0, 1, 2);
    // Hidden controls are not looked at, wherever they lie.
    auto* hidden = new QLabel(u"hidden, on top of the combo box"_qs, box);
    hidden->setObjectName(u"Hidden"_qs);
    hidden->hide();
    // Hiding the last label explicitly and leaving it out of the grid keeps it at its initial
    // place without affecting this size. The window starts at the size its layout asks for, so the
    // controls have the room they need before a fault is applied.
    top->resize(top->sizeHint());
    return top;
}

}  // namespace

void TestFontDialog::layoutCheckFindsFaults_data()
{
    QTest::addColumn<bool>("onDialog");  // the font style dialog, or the controls fixture
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("expected");  // the start of the problem that tells it

    // Each fault is wrapped in the declared type, as QTest requires the value of a column to have
    // exactly that type and a bare lambda has one of its own.
    QTest::newRow("push button narrower than its caption") << true << Fault([](QWidget& top) {
        Find<QPushButton>(top, "BTN(1)")->setFixedWidth(12);
    }) << u"BTN(1) cannot show its caption \"閉じる\" whole"_qs;
    QTest::newRow("\"...\" button narrower than its dots") << true << Fault([](QWidget& top) {
        auto* button = Find<QPushButton>(top, "SBTN(0)");
        button->setFixedWidth(button->fontMetrics().horizontalAdvance(u"..."_qs) / 2);
    }) << u"SBTN(0) cannot show its caption"_qs;
    QTest::newRow("check box caption cut") << true << Fault([](QWidget& top) {
        Find<QCheckBox>(top, "CHK(1)")->setFixedWidth(40);
    }) << u"CHK(1) cannot show its caption \"文字に色をつける\" whole"_qs;
    QTest::newRow("caption label cut") << true << Fault([](QWidget& top) {
        Find<QLabel>(top, "LBL(2)")->setFixedWidth(10);
    }) << u"LBL(2) cannot show its text"_qs;
    QTest::newRow("display lower than its line") << true << Fault([](QWidget& top) {
        Find<QLabel>(top, "DSP(1)")->setFixedHeight(6);
    }) << u"DSP(1) cannot show its text"_qs;
    QTest::newRow("swatch put onto its button") << true << Fault([](QWidget& top) {
        Find<QLabel>(top, "DSP(2)")->move(Find<QPushButton>(top, "SBTN(0)")->pos());
    }) << u"DSP(2) overlaps SBTN(0)"_qs;
    QTest::newRow("button pushed half out of the window") << true << Fault([](QWidget& top) {
        auto* button = Find<QPushButton>(top, "BTN(1)");
        // Moves the button so that half its width is outside: one 80 wide in a window 290 wide
        // goes to x 250 and would end at 330. Its height stays, so it leaves the window at the
        // side only.
        button->move(top.width() - button->width() / 2, button->y());
    }) << u"BTN(1) sticks out of FontStyleDialog"_qs;
    QTest::newRow("list squeezed to nothing") << true << Fault([](QWidget& top) {
        Find<QListWidget>(top, "LST")->setFixedHeight(0);
    }) << u"LST has no size"_qs;

    // An empty expectation means that no problem may be told. This row changes nothing and shows
    // that the check does not complain about these kinds of controls as such.
    QTest::newRow("controls fixture as laid out") << false << Fault([](QWidget&) {}) << QString();
    QTest::newRow("combo box narrower than an item") << false << Fault([](QWidget& top) {
        Find<QComboBox>(top, "Combo")->setFixedWidth(40);
    }) << u"Box/Combo cannot show its item"_qs;
    QTest::newRow("radio button caption cut") << false << Fault([](QWidget& top) {
        Find<QRadioButton>(top, "Radio")->setFixedWidth(40);
    }) << u"Box/Radio cannot show its caption"_qs;
    QTest::newRow("word-wrapped label lower than its lines") << false << Fault([](QWidget& top) {
        auto* label = Find<QLabel>(top, "Wrapped");
        // Allows the height of one line while the text wraps onto several, so measuring the text
        // as a single line would overlook the fault.
        label->setFixedHeight(label->fontMetrics().height());
    }) << u"Box/Wrapped cannot show its text"_qs;
    QTest::newRow("line edit lower than its text") << false << Fault([](QWidget& top) {
        Find<QLineEdit>(top, "Edit")->setFixedHeight(6);
    }) << u"Box/Edit is lower than its text needs"_qs;
    QTest::newRow("group box narrower than its title") << false << Fault([](QWidget& top) {
        Find<QGroupBox>(top, "Group")->setMaximumWidth(20);
    }) << u"Box/Group is narrower than its title"_qs;
    QTest::newRow("control out of its group box") << false << Fault([](QWidget& top) {
        auto* button = Find<QPushButton>(top, "Inner");
        // The position is relative to the group box, so a negative x pushes half of the button out
        // of its parent while it may still lie within the window. The check has to compare each
        // control with its own parent.
        button->move(-button->width() / 2, button->y());
    }) << u"Box/Group/Inner sticks out of Group"_qs;
    QTest::newRow("box over the window's edge") << false << Fault([](QWidget& top) {
        auto* box = Find<QFrame>(top, "Box");
        box->move(box->x(), top.height() - box->height() / 2);
    }) << u"Box sticks out of Fixture"_qs;
    QTest::newRow("a narrow path label elides and is no fault") << false << Fault([](QWidget& top) {
        auto* path = Find<QLabel>(top, "Path");
        // The smallest width the label itself asks for is still enough to show an elided path, so
        // being shorter than the full path must not be told as a fault.
        path->setFixedWidth(path->minimumSizeHint().width());
    }) << QString();
}

// The layout check that the layout tests rely on sees each kind of fault, and passes a window
// that has none.
void TestFontDialog::layoutCheckFindsFaults()
{
    QFETCH(bool, onDialog);
    QFETCH(Fault, fault);
    QFETCH(QString, expected);

    std::unique_ptr<QWidget> top;
    if (onDialog)
        top = std::make_unique<FontStyleDialog>(FontStyle{}, nullptr);
    else
        top = ControlsFixture();
    top->show();
    QVERIFY(QTest::qWaitForWindowExposed(top.get()));
    // The window must be free of problems before it is spoiled, so that whatever is told
    // afterwards comes from the fault.
    const QStringList before = LayoutProblems(*top);
    QVERIFY2(before.isEmpty(), qPrintable(before.join(u'\n')));

    fault(*top);
    // A changed size constraint is laid out with the next round of events.
    const auto told = [&] {
        // One problem beginning with the expected text is enough, because a single fault can cause
        // others; a control that is moved may also overlap a neighbour. The start is compared so
        // that the rows need not spell out the rest of the message.
        const QStringList problems = LayoutProblems(*top);
        return std::any_of(problems.cbegin(), problems.cend(),
                           [&](const QString& problem) { return problem.startsWith(expected); });
    };
    // This case needs its own branch: every text starts with an empty string, so told() would be
    // true for any problem at all. Pending layout requests are delivered first, or the check would
    // see the window as it was before the change.
    if (expected.isEmpty()) {
        QCoreApplication::sendPostedEvents();
        const QStringList after = LayoutProblems(*top);
        QVERIFY2(after.isEmpty(), qPrintable(after.join(u'\n')));
    } else {
        // The check is repeated while events run, until the layout has taken up the changed size
        // and the problem is told. On a timeout the message lists the problems that were found.
        QTRY_VERIFY2(told(), qPrintable(LayoutProblems(*top).join(u'\n')));
    }
}

// The Tab round goes once round the controls that take the focus, and shows a control that
// keeps the focus.
void TestFontDialog::tabRoundShowsEveryStop()
{
    QWidget top;
    auto* layout = new QVBoxLayout(&top);
    auto* first = new QPushButton(u"first"_qs, &top);
    first->setObjectName(u"First"_qs);
    auto* text = new QPlainTextEdit(&top);
    text->setObjectName(u"Text"_qs);
    auto* skipped = new QLabel(u"not a stop"_qs, &top);
    skipped->setObjectName(u"Label"_qs);
    auto* last = new QPushButton(u"last"_qs, &top);
    last->setObjectName(u"Last"_qs);
    // The elements of the braces must share one type for the loop to compile, hence the casts to
    // QWidget*. The Tab order follows the creation of the widgets, which is the same as their
    // order here.
    for (QWidget* w : {static_cast<QWidget*>(first), static_cast<QWidget*>(text), static_cast<QWidget*>(skipped),
                       static_cast<QWidget*>(last)})
        layout->addWidget(w);
    top.show();
    top.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&top));

    // A plain text box takes Tab as a character: the round stops there.
    FocusByTab(first);
    // "Text" appears twice: the first Tab moves from the button into the box, the second is typed
    // into it and the focus stays. The repeated name ends the round and shows where it got stuck,
    // rather than looping on.
    QCOMPARE(TabRound(top), (QStringList{u"Text"_qs, u"Text"_qs}));
    text->setTabChangesFocus(true);
    // The round before left the focus in the text box, so the start has to be set again. Now Tab
    // goes on from there, and the label is passed over because it does not take the focus.
    FocusByTab(first);
    QCOMPARE(TabRound(top), (QStringList{u"Text"_qs, u"Last"_qs, u"First"_qs}));
}

// Creates the QApplication that the widgets need and runs the class. The generated code is
// included after it because the class with Q_OBJECT is defined in a source file and not in a
// header.
QTEST_MAIN(TestFontDialog)
#include "tst_fontdialog.moc"
