// The picker buttons of the main window: what each asks, which label takes the answer, what a
// cancel does, and what else changes. Dialogs are answered by the scripted backend; the font
// style dialog is the real one, shown modally.

#include "mainwindow_support.h"

#include "core/AlbumDefaults.h"
#include "core/AlbumFile.h"
#include "core/PathHelpers.h"
#include "ModalDriver.h"
#include "ScriptedDialogs.h"
#include "platform/UserPrompts.h"
#include "ui/FontStyleSummary.h"
#include "ui/FontStyleDialog.h"
#include "ui/MainWindow.h"
#include "core/PageWriter.h"
#include "ui/panels/ImageListPanel.h"
#include "ui/widgets/PathLabel.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

using namespace MainWindowSupport;

namespace {

// Looks the radio button up by its object name. The tests use 0 to 7, which form three groups: 0
// and 1 for the background, 2 to 4 for the upper heading, 5 to 7 for the lower one.
QRadioButton* Option(QWidget& window, int index)
{
    return Control<QRadioButton>(window, QStringLiteral("OPT(%1)").arg(index));
}

// Returns the checked indexes in ascending order, so one comparison covers all three groups. {0,
// 2, 5} is the window's start state; {1, 2, 5} differs from it only in the background group.
QList<int> CheckedOptions(QWidget& window)
{
    QList<int> checked;
    for (int i = 0; i < 8; ++i)
        if (Option(window, i)->isChecked())
            checked.append(i);
    return checked;
}

// Runs action on the font style dialog once it is shown modally; records whether its bold box
// was checked when it opened, which tells the record it shows.
void OnFontDialog(bool* boldShown, const std::function<void(FontStyleDialog&)>& action)
{
    // Must be called before the click that opens the dialog, because that click does not return
    // until the modal dialog has closed. The handler keeps the pointer, so the caller's bool has
    // to live until then.
    ModalDriver::OnNext<FontStyleDialog>([boldShown, action](FontStyleDialog* dialog) {
        *boldShown = dialog->findChild<QCheckBox*>(QStringLiteral("CHK(3)"))->isChecked();
        // Runs after the bold box has been read, since an action may change that box.
        action(*dialog);
    });
}

}  // namespace

// Qt Test runs init() before and cleanup() after every test function and every data row, so each
// row gets its own folder, script of answers and window, and no row sees what another chose.
class TestMainWindowPickers : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void fileButtons_data();
    void fileButtons();
    void colorButton();
    void backgroundImageSelectsItsOption();
    void illustrationSelectsBelowOnlyFromNone_data();
    void illustrationSelectsBelowOnlyFromNone();
    void fontButtons();
    void fontStyleIsAskedThroughTheDialogService();
    void longFontSummaryShowsWhole();
    void addButtonAfterChoiceAndCancel();
    void createWithoutOutputFileWritesNothing();
    void cancelLeavesEveryFieldAndTheAlbumUnchanged_data();
    void cancelLeavesEveryFieldAndTheAlbumUnchanged();
    void cancelledOutputFileStillCreatesThePage();
    void linkFieldIsEmptiedOnlyOnRequest_data();
    void linkFieldIsEmptiedOnlyOnRequest();
    void linkTargetTakesAWebAddress();

private:
    // An album file in the test's folder with every picked field set, opened in the window:
    // the window then shows it unmodified.
    void OpenFullAlbum();

    // Holds the album files and pages a test writes. It goes last in cleanup(), after the window
    // that was opened on its path.
    std::unique_ptr<QTemporaryDir> m_folder;
    // Queued answers go in before a click; the recorded requests and prompts are read after it. It
    // is created before the window and released after it, so it is there for as long as the window
    // can ask.
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<MainWindow> m_window;
};

// Builds the fixture in the order folder, dialogs, window. If the folder cannot be created the
// QVERIFY fails here, and Qt Test then skips the test function.
void TestMainWindowPickers::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    m_dialogs = std::make_unique<ScriptedDialogs>();
    m_window = OpenWindow(m_folder->path());
}

// Takes the fixture down in the reverse order of init(). Qt Test calls it after a failed test as
// well, so the next row starts clean.
void TestMainWindowPickers::cleanup()
{
    m_window.reset();
    m_dialogs.reset();
    Paths::SetApplicationDirectoryForTesting(QString());
    m_folder.reset();
    // With the window gone, a top-level widget that is still visible was left open by the test.
    // The message gives its object name.
    for (const QWidget* w : QApplication::topLevelWidgets())
        QVERIFY2(!w->isVisible(), qPrintable(w->objectName()));
}

// Each row pairs a picker button with the label that takes its answer. For the link pickers the
// label is the button's number plus 6: button 10 fills label 16, button 15 fills label 21.
void TestMainWindowPickers::fileButtons_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("label");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("shown");

    QTest::newRow("background image") << 1 << 6 << "/pics/back.jpg" << "/pics/back.jpg";
    QTest::newRow("output file") << 2 << 7 << "/site/album.htm" << "/site/album.htm";
    // The one row where the text shown differs from the file chosen: a name without an extension
    // gets ".htm".
    QTest::newRow("output file without .htm gets it") << 2 << 7 << "/site/album" << "/site/album.htm";
    QTest::newRow("upper illustration") << 4 << 9 << "/pics/top.gif" << "/pics/top.gif";
    QTest::newRow("lower illustration") << 6 << 11 << "/pics/foot.png" << "/pics/foot.png";
    // An ".html" name is kept as it is, with no ".htm" put after it.
    QTest::newRow("home page target") << 10 << 16 << "/site/index.html" << "/site/index.html";
    QTest::newRow("home page image") << 11 << 17 << "/pics/home.gif" << "/pics/home.gif";
    QTest::newRow("next page target") << 12 << 18 << "/site/p2.htm" << "/site/p2.htm";
    QTest::newRow("next page image") << 13 << 19 << "/pics/next.gif" << "/pics/next.gif";
    // The capital extension must come through untouched, neither lowered nor doubled into
    // "p0.HTM.htm".
    QTest::newRow("previous page target") << 14 << 20 << "/site/p0.HTM" << "/site/p0.HTM";
    QTest::newRow("previous page image") << 15 << 21 << "/pics/prev.gif" << "/pics/prev.gif";
}

// Presses the same button twice, first with a file queued and then with a cancel, and afterwards
// checks both recorded questions together.
void TestMainWindowPickers::fileButtons()
{
    QFETCH(int, button);
    QFETCH(int, label);
    QFETCH(QString, chosen);
    QFETCH(QString, shown);

    // The answer has to be queued before the click, because the question is asked and answered
    // while the click is handled.
    m_dialogs->QueueFiles({chosen});
    Click(*m_window, PickerButton(*m_window, button));
    QCOMPARE(DisplayLabel(*m_window, label)->text(), shown);

    // A cancel keeps the choice.
    m_dialogs->QueueFileCancel();
    Click(*m_window, PickerButton(*m_window, button));
    QCOMPARE(DisplayLabel(*m_window, label)->text(), shown);

    // Each question starts from an empty name, not from what the label holds.
    // Pages are chosen with a save dialog, which takes a new name; pictures with an open dialog.
    const bool page = label == 7 || label == 16 || label == 18 || label == 20;
    // The cancelled question is recorded like the answered one, so two are expected and the loop
    // checks both. The second one matters most: by then the label holds a path, and the question
    // must still start without a name.
    QCOMPARE(m_dialogs->FileRequests().size(), 2);
    for (const ScriptedDialogs::FileCall& call : m_dialogs->FileRequests()) {
        QVERIFY(call.question.fileName.isEmpty());
        QCOMPARE(call.owner, m_window.get());
        QCOMPARE(call.save, page);
    }
    // Both queued answers were used up. The loop that follows leaves out label 7, because the
    // window starts with an output file already named there.
    QCOMPARE(m_dialogs->PendingAnswers(), 0);
    // No other path label changed.
    for (int i : {6, 9, 11, 16, 17, 18, 19, 20, 21})
        if (i != label)
            QVERIFY2(DisplayLabel(*m_window, i)->text().isEmpty(), qPrintable(QString::number(i)));
    QVERIFY(m_dialogs->TakePrompts().isEmpty());
}

void TestMainWindowPickers::colorButton()
{
    const Rgb chosen{0x99, 0x66, 0x33};
    m_dialogs->QueueColor(chosen);
    Click(*m_window, PickerButton(*m_window, 0));
    // SwatchColor gives an optional, so the expected colour is wrapped in one; a swatch without a
    // colour then fails the comparison too.
    QCOMPARE(SwatchColor(*m_window, 5), std::optional<Rgb>(chosen));
    QCOMPARE(m_window->CurrentAlbum().Settings.BackgroundColor, chosen);

    m_dialogs->QueueColorCancel();
    Click(*m_window, PickerButton(*m_window, 0));
    QCOMPARE(SwatchColor(*m_window, 5), std::optional<Rgb>(chosen));
    QCOMPARE(m_dialogs->ColorRequests().size(), 2);
    // Each dialog starts on the colour the swatch shows: white at start, then the one chosen.
    QCOMPARE(m_dialogs->ColorRequests().at(0).question.startColor, (Rgb{0xFF, 0xFF, 0xFF}));
    QCOMPARE(m_dialogs->ColorRequests().at(1).question.startColor, chosen);
    // Neither choosing a colour nor cancelling moves an option: all three groups are still at
    // their start state.
    QCOMPARE(CheckedOptions(*m_window), (QList<int>{0, 2, 5}));
}

// Follows the background group through a cancel, a first choice and a second choice. The colour
// button goes with option 0 and is disabled as soon as a chosen image moves the group to option 1.
void TestMainWindowPickers::backgroundImageSelectsItsOption()
{
    // The "..." of the background image is on the panel and takes a real click.
    QPushButton* imageButton = PickerButton(*m_window, 1);
    QVERIFY(imageButton->isVisible());
    QVERIFY(imageButton->width() > 0 && imageButton->height() > 0);

    m_dialogs->QueueFileCancel();
    Click(*m_window, imageButton);
    // The option moves on an accepted file, not on the click itself, so after a cancel option 0 is
    // still on and the colour button is still enabled.
    QCOMPARE(CheckedOptions(*m_window), (QList<int>{0, 2, 5}));
    QVERIFY(PickerButton(*m_window, 0)->isEnabled());
    QVERIFY(DisplayLabel(*m_window, 6)->text().isEmpty());

    m_dialogs->QueueFiles({QStringLiteral("/pics/paper.gif")});
    Click(*m_window, imageButton);
    QCOMPARE(CheckedOptions(*m_window), (QList<int>{1, 2, 5}));
    QVERIFY(!PickerButton(*m_window, 0)->isEnabled());
    QVERIFY(imageButton->isEnabled());
    const AlbumSettings settings = m_window->CurrentAlbum().Settings;
    QVERIFY(settings.UseBackgroundImage);
    QCOMPARE(settings.BackgroundImage, QStringLiteral("/pics/paper.gif"));

    // Chosen again with the option already on: still on, still the image button enabled.
    m_dialogs->QueueFiles({QStringLiteral("/pics/other.gif")});
    Click(*m_window, imageButton);
    QCOMPARE(CheckedOptions(*m_window), (QList<int>{1, 2, 5}));
    QVERIFY(!PickerButton(*m_window, 0)->isEnabled());
    QCOMPARE(DisplayLabel(*m_window, 6)->text(), QStringLiteral("/pics/other.gif"));
}

// Options 2, 3 and 4 stand for none, above and below in the upper heading, and 5, 6 and 7 for the
// same in the lower one. Only a chosen file on "none" moves the option: 2 becomes 4 and 5 becomes
// 7.
void TestMainWindowPickers::illustrationSelectsBelowOnlyFromNone_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("before");  // the option selected before the choice
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<int>("after");
    QTest::addColumn<int>("placementBefore");  // IllustrationPlacement of the heading, after

    QTest::newRow("upper, none becomes below") << 4 << 2 << false << 4 << int(IllustrationPlacement::Below);
    QTest::newRow("upper, above stays above") << 4 << 3 << false << 3 << int(IllustrationPlacement::Above);
    QTest::newRow("upper, below stays below") << 4 << 4 << false << 4 << int(IllustrationPlacement::Below);
    QTest::newRow("upper, cancel leaves none") << 4 << 2 << true << 2 << int(IllustrationPlacement::None);
    QTest::newRow("lower, none becomes below") << 6 << 5 << false << 7 << int(IllustrationPlacement::Below);
    QTest::newRow("lower, above stays above") << 6 << 6 << false << 6 << int(IllustrationPlacement::Above);
    QTest::newRow("lower, cancel leaves none") << 6 << 5 << true << 5 << int(IllustrationPlacement::None);
}

// Sets the starting option with a real click, answers the picker, then checks the radio buttons
// and the album separately, so that a change reaching only one of them is noticed.
void TestMainWindowPickers::illustrationSelectsBelowOnlyFromNone()
{
    QFETCH(int, button);
    QFETCH(int, before);
    QFETCH(bool, cancel);
    QFETCH(int, after);
    QFETCH(int, placementBefore);

    // The upper heading's controls are on panel 1 and the lower one's on panel 2. The panel is
    // brought up first because the option is clicked with the mouse.
    const int panel = button == 4 ? 1 : 2;
    ShowPanel(*m_window, panel);
    QRadioButton* start = Option(*m_window, before);
    // Clicks near the left edge, on the round indicator. A radio button reacts only over its
    // indicator and caption, so the default click in the middle could miss when the button is
    // wider than its caption.
    QTest::mouseClick(start, Qt::LeftButton, {}, QPoint(8, start->height() / 2));
    QVERIFY(start->isChecked());

    if (cancel)
        m_dialogs->QueueFileCancel();
    else
        m_dialogs->QueueFiles({QStringLiteral("/pics/ill.gif")});
    Click(*m_window, PickerButton(*m_window, button));

    QVERIFY(Option(*m_window, after)->isChecked());
    // A named copy, because the two references below point into it and are used until the end of
    // the test.
    const AlbumSettings settings = m_window->CurrentAlbum().Settings;
    const HeadingSettings& heading = button == 4 ? settings.Upper : settings.Lower;
    const HeadingSettings& other = button == 4 ? settings.Lower : settings.Upper;
    QCOMPARE(int(heading.Placement), placementBefore);
    QCOMPARE(heading.Illustration, cancel ? QString() : QStringLiteral("/pics/ill.gif"));
    // The heading that was not touched must keep no placement and no picture, which shows that the
    // two buttons do not write to each other's record.
    QCOMPARE(other.Placement, IllustrationPlacement::None);
    QVERIFY(other.Illustration.isEmpty());
    // The background buttons are not touched by the heading options.
    QVERIFY(PickerButton(*m_window, 0)->isEnabled());
    QVERIFY(PickerButton(*m_window, 1)->isEnabled());
}

// Uses the real dialog three times in one window, and the order matters: the first part makes the
// upper record bold, the second relies on that to tell the lower record from the upper, and the
// third reopens the upper one.
void TestMainWindowPickers::fontButtons()
{
    // Preset to the opposite of what the dialog should show, here and before each later use, so
    // the check fails if the handler never ran.
    bool boldShown = true;
    // Upper heading: bold set and stored with "決定".
    OnFontDialog(&boldShown, [](FontStyleDialog& dialog) {
        auto* bold = dialog.findChild<QCheckBox*>(QStringLiteral("CHK(3)"));
        bold->setChecked(true);
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("BTN(0)")), Qt::LeftButton);
    });
    Click(*m_window, PickerButton(*m_window, 3));
    QVERIFY(!boldShown);
    QVERIFY(m_window->CurrentAlbum().Styles[0].Bold);
    QCOMPARE(DisplayLabel(*m_window, 8)->text(), DescribeFontStyle(m_window->CurrentAlbum().Styles[0]));
    // Checked apart from the comparison above, which would also hold if the summary and the label
    // were both wrong in the same way.
    QVERIFY2(DisplayLabel(*m_window, 8)->text().contains(QStringLiteral("BOLD")),
             qPrintable(DisplayLabel(*m_window, 8)->text()));
    QVERIFY(DisplayLabel(*m_window, 10)->text().isEmpty());

    // Lower heading, never edited, closed with "閉じる": the summary is empty.
    boldShown = true;
    OnFontDialog(&boldShown, [](FontStyleDialog& dialog) {
        dialog.findChild<QCheckBox*>(QStringLiteral("CHK(3)"))->setChecked(true);
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("BTN(1)")), Qt::LeftButton);
    });
    Click(*m_window, PickerButton(*m_window, 5));
    QVERIFY(!boldShown);  // the lower record, not the upper one just made bold
    // The bold box was checked in the dialog, but BTN(1) leaves without storing, so the record
    // still equals a default one.
    QCOMPARE(m_window->CurrentAlbum().Styles[1], FontStyle{});
    QVERIFY(DisplayLabel(*m_window, 10)->text().isEmpty());

    // The upper one reopened and closed: the summary is made again from the stored record.
    DisplayLabel(*m_window, 8)->setText(QStringLiteral("stale"));
    boldShown = false;
    // Closes the dialog by its window rather than by one of its buttons, which must also keep the
    // stored record.
    OnFontDialog(&boldShown, [](FontStyleDialog& dialog) { dialog.close(); });
    Click(*m_window, PickerButton(*m_window, 3));
    QVERIFY(boldShown);
    // The label was overwritten with "stale" before the click, so a match proves that the summary
    // was written again even though the record did not change.
    QCOMPARE(DisplayLabel(*m_window, 8)->text(), DescribeFontStyle(m_window->CurrentAlbum().Styles[0]));
    QVERIFY(m_window->CurrentAlbum().Styles[0].Bold);
}

// No modal handler is set here, unlike in fontButtons(). The record queued below comes back
// through the dialog service, and the test checks what the panel sent with each question and what
// it did with the answer.
void TestMainWindowPickers::fontStyleIsAskedThroughTheDialogService()
{
    // A scripted answer stands in for the dialog: nothing is shown, and the panel takes the
    // record as the dialog would have given it.
    FontStyle edited;
    edited.FontName = QStringLiteral("IPAGothic");
    edited.Size = 5;
    edited.Bold = true;
    edited.UseTextColor = true;
    edited.TextColor = Rgb{255, 0, 0};
    m_dialogs->QueueFontStyle(edited);
    Click(*m_window, PickerButton(*m_window, 3));
    QCOMPARE(m_dialogs->FontStyleRequests().size(), 1);
    // The question carries the record being edited, which in a new window is a default one.
    QCOMPARE(m_dialogs->FontStyleRequests().at(0).style, FontStyle{});
    QCOMPARE(m_window->CurrentAlbum().Styles[0], edited);
    QCOMPARE(DisplayLabel(*m_window, 8)->text(), DescribeFontStyle(edited));
    QVERIFY(m_window->isWindowModified());

    // Asked again, it starts from the record just taken; a cancel keeps it.
    m_dialogs->QueueFontStyleCancel();
    Click(*m_window, PickerButton(*m_window, 3));
    QCOMPARE(m_dialogs->FontStyleRequests().size(), 2);
    // The second question must carry the edited record, which shows that the panel stored the
    // answer and did not only update its summary.
    QCOMPARE(m_dialogs->FontStyleRequests().at(1).style, edited);
    QCOMPARE(m_window->CurrentAlbum().Styles[0], edited);
    QCOMPARE(m_dialogs->PendingAnswers(), 0);
}

// Fills in every part of the style through the dialog, then compares the height the wrapped
// summary needs with the height its label really has at the window's smallest size.
void TestMainWindowPickers::longFontSummaryShowsWhole()
{
    // A long family name with every piece set: the summary runs over several lines, and all of
    // them show, "BOLD" at the end included.
    bool boldShown = true;
    OnFontDialog(&boldShown, [](FontStyleDialog& dialog) {
        dialog.findChild<QCheckBox*>(QStringLiteral("CHK(0)"))->setChecked(true);
        dialog.findChild<QLabel*>(QStringLiteral("DSP(0)"))->setText(QStringLiteral("Very Long Family Name For Headings Of Albums"));
        dialog.findChild<QScrollBar*>(QStringLiteral("HSCR"))->setValue(7);
        dialog.findChild<QCheckBox*>(QStringLiteral("CHK(1)"))->setChecked(true);
        dialog.findChild<QCheckBox*>(QStringLiteral("CHK(2)"))->setChecked(true);
        dialog.findChild<QCheckBox*>(QStringLiteral("CHK(3)"))->setChecked(true);
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("BTN(0)")), Qt::LeftButton);
    });
    Click(*m_window, PickerButton(*m_window, 3));
    QLabel* summary = DisplayLabel(*m_window, 8);
    QVERIFY(summary->text().endsWith(QStringLiteral("BOLD")));
    // The window as narrow as it goes, where the summary has least room.
    m_window->resize(m_window->minimumSize());
    // Lets the pending resize and layout events run; without this the label's rectangle could
    // still be the one from before the resize.
    QApplication::processEvents();
    // Measures the text wrapped to the label's present width. The height of the result is what the
    // text needs, even where that is more than the label has.
    const QRect text = summary->fontMetrics().boundingRect(summary->contentsRect(), Qt::TextWordWrap, summary->text());
    // Guards the test itself. With a line spacing of 16 px the text must need more than 32 px; a
    // summary that fitted in two lines would let the next check pass without proving anything.
    QVERIFY2(text.height() > 2 * summary->fontMetrics().lineSpacing(),
             "the summary should need more than two lines at this width");
    QVERIFY2(summary->contentsRect().height() >= text.height(),
             qPrintable(QStringLiteral("%1 px shown of %2").arg(summary->contentsRect().height()).arg(text.height())));
}

// Adds two pictures with one question, then cancels a second one, and checks the list, the
// selection, the count label and the caption field.
void TestMainWindowPickers::addButtonAfterChoiceAndCancel()
{
    m_dialogs->QueueFiles({QStringLiteral("/pics/a.gif"), QStringLiteral("/pics/b.gif")});
    Click(*m_window, PickerButton(*m_window, 7));
    QListView* list = ImageListBox(*m_window);
    QCOMPARE(Lines(*list, ImageListModel::PathRole), (QStringList{"/pics/a.gif", "/pics/b.gif"}));
    // Rows count from 0, so row 1 is b.gif: the last picture added becomes the selected one. The
    // field checked below then shows its file name without the folder.
    QCOMPARE(SelectedRow(*list), 1);
    QCOMPARE(DisplayLabel(*m_window, 14)->text(), QStringLiteral("2"));
    QCOMPARE(Control<QPlainTextEdit>(*m_window, QStringLiteral("FLD(3)"))->toPlainText(), QStringLiteral("b.gif"));

    // A cancel adds nothing and still shows the line count.
    DisplayLabel(*m_window, 14)->setText(QStringLiteral("stale"));
    m_dialogs->QueueFileCancel();
    Click(*m_window, PickerButton(*m_window, 7));
    QCOMPARE(RowCount(*list), 2);
    QCOMPARE(SelectedRow(*list), 1);
    // "stale" was put in the label before the cancel, so "2" can only come from the count being
    // written again.
    QCOMPARE(DisplayLabel(*m_window, 14)->text(), QStringLiteral("2"));
    QCOMPARE(m_dialogs->FileRequests().size(), 2);
    QVERIFY(m_dialogs->TakePrompts().isEmpty());
}

// Loads an album without an output file and presses create: one error is shown, nothing is written
// and the window stays open.
void TestMainWindowPickers::createWithoutOutputFileWritesNothing()
{
    // No picker empties the output file; an album can come without one.
    m_window->LoadAlbum(AlbumDefaults::StartAlbum(QString()));
    QVERIFY(DisplayLabel(*m_window, 7)->text().isEmpty());

    Click(*m_window, Control<QPushButton>(*m_window, QStringLiteral("BTN(0)")));
    // Waits for the create run to end; prompts and files looked at earlier could miss what it
    // still does.
    QVERIFY(WaitForCreate(*m_window));

    const QList<ScriptedDialogs::Prompt> shown = m_dialogs->TakePrompts();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).kind, ScriptedDialogs::Prompt::Error);
    QVERIFY(!shown.at(0).text.isEmpty());
    // Hidden entries are listed too, so a leftover temporary file with a dotted name would also
    // fail the check.
    QVERIFY(QDir(m_folder->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    QVERIFY(m_window->isVisible());
}

// Every text field gets a different value, so a field that was cleared or swapped with another
// shows up. The album goes through a saved file because a window that has just opened one counts
// as unmodified, which the callers need in order to notice any change.
void TestMainWindowPickers::OpenFullAlbum()
{
    Album album = AlbumDefaults::StartAlbum(m_folder->filePath(QStringLiteral("site/index.htm")));
    AlbumSettings& s = album.Settings;
    // UseBackgroundImage is not set along with the image below. With that option on the colour
    // button would be disabled, and the "background colour" row could not ask its question.
    s.BackgroundColor = Rgb{0x99, 0x66, 0x33};
    s.BackgroundImage = QStringLiteral("/pics/back.jpg");
    s.Upper.Illustration = QStringLiteral("/pics/top.gif");
    s.Lower.Illustration = QStringLiteral("/pics/foot.png");
    s.Home = {QStringLiteral("https://example.org/"), QStringLiteral("/pics/home.gif")};
    s.Next = {QStringLiteral("/site/p2.htm"), QStringLiteral("/pics/next.gif")};
    s.Previous = {QStringLiteral("/site/p0.htm"), QStringLiteral("/pics/prev.gif")};
    const QString path = m_folder->filePath(QStringLiteral("full.quillory"));
    QVERIFY(AlbumFile::Save(album, path).Ok);
    QVERIFY(m_window->OpenAlbumFile(path));
    QVERIFY(!m_window->isWindowModified());
}

// Buttons are given by object name because the address buttons have no SBTN number. The font
// buttons 3 and 5 and the add button 7 have no row here; their cancels are tested in their own
// functions.
void TestMainWindowPickers::cancelLeavesEveryFieldAndTheAlbumUnchanged_data()
{
    QTest::addColumn<QString>("button");

    QTest::newRow("background colour") << "SBTN(0)";
    QTest::newRow("background image") << "SBTN(1)";
    QTest::newRow("output file") << "SBTN(2)";
    QTest::newRow("upper illustration") << "SBTN(4)";
    QTest::newRow("lower illustration") << "SBTN(6)";
    for (int b = 10; b <= 15; ++b)
        QTest::newRow(qPrintable(QStringLiteral("link file SBTN(%1)").arg(b))) << QStringLiteral("SBTN(%1)").arg(b);
    for (int k = 0; k < 3; ++k)
        QTest::newRow(qPrintable(QStringLiteral("link address LinkTargetUrl(%1)").arg(k)))
            << QStringLiteral("LinkTargetUrl(%1)").arg(k);
}

void TestMainWindowPickers::cancelLeavesEveryFieldAndTheAlbumUnchanged()
{
    QFETCH(QString, button);
    OpenFullAlbum();
    const Album before = m_window->CurrentAlbum();
    QStringList shown;
    for (int i : {6, 7, 9, 11, 16, 17, 18, 19, 20, 21})
        shown.append(DisplayLabel(*m_window, i)->text());
    // The check after the cancel means something only if no field starts out empty, since emptying
    // an empty field would go unnoticed.
    QVERIFY(!shown.contains(QString()));

    // Nothing queued: the question is cancelled.
    auto* pushed = Control<QPushButton>(*m_window, button);
    QVERIFY(pushed);
    Click(*m_window, pushed);

    // The rows ask for a file, a colour or an address. Adding the three counts shows that exactly
    // one question was asked, whichever kind the button uses, and that the click did reach it.
    QCOMPARE(m_dialogs->FileRequests().size() + m_dialogs->ColorRequests().size()
                 + m_dialogs->TextRequests().size(),
             1);
    QStringList after;
    for (int i : {6, 7, 9, 11, 16, 17, 18, 19, 20, 21})
        after.append(DisplayLabel(*m_window, i)->text());
    QCOMPARE(after, shown);
    QCOMPARE(SwatchColor(*m_window, 5), std::optional<Rgb>(Rgb{0x99, 0x66, 0x33}));
    // Compares the whole album, so parts that no label shows are covered as well.
    QVERIFY(m_window->CurrentAlbum() == before);
    QVERIFY(!m_window->isWindowModified());
    QVERIFY(m_dialogs->TakePrompts().isEmpty());
}

// Cancels the output file question and then creates the page, which must still go to the file
// named before the cancel.
void TestMainWindowPickers::cancelledOutputFileStillCreatesThePage()
{
    const QString page = DisplayLabel(*m_window, 7)->text();
    QVERIFY(!page.isEmpty());
    Click(*m_window, PickerButton(*m_window, 2));  // cancelled
    QCOMPARE(DisplayLabel(*m_window, 7)->text(), page);

    Click(*m_window, Control<QPushButton>(*m_window, QStringLiteral("BTN(0)")));
    QVERIFY(WaitForCreate(*m_window));
    QVERIFY(m_dialogs->TakePrompts().isEmpty());
    // The signature at the start shows that the page writer made the file, not merely that some
    // file is there.
    QVERIFY(ReadFile(page).startsWith(PageWriter::PageSignature()));
}

// The loops give 3 links × 2 fields × 2 ways of emptying, 12 rows, and the Backspace row makes 13.
void TestMainWindowPickers::linkFieldIsEmptiedOnlyOnRequest_data()
{
    QTest::addColumn<int>("link");     // 0 home, 1 next, 2 previous
    QTest::addColumn<bool>("image");   // the link's image, not its target
    QTest::addColumn<int>("key");      // 0: the "×" button; else the key pressed on the field

    const char* const names[] = {"home", "next", "previous"};
    for (int k = 0; k < 3; ++k) {
        for (bool image : {false, true}) {
            const QString what = QString::fromLatin1(names[k]) + (image ? u" image"_qs : u" target"_qs);
            QTest::newRow(qPrintable(what + u", ×"_qs)) << k << image << 0;
            QTest::newRow(qPrintable(what + u", Delete"_qs)) << k << image << int(Qt::Key_Delete);
        }
    }
    QTest::newRow("home target, Backspace") << 0 << false << int(Qt::Key_Backspace);
}

void TestMainWindowPickers::linkFieldIsEmptiedOnlyOnRequest()
{
    QFETCH(int, link);
    QFETCH(bool, image);
    QFETCH(int, key);
    OpenFullAlbum();
    // Targets have the even labels and images the odd ones after them: the next page's image is 16
    // + 2 * 1 + 1 = 19.
    const int label = 16 + 2 * link + (image ? 1 : 0);
    PathLabel* field = Control<PathLabel>(*m_window, QStringLiteral("DSP(%1)").arg(label));
    QVERIFY(field);

    // Other keys on the field change nothing.
    ShowPanel(*m_window, 5);
    field->setFocus(Qt::TabFocusReason);
    // Focus can arrive a little after setFocus(), so this waits for it; keys sent earlier would
    // not test the field as the user has it.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(field));
    QTest::keyClick(field, Qt::Key_A);
    // Delete empties the field only without a modifier, so Shift+Delete must leave it alone.
    QTest::keyClick(field, Qt::Key_Delete, Qt::ShiftModifier);
    QVERIFY(!field->text().isEmpty());
    QVERIFY(!m_window->isWindowModified());

    if (key == 0) {
        auto* clear = Control<QPushButton>(
            *m_window, QString::fromLatin1(image ? "LinkImageClear(%1)" : "LinkTargetClear(%1)").arg(link));
        QVERIFY(clear);
        // The button shows only "×", which tells a screen reader nothing, so it needs a name of
        // its own.
        QVERIFY(!clear->accessibleName().isEmpty());
        // The policy may hold more than the Tab bit, so it is masked before the comparison.
        QCOMPARE(clear->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
        Click(*m_window, clear);
    } else {
        QTest::keyClick(field, Qt::Key(key));
    }

    QVERIFY(field->text().isEmpty());
    // Kept as a named copy because the pointers below refer to its members.
    const AlbumSettings s = m_window->CurrentAlbum().Settings;
    const LinkSettings* links[] = {&s.Home, &s.Next, &s.Previous};
    for (int k = 0; k < 3; ++k) {
        // Checks all six link fields, not only the one emptied. For the next page's image,
        // links[1]->Image must be empty and the other five must still hold their values.
        QCOMPARE(links[k]->Target.isEmpty(), k == link && !image);
        QCOMPARE(links[k]->Image.isEmpty(), k == link && image);
    }
    QVERIFY(m_window->isWindowModified());
    QVERIFY(m_dialogs->FileRequests().isEmpty());
    QVERIFY(m_dialogs->TakePrompts().isEmpty());
}

// Enters an address twice and follows the second one through the label, the album and the written
// page, where it must arrive exactly as typed.
void TestMainWindowPickers::linkTargetTakesAWebAddress()
{
    const QString page = DisplayLabel(*m_window, 7)->text();
    // The space, the "&" and the "%41" would each show a conversion, such as "%20", "&amp;" or
    // "A". QString::arg() would also take "%41" for a place marker if the address were used as its
    // pattern.
    const QString address = QStringLiteral("https://example.org/a b?q=1&r=%41#top");
    m_dialogs->QueueText(QStringLiteral("https://example.org/"));
    Click(*m_window, Control<QPushButton>(*m_window, QStringLiteral("LinkTargetUrl(0)")));
    QCOMPARE(DisplayLabel(*m_window, 16)->text(), QStringLiteral("https://example.org/"));
    // Asked again, the question starts from the address shown.
    m_dialogs->QueueText(address);
    Click(*m_window, Control<QPushButton>(*m_window, QStringLiteral("LinkTargetUrl(0)")));
    QCOMPARE(m_dialogs->TextRequests().size(), 2);
    QCOMPARE(m_dialogs->TextRequests().at(1).initial, QStringLiteral("https://example.org/"));
    QCOMPARE(m_dialogs->TextRequests().at(1).owner, m_window.get());
    QCOMPARE(DisplayLabel(*m_window, 16)->text(), address);
    QCOMPARE(m_window->CurrentAlbum().Settings.Home.Target, address);
    QVERIFY(m_window->isWindowModified());
    QVERIFY(m_dialogs->FileRequests().isEmpty());

    Click(*m_window, Control<QPushButton>(*m_window, QStringLiteral("BTN(0)")));
    QVERIFY(WaitForCreate(*m_window));
    QVERIFY(m_dialogs->TakePrompts().isEmpty());
    const QByteArray written = ReadFile(page);
    // The bytes are compared with their indentation and CRLF line end, and the address stands in
    // the href without any character replaced.
    QVERIFY2(written.contains("        <a href=\"https://example.org/a b?q=1&r=%41#top\"\r\n          >"),
             written.constData());
}

// Supplies main() with an application object for the widgets. The .moc include after it is needed
// because the Q_OBJECT class is declared in a source file, not in a header.
QTEST_MAIN(TestMainWindowPickers)
#include "tst_mainwindow_pickers.moc"
