// The font style dialog, driven as a user would: opened modally, its controls clicked, closed
// with its buttons or its close box; and the font family list and the style summary.

#include "platform/ColorLabel.h"
#include "platform/ScriptedDialogBackend.h"
#include "ui/FontStyleSummary.h"
#include "ui/basFontListGet.h"
#include "ui/frmFont.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontDatabase>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTest>
#include <QTimer>

#include <functional>

Q_DECLARE_METATYPE(FontStyle)

namespace {

// Red, green and blue in the dialog's colour value form, 0x00BBGGRR.
constexpr ColorValue Red = 0x000000FFu;
constexpr ColorValue Green = 0x0000FF00u;
constexpr ColorValue Blue = 0x00FF0000u;

QCheckBox* Check(QWidget& dialog, int index)
{
    return dialog.findChild<QCheckBox*>(u"CHK(%1)"_qs.arg(index));
}
QLabel* DisplayLabel(QWidget& dialog, int index)
{
    return dialog.findChild<QLabel*>(u"DSP(%1)"_qs.arg(index));
}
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
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

void ClickButton(QPushButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

// Clicks the entry of the family list that holds text.
void ClickFamily(QListWidget* list, const QString& text)
{
    const QList<QListWidgetItem*> items = list->findItems(text, Qt::MatchExactly);
    QVERIFY2(!items.isEmpty(), qPrintable(text));
    list->scrollToItem(items.front());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(items.front()).center());
}

// Clicks the right (raising) or the left (lowering) arrow of the size scroll bar.
void ClickSizeArrow(QScrollBar* bar, bool raise)
{
    const QPoint at = raise ? QPoint(bar->width() - 4, bar->height() / 2)
                            : QPoint(4, bar->height() / 2);
    QTest::mouseClick(bar, Qt::LeftButton, {}, at);
}

QString NthFamily(int n)
{
    return QFontDatabase::families().value(n);
}

}  // namespace

class TestFontDialog : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void neverEditedRecordOpensEmpty();
    void storedRecordIsShownAndKeptByAccept_data();
    void storedRecordIsShownAndKeptByAccept();
    void fontNameFromCheckAndList_data();
    void fontNameFromCheckAndList();
    void sizeFollowsScrollBar_data();
    void sizeFollowsScrollBar();
    void colourButtonsAskWithThisDialogAsOwner_data();
    void colourButtonsAskWithThisDialogAsOwner();
    void colourKeptWhileItsFlagIsOff();
    void closingDropsEdits_data();
    void closingDropsEdits();
    void acceptStoresWholeRecordAtIndex_data();
    void acceptStoresWholeRecordAtIndex();
    void activationKeepsEdits();
    void recordOutsideTheStylesIsNeverWritten();
    void fontListHoldsEveryFamilyInOrder();
    void describeFontStyle_data();
    void describeFontStyle();
    void windowFrameAndCaptions_data();
    void windowFrameAndCaptions();

private:
    // Opens a dialog on record index of styles modally, runs drive on the modal dialog once it
    // is shown and answers exec()'s result. A dialog that drive leaves open (an assertion
    // failed in it) is closed with "閉じる", so that a failure never hangs the test.
    static int OpenAndDrive(HeadingStyles& styles, qint16 index,
                            const std::function<void(frmFont&)>& drive);
};

void TestFontDialog::initTestCase()
{
    QVERIFY2(QFontDatabase::families().size() >= 3, "the tests choose among installed families");
}

void TestFontDialog::cleanup()
{
    QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty());
}

int TestFontDialog::OpenAndDrive(HeadingStyles& styles, qint16 index,
                                 const std::function<void(frmFont&)>& drive)
{
    frmFont dialog(styles, nullptr);
    dialog.intFontIndex = index;
    bool found = false;
    QTimer::singleShot(0, &dialog, [&] {
        auto* modal = qobject_cast<frmFont*>(QApplication::activeModalWidget());
        found = modal == &dialog;
        if (found)
            drive(*modal);
        if (dialog.isVisible())
            dialog.reject();
    });
    const int result = dialog.exec();
    if (!found)
        QTest::qFail("the font style dialog was not the active modal widget", __FILE__, __LINE__);
    return found ? result : -1;
}

void TestFontDialog::neverEditedRecordOpensEmpty()
{
    HeadingStyles styles{};
    const int result = OpenAndDrive(styles, 0, [](frmFont& dialog) {
        QCOMPARE(dialog.windowTitle(), u"フォント指定"_qs);
        QVERIFY(!Check(dialog, 0)->isChecked());
        QCOMPARE(DisplayLabel(dialog, 0)->text(), u"No Select"_qs);
        QVERIFY(!FamilyList(dialog)->isEnabled());
        QVERIFY(FamilyList(dialog)->selectedItems().isEmpty());
        QCOMPARE(SizeBar(dialog)->value(), 0);
        QCOMPARE(DisplayLabel(dialog, 1)->text(), u"指定なし"_qs);
        QCOMPARE(ColorLabel::BackColorOf(*DisplayLabel(dialog, 2)), ColorValue(0));
        QCOMPARE(ColorLabel::BackColorOf(*DisplayLabel(dialog, 3)), ColorValue(0));
        for (int i = 0; i < 4; ++i)
            QVERIFY2(!Check(dialog, i)->isChecked(), qPrintable(QString::number(i)));
        QVERIFY(!Button(dialog, u"SBTN(0)"_qs)->isEnabled());
        QVERIFY(!Button(dialog, u"SBTN(1)"_qs)->isEnabled());

        // A click on the disabled list chooses nothing.
        QListWidget* list = FamilyList(dialog);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(0)).center());
        QCOMPARE(DisplayLabel(dialog, 0)->text(), u"No Select"_qs);

        ClickButton(Button(dialog, u"BTN(1)"_qs));
    });
    QCOMPARE(result, int(QDialog::Rejected));
    QCOMPARE(styles, HeadingStyles{});
    QCOMPARE(DescribeFontStyle(styles[0]), QString());
}

void TestFontDialog::storedRecordIsShownAndKeptByAccept_data()
{
    QTest::addColumn<FontStyle>("stored");

    QTest::newRow("installed family, text colour on, bold")
        << FontStyle{NthFamily(2), 4, Green, 1, 1, Blue, 0};
    QTest::newRow("family not installed, background colour on")
        << FontStyle{u"Not An Installed Family"_qs, 7, Red, 0, 0, 0x00808080u, 1};
    QTest::newRow("no family, every flag on")
        << FontStyle{QString(), 1, 0x00010203u, 1, 1, 0x00FFFFFFu, 1};
}

// Whatever a record holds is shown as it is, and "決定" without an edit stores it back
// unchanged.
void TestFontDialog::storedRecordIsShownAndKeptByAccept()
{
    QFETCH(FontStyle, stored);
    HeadingStyles styles{};
    styles[1] = stored;

    const int result = OpenAndDrive(styles, 1, [&](frmFont& dialog) {
        const bool named = !stored.FontName.isEmpty();
        QCOMPARE(Check(dialog, 0)->isChecked(), named);
        QCOMPARE(DisplayLabel(dialog, 0)->text(), named ? stored.FontName : u"No Select"_qs);
        QCOMPARE(FamilyList(dialog)->isEnabled(), named);
        QVERIFY(FamilyList(dialog)->selectedItems().isEmpty());
        QCOMPARE(SizeBar(dialog)->value(), int(stored.Size));
        QCOMPARE(DisplayLabel(dialog, 1)->text(), QString::number(stored.Size));
        QCOMPARE(ColorLabel::BackColorOf(*DisplayLabel(dialog, 2)), stored.TextColor);
        QCOMPARE(ColorLabel::BackColorOf(*DisplayLabel(dialog, 3)), stored.BackColor);
        QCOMPARE(Check(dialog, 1)->isChecked(), stored.UseTextColor != 0);
        QCOMPARE(Check(dialog, 2)->isChecked(), stored.UseBackColor != 0);
        QCOMPARE(Check(dialog, 3)->isChecked(), stored.Bold != 0);
        QCOMPARE(Button(dialog, u"SBTN(0)"_qs)->isEnabled(), stored.UseTextColor != 0);
        QCOMPARE(Button(dialog, u"SBTN(1)"_qs)->isEnabled(), stored.UseBackColor != 0);
        ClickButton(Button(dialog, u"BTN(0)"_qs));
    });
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(styles[1], stored);
    QCOMPARE(styles[0], FontStyle{});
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
    QTest::newRow("family chosen, then unchecked") << QString() << true << 1 << true << second
                                                    << QString();
    QTest::newRow("stored family replaced") << first << false << 1 << false << second << second;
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

    HeadingStyles styles{};
    styles[0].FontName = storedName;
    OpenAndDrive(styles, 0, [&](frmFont& dialog) {
        if (clickCheck)
            ClickCheck(Check(dialog, 0));
        QListWidget* list = FamilyList(dialog);
        if (familyRow >= 0) {
            QVERIFY(list->isEnabled());
            ClickFamily(list, list->item(familyRow)->text());
            QTRY_COMPARE(DisplayLabel(dialog, 0)->text(), list->item(familyRow)->text());
        }
        if (uncheckAfter) {
            ClickCheck(Check(dialog, 0));
            QVERIFY(!list->isEnabled());
        }
        QCOMPARE(DisplayLabel(dialog, 0)->text(), expectedDisplay);
        ClickButton(Button(dialog, u"BTN(0)"_qs));
    });
    QCOMPARE(styles[0].FontName, expectedName);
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

    const int expected = qBound(0, qBound(0, storedSize + raise, 7) - lower, 7);
    HeadingStyles styles{};
    styles[0].Size = qint16(storedSize);
    OpenAndDrive(styles, 0, [&](frmFont& dialog) {
        QScrollBar* bar = SizeBar(dialog);
        QCOMPARE(bar->minimum(), 0);
        QCOMPARE(bar->maximum(), 7);
        for (int i = 0; i < raise; ++i)
            ClickSizeArrow(bar, true);
        for (int i = 0; i < lower; ++i)
            ClickSizeArrow(bar, false);
        QTRY_COMPARE(bar->value(), expected);
        QCOMPARE(DisplayLabel(dialog, 1)->text(), expectedDisplay);
        ClickButton(Button(dialog, u"BTN(0)"_qs));
    });
    QCOMPARE(int(styles[0].Size), expected);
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
    ScriptedDialogBackend dialogs;
    dialogs.QueueColor(0x00123456u);
    dialogs.QueueColorCancel();

    HeadingStyles styles{};
    styles[0].TextColor = Green;
    styles[0].BackColor = Blue;
    const ColorValue other = index == 0 ? Blue : Green;
    OpenAndDrive(styles, 0, [&](frmFont& dialog) {
        QCheckBox* flag = Check(dialog, index + 1);
        QPushButton* pick = Button(dialog, u"SBTN(%1)"_qs.arg(index));
        QLabel* swatch = DisplayLabel(dialog, index + 2);
        QLabel* otherSwatch = DisplayLabel(dialog, 3 - index);
        ClickCheck(flag);
        QVERIFY(pick->isEnabled());

        ClickButton(pick);
        QTRY_COMPARE(ColorLabel::BackColorOf(*swatch), ColorValue(0x00123456u));
        QCOMPARE(ColorLabel::BackColorOf(*otherSwatch), other);

        // A cancel changes nothing.
        ClickButton(pick);
        QCOMPARE(dialogs.ColorRequests().size(), 2);
        QCOMPARE(ColorLabel::BackColorOf(*swatch), ColorValue(0x00123456u));
        QCOMPARE(ColorLabel::BackColorOf(*otherSwatch), other);
        // Asked with flags 0 (no starting colour) and owned by this dialog.
        for (const ColorRequest& request : dialogs.ColorRequests()) {
            QCOMPARE(request.owner, static_cast<QWidget*>(&dialog));
            QCOMPARE(request.flags, 0);
        }
        ClickButton(Button(dialog, u"BTN(0)"_qs));
    });
    QCOMPARE(dialogs.ColorRequests().size(), 2);
    FontStyle expected{};
    if (index == 0) {
        expected.TextColor = 0x00123456u;
        expected.UseTextColor = 1;
        expected.BackColor = Blue;
    } else {
        expected.TextColor = Green;
        expected.BackColor = 0x00123456u;
        expected.UseBackColor = 1;
    }
    QCOMPARE(styles[0], expected);
}

void TestFontDialog::colourKeptWhileItsFlagIsOff()
{
    ScriptedDialogBackend dialogs;
    dialogs.QueueColor(Red);
    dialogs.QueueColor(Green);

    HeadingStyles styles{};
    OpenAndDrive(styles, 0, [&](frmFont& dialog) {
        for (int index = 0; index <= 1; ++index) {
            ClickCheck(Check(dialog, index + 1));
            ClickButton(Button(dialog, u"SBTN(%1)"_qs.arg(index)));
            ClickCheck(Check(dialog, index + 1));
            QVERIFY(!Button(dialog, u"SBTN(%1)"_qs.arg(index))->isEnabled());
        }
        // Unchecking keeps the swatches, and a disabled button asks nothing.
        QCOMPARE(ColorLabel::BackColorOf(*DisplayLabel(dialog, 2)), Red);
        QCOMPARE(ColorLabel::BackColorOf(*DisplayLabel(dialog, 3)), Green);
        ClickButton(Button(dialog, u"SBTN(0)"_qs));
        QCOMPARE(dialogs.ColorRequests().size(), 2);
        ClickButton(Button(dialog, u"BTN(0)"_qs));
    });
    QCOMPARE(styles[0], (FontStyle{QString(), 0, Red, 0, 0, Green, 0}));
    QCOMPARE(DescribeFontStyle(styles[0]), QString());
}

void TestFontDialog::closingDropsEdits_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("閉じる button") << u"button"_qs;
    QTest::newRow("close box") << u"close box"_qs;
    QTest::newRow("Escape key") << u"escape"_qs;
}

void TestFontDialog::closingDropsEdits()
{
    QFETCH(QString, how);
    ScriptedDialogBackend dialogs;
    dialogs.QueueColor(Red);

    HeadingStyles styles{};
    styles[0] = FontStyle{NthFamily(0), 2, Green, 0, 0, Blue, 1};
    styles[1] = FontStyle{u"Lower"_qs, 5, Blue, 1, 1, Green, 0};
    const HeadingStyles before = styles;

    const int result = OpenAndDrive(styles, 0, [&](frmFont& dialog) {
        ClickFamily(FamilyList(dialog), NthFamily(1));
        ClickSizeArrow(SizeBar(dialog), true);
        ClickCheck(Check(dialog, 1));
        ClickButton(Button(dialog, u"SBTN(0)"_qs));
        ClickCheck(Check(dialog, 2));
        ClickCheck(Check(dialog, 3));
        QTRY_COMPARE(DisplayLabel(dialog, 0)->text(), NthFamily(1));
        QCOMPARE(ColorLabel::BackColorOf(*DisplayLabel(dialog, 2)), Red);

        if (how == u"button")
            ClickButton(Button(dialog, u"BTN(1)"_qs));
        else if (how == u"close box")
            dialog.close();
        else
            QTest::keyClick(&dialog, Qt::Key_Escape);
        QTRY_VERIFY(!dialog.isVisible());
    });
    QCOMPARE(result, int(QDialog::Rejected));
    QCOMPARE(styles, before);
}

void TestFontDialog::acceptStoresWholeRecordAtIndex_data()
{
    QTest::addColumn<int>("index");
    QTest::newRow("upper heading, record 0") << 0;
    QTest::newRow("lower heading, record 1") << 1;
}

void TestFontDialog::acceptStoresWholeRecordAtIndex()
{
    QFETCH(int, index);
    ScriptedDialogBackend dialogs;
    dialogs.QueueColor(Red);
    dialogs.QueueColor(0x00FFFFFFu);

    const FontStyle untouched{u"Untouched"_qs, 6, Blue, 1, 0, Green, 1};
    HeadingStyles styles{untouched, untouched};
    styles[size_t(index)] = FontStyle{};

    const QString family = NthFamily(2);
    OpenAndDrive(styles, qint16(index), [&](frmFont& dialog) {
        ClickCheck(Check(dialog, 0));
        ClickFamily(FamilyList(dialog), family);
        for (int i = 0; i < 3; ++i)
            ClickSizeArrow(SizeBar(dialog), true);
        ClickCheck(Check(dialog, 1));
        ClickButton(Button(dialog, u"SBTN(0)"_qs));
        ClickCheck(Check(dialog, 2));
        ClickButton(Button(dialog, u"SBTN(1)"_qs));
        ClickCheck(Check(dialog, 3));
        QTRY_COMPARE(DisplayLabel(dialog, 1)->text(), u"3"_qs);
        ClickButton(Button(dialog, u"BTN(0)"_qs));
    });
    const FontStyle expected{family, 3, Red, 1, 1, 0x00FFFFFFu, 1};
    QCOMPARE(styles[size_t(index)], expected);
    QCOMPARE(styles[size_t(1 - index)], untouched);
    QCOMPARE(DescribeFontStyle(styles[size_t(index)]),
             family + u" Size:3 Color:\"#ff0000\" BGColor:\"#ffffff\" BOLD"_qs);
}

// The record is read in once per opening: the dialog becoming active again keeps the edits.
void TestFontDialog::activationKeepsEdits()
{
    HeadingStyles styles{};
    OpenAndDrive(styles, 0, [&](frmFont& dialog) {
        ClickCheck(Check(dialog, 3));
        ClickSizeArrow(SizeBar(dialog), true);
        QEvent deactivate(QEvent::WindowDeactivate);
        QCoreApplication::sendEvent(&dialog, &deactivate);
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(&dialog, &activate);
        dialog.activateWindow();
        QTest::qWait(20);
        QVERIFY(Check(dialog, 3)->isChecked());
        QCOMPARE(SizeBar(dialog)->value(), 1);
        ClickButton(Button(dialog, u"BTN(0)"_qs));
    });
    QCOMPARE(styles[0].Bold, qint16(1));
    QCOMPARE(styles[0].Size, qint16(1));
}

void TestFontDialog::recordOutsideTheStylesIsNeverWritten()
{
    const FontStyle stored{u"Kept"_qs, 2, Red, 1, 1, Blue, 1};
    HeadingStyles styles{stored, stored};
    QTest::ignoreMessage(QtWarningMsg, "frmFont: no heading style record 2; nothing will be stored");
    OpenAndDrive(styles, 2, [&](frmFont& dialog) {
        QCOMPARE(DisplayLabel(dialog, 0)->text(), u"No Select"_qs);
        ClickCheck(Check(dialog, 3));
        ClickButton(Button(dialog, u"BTN(0)"_qs));
    });
    QCOMPARE(styles[0], stored);
    QCOMPARE(styles[1], stored);
}

void TestFontDialog::fontListHoldsEveryFamilyInOrder()
{
    const QStringList families = QFontDatabase::families();

    QListWidget list;
    list.addItem(u"left over from before"_qs);
    basFontListGet::FillFontList(list);
    QStringList listed;
    for (int i = 0; i < list.count(); ++i)
        listed.append(list.item(i)->text());
    QCOMPARE(listed, families);
    QVERIFY(!list.isSortingEnabled());

    // The callback cuts a name before its first NUL, adds at the end and asks for more.
    QCOMPARE(basFontListGet::FontEnumCallback(u"Face\0garbage"_qs, &list), 1);
    QCOMPARE(list.item(list.count() - 1)->text(), u"Face"_qs);

    // The dialog fills its list afresh at each opening.
    HeadingStyles styles{};
    frmFont dialog(styles, nullptr);
    for (int opening = 0; opening < 2; ++opening) {
        QTimer::singleShot(0, &dialog, [&] {
            QListWidget* shownList = FamilyList(dialog);
            QStringList shown;
            for (int i = 0; i < shownList->count(); ++i)
                shown.append(shownList->item(i)->text());
            QCOMPARE(shown, families);
            QVERIFY(!shownList->isSortingEnabled());
            QVERIFY(shownList->selectedItems().isEmpty());
        });
        QTimer::singleShot(0, &dialog, [&] { dialog.reject(); });
        dialog.exec();
    }
}

void TestFontDialog::describeFontStyle_data()
{
    QTest::addColumn<FontStyle>("style");
    QTest::addColumn<QString>("summary");

    QTest::newRow("never-edited record") << FontStyle{} << QString();
    QTest::newRow("only bold") << FontStyle{QString(), 0, 0, 0, 1, 0, 0} << u"BOLD"_qs;
    QTest::newRow("family, size 3, red text, bold")
        << FontStyle{u"F"_qs, 3, Red, 1, 1, 0, 0} << u"F Size:3 Color:\"#ff0000\" BOLD"_qs;
    QTest::newRow("background colour only")
        << FontStyle{QString(), 0, 0, 0, 0, 0x00332211u, 1} << u"BGColor:\"#112233\""_qs;
    QTest::newRow("text colour with its flag off")
        << FontStyle{QString(), 0, Red, 0, 0, 0, 0} << QString();
    QTest::newRow("background colour with its flag off, family kept")
        << FontStyle{u"F"_qs, 0, 0, 0, 0, Blue, 0} << u"F"_qs;
    QTest::newRow("size 7") << FontStyle{QString(), 7, 0, 0, 0, 0, 0} << u"Size:7"_qs;
    QTest::newRow("everything")
        << FontStyle{u"IPAGothic"_qs, 7, 0x000080FFu, 1, 1, 0x00FFFFFFu, 1}
        << u"IPAGothic Size:7 Color:\"#ff8000\" BGColor:\"#ffffff\" BOLD"_qs;
    QTest::newRow("any non-zero flag is on")
        << FontStyle{QString(), 0, Green, 2, -1, Blue, 7}
        << u"Color:\"#00ff00\" BGColor:\"#0000ff\" BOLD"_qs;
    QTest::newRow("family with inner blanks")
        << FontStyle{u"Noto Sans CJK JP"_qs, 1, 0, 0, 0, 0, 0} << u"Noto Sans CJK JP Size:1"_qs;
}

void TestFontDialog::describeFontStyle()
{
    QFETCH(FontStyle, style);
    QFETCH(QString, summary);
    QCOMPARE(DescribeFontStyle(style), summary);
}

void TestFontDialog::windowFrameAndCaptions_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("pointSize");   // 0: the platform's default size

    QTest::newRow("platform default font") << QString() << 0;
    QTest::newRow("IPA Gothic") << u"IPAGothic"_qs << 0;
    QTest::newRow("IPA Gothic, large") << u"IPAGothic"_qs << 14;
}

// Every caption is whole with the font in use, and no control overlaps another; the dialog
// only grows beyond its designed size where it must.
void TestFontDialog::windowFrameAndCaptions()
{
    QFETCH(QString, family);
    QFETCH(int, pointSize);
    if (!family.isEmpty() && !QFontDatabase::families().contains(family))
        QSKIP("the Japanese font is not installed");

    const QFont original = QApplication::font();
    QFont font = original;
    if (!family.isEmpty())
        font.setFamily(family);
    if (pointSize > 0)
        font.setPointSize(pointSize);
    QApplication::setFont(font);
    auto restore = qScopeGuard([&] { QApplication::setFont(original); });

    HeadingStyles styles{};
    frmFont dialog(styles, nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    QCOMPARE(dialog.windowType(), Qt::Tool);
    QVERIFY(!(dialog.windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(dialog.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(dialog.windowFlags() & Qt::WindowCloseButtonHint);
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    QVERIFY(dialog.width() >= 4350 / 15);
    QVERIFY(dialog.height() >= 5520 / 15);
    qInfo("client area %d x %d", dialog.width(), dialog.height());

    const QStringList captions = {u"フォント名"_qs, u"フォントを指定する"_qs, u"No Select"_qs,
                                  u"サイズ"_qs, u"指定なし"_qs, u"色･文字"_qs,
                                  u"文字に色をつける"_qs, u"色･背景"_qs, u"背景に色をつける"_qs,
                                  u"太字"_qs, u"太字にする"_qs, u"..."_qs, u"決定"_qs,
                                  u"閉じる"_qs};
    QStringList seen;
    const QList<QWidget*> controls =
        dialog.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* control : controls) {
        const QString name = control->objectName();
        QVERIFY2(dialog.rect().contains(control->geometry()), qPrintable(name));
        for (QWidget* neighbour : controls) {
            if (neighbour != control)
                QVERIFY2(!control->geometry().intersects(neighbour->geometry()),
                         qPrintable(name + u" overlaps "_qs + neighbour->objectName()));
        }
        const QFontMetrics metrics(control->font());
        if (auto* label = qobject_cast<QLabel*>(control); label && !label->text().isEmpty()) {
            seen.append(label->text());
            QVERIFY2(label->sizeHint().width() <= label->width(), qPrintable(name));
            QVERIFY2(label->sizeHint().height() <= label->height(), qPrintable(name));
        } else if (auto* check = qobject_cast<QCheckBox*>(control)) {
            seen.append(check->text());
            QVERIFY2(check->sizeHint().width() <= check->width(), qPrintable(name));
            QVERIFY2(check->sizeHint().height() <= check->height(), qPrintable(name));
        } else if (auto* button = qobject_cast<QPushButton*>(control)) {
            seen.append(button->text());
            QVERIFY2(metrics.horizontalAdvance(button->text()) + 8 <= button->width(),
                     qPrintable(name));
            QVERIFY2(metrics.height() <= button->height(), qPrintable(name));
        }
    }
    for (const QString& caption : captions)
        QVERIFY2(seen.contains(caption), qPrintable(caption));
    QVERIFY(Button(dialog, u"BTN(0)"_qs)->x() < Button(dialog, u"BTN(1)"_qs)->x());
    dialog.close();
}

QTEST_MAIN(TestFontDialog)
#include "tst_fontdialog.moc"
