// The main window driven as a user drives it: start-up values, the panel switch, the scroll
// bars and their labels, the background option, Create, View and Close, the comment box, and
// the image list buttons.

#include "mainwindow_support.h"

#include "core/AlbumDefaults.h"
#include "core/PathHelpers.h"
#include "OpenedUrls.h"
#include "ScriptedDialogs.h"
#include "platform/UserPrompts.h"
#include "ui/widgets/ImageListView.h"
#include "ui/MainWindow.h"
#include "ui/panels/ImageListPanel.h"
#include "ui/widgets/PreviewBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <QWindow>

#include <functional>

using namespace MainWindowSupport;

namespace {

// Builds the object name the tests look controls up by: Name("DSP", 3) gives "DSP(3)". The tag is
// read as Latin-1, so it has to stay plain ASCII or Latin-1 text.
QString Name(const char* tag, int index)
{
    return QStringLiteral("%1(%2)").arg(QLatin1String(tag)).arg(index);
}

// Clicks one arrow of a scroll bar where the style draws it.
void ClickArrow(QScrollBar* bar, QStyle::SubControl arrow)
{
    // The style lays the bar out from this option and not from the widget. initFrom() fills in
    // just the general part (rectangle, state, palette, direction), so orientation, range,
    // position and steps are copied by hand; without them the arrow's rectangle would be worked
    // out for some other bar.
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    option.subControls = QStyle::SC_All;
    const QRect rect = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, arrow, bar);
    // The rectangle is in the bar's own coordinates, which is what mouseClick() expects, so no
    // mapping is needed.
    QTest::mouseClick(bar, Qt::LeftButton, {}, rect.center());
}

// The arrow is located afresh before each click. A count of 0 does nothing, which lets a data row
// leave one direction out.
void ClickArrowTimes(QScrollBar* bar, QStyle::SubControl arrow, int times)
{
    for (int i = 0; i < times; ++i)
        ClickArrow(bar, arrow);
}

// QCOMPARE returns from the function it stands in. A mismatch marks the running test as failed and
// ends this comparison, but the caller carries on with its next statement, so a call is best
// placed last in a test. A field added to AlbumSettings has to be added here too, or a difference
// in it goes unnoticed.
void CompareSettings(const AlbumSettings& actual, const AlbumSettings& expected)
{
    QCOMPARE(actual.PageTitle, expected.PageTitle);
    QCOMPARE(actual.Rows, expected.Rows);
    QCOMPARE(actual.Columns, expected.Columns);
    QCOMPARE(actual.CellSpacing, expected.CellSpacing);
    QCOMPARE(actual.CellPadding, expected.CellPadding);
    QCOMPARE(actual.Border, expected.Border);
    QCOMPARE(actual.BackgroundColor, expected.BackgroundColor);
    QCOMPARE(actual.UseBackgroundImage, expected.UseBackgroundImage);
    QCOMPARE(actual.BackgroundImage, expected.BackgroundImage);
    QCOMPARE(actual.OutputFile, expected.OutputFile);
    // Both headings have the same fields, so one body checks them: round 0 takes the upper
    // heading, round 1 the lower.
    for (int h = 0; h < 2; ++h) {
        const HeadingSettings& a = h == 0 ? actual.Upper : actual.Lower;
        const HeadingSettings& e = h == 0 ? expected.Upper : expected.Lower;
        QCOMPARE(a.WriteText, e.WriteText);
        QCOMPARE(a.Align, e.Align);
        QCOMPARE(a.Text, e.Text);
        QCOMPARE(a.Placement, e.Placement);
        QCOMPARE(a.Illustration, e.Illustration);
    }
    QCOMPARE(actual.ImageWidth, expected.ImageWidth);
    QCOMPARE(actual.ImageHeight, expected.ImageHeight);
    QCOMPARE(actual.BlankEmptyCells, expected.BlankEmptyCells);
    QCOMPARE(actual.BlankMissingFiles, expected.BlankMissingFiles);
    QCOMPARE(actual.CommentAlign, expected.CommentAlign);
    QCOMPARE(actual.CommentVAlign, expected.CommentVAlign);
    // The first pair is written out with its type so that the list's element type can be deduced;
    // the braced pairs after it are converted to that type.
    for (const auto& [a, e] : {std::pair{actual.Home, expected.Home}, {actual.Next, expected.Next},
                               {actual.Previous, expected.Previous}}) {
        QCOMPARE(a.Target, e.Target);
        QCOMPARE(a.Image, e.Image);
    }
}

}  // namespace

// Qt Test runs init() before and cleanup() after each test function, and again for each row of a
// data-driven one, so no test sees the files, prompts or settings another has left. A slot whose
// name ends in _data supplies the rows for the slot without that ending. Helpers stay out of the
// slots section, because a private slot without arguments would be run as a test.
class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startCaptions_data();
    void startCaptions();
    void startValues();
    void panelSwitch();
    void typedPanelNameSwitchesNothing();
    void scrollBars_data();
    void scrollBars();
    void borderShowsNoneAtZero();
    void typedAlignmentSelectsNoEntry();
    void chosenAlignmentIsItsItemData();
    void typingOverAChosenAlignmentDropsTheChoice_data();
    void typingOverAChosenAlignmentDropsTheChoice();
    void backgroundOptionEnablesItsButton();

    void createAtOnceWritesTheDefaultPage();
    void createStoresTheCommentBeingEdited();
    void selectionChangeStoresTheComment();
    void createErrorKeepsSettingsAndOldPage();
    void createErrorForAnUnwritablePath();
    void viewOpensThePageOfTheLastCreate();

    void addOneAndSeveralFiles_data();
    void addOneAndSeveralFiles();
    void removeInTheMiddle();
    void removeWithNoSelection();
    void clearAnsweredNoThenYes();
    void droppedItemsThatAreNoImagesAreReported();
    void addingToAFullListSaysSo();
    void selectingAnImageShowsItsPreview();

    void closeEndsTheProgram();

private:
    // Usable between init() and cleanup(), while m_folder holds a folder.
    QString appFolder() const { return m_folder->path(); }
    // The page path the window starts with. It lies in the temporary folder because init() opens
    // the window with that folder, so Create writes nothing outside it unless a test picks another
    // output file.
    QString defaultPagePath() const { return appFolder() + QStringLiteral("/Sample.htm"); }
    // Adds files through "追加" with the scripted open dialog.
    void addThroughPicker(const QStringList& files);

    // The order of these three matters: members are destroyed last to first, so the window goes
    // before the dialogs it may ask and before the folder it writes into. cleanup() follows the
    // same order by hand.
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<MainWindow> m_window;
};

// The folder comes first because its path is handed to the window, and the scripted dialogs are in
// place before the window opens. If the folder cannot be made, the QVERIFY fails and the test
// function is not run.
void TestMainWindow::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    m_dialogs = std::make_unique<ScriptedDialogs>();
    m_window = OpenWindow(appFolder());
}

void TestMainWindow::cleanup()
{
    // The window goes first, while the dialogs and the folder still exist.
    m_window.reset();
    m_dialogs.reset();
    // This setting is held by none of the fixture's objects, so dropping the window does not undo
    // it. It has to be changed here, or the next test would start with a directory that is about
    // to be deleted.
    Paths::SetApplicationDirectoryForTesting(QString());
    m_folder.reset();
    QVERIFY(QApplication::topLevelWidgets().isEmpty()
            || std::none_of(QApplication::topLevelWidgets().cbegin(), QApplication::topLevelWidgets().cend(),
                            [](const QWidget* w) { return w->isVisible(); }));
}

void TestMainWindow::addThroughPicker(const QStringList& files)
{
    // The answer must be queued before the click, since the click itself opens the dialog that
    // takes it.
    m_dialogs->QueueFiles(files);
    Click(*m_window, PickerButton(*m_window, 7));
}

void TestMainWindow::startCaptions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");

    // The names are object names, the captions UTF-8 text, hence the fromUtf8() calls below. The
    // numbering of the labels has a gap: there is no row for LBL(29).
    const std::pair<const char*, const char*> captions[] = {
        {"LBL(0)", "ページタイトル"}, {"LBL(1)", "行×"}, {"LBL(2)", "列"}, {"LBL(3)", "シート"},
        {"LBL(4)", "見出し上"}, {"LBL(5)", "配置"}, {"LBL(6)", "フォント"}, {"LBL(7)", "背景"},
        {"LBL(8)", "フォント"}, {"LBL(9)", "配置"}, {"LBL(10)", "見出し下"}, {"LBL(11)", "コメント"},
        {"LBL(12)", "横配置"}, {"LBL(13)", "縦配置"}, {"LBL(14)", "サイズ"}, {"LBL(15)", "枠"},
        {"LBL(16)", "隙間"}, {"LBL(17)", "Px×"}, {"LBL(18)", "Px"}, {"LBL(19)", "ファイル名"},
        {"LBL(20)", "イラスト"}, {"LBL(21)", "イラスト"}, {"LBL(22)", "画像"}, {"LBL(23)", "コメント"},
        {"LBL(24)", "画像数"}, {"LBL(25)", "サイズ"}, {"LBL(26)", "ホームページへ"},
        {"LBL(27)", "次のページへ"}, {"LBL(28)", "前のページへ"}, {"LBL(30)", "画像サイズ"},
        {"LBL(31)", "Pix×"}, {"LBL(32)", "Pix"},
        {"CHK(0)", "作成する"}, {"CHK(1)", "作成する"}, {"CHK(2)", "空の部分は、空白にする"},
        {"CHK(3)", "ファイルがない場合は、空白にする"},
        {"OPT(0)", "色指定"}, {"OPT(1)", "画像指定"}, {"OPT(2)", "つけない"}, {"OPT(3)", "見出しの上"},
        {"OPT(4)", "見出しの下"}, {"OPT(5)", "つけない"}, {"OPT(6)", "見出しの上"}, {"OPT(7)", "見出しの下"},
        {"BTN(0)", "作成"}, {"BTN(1)", "ビュー"}, {"BTN(9)", "閉じる"},
        {"SBTN(7)", "追加"}, {"SBTN(8)", "削除"}, {"SBTN(9)", "全消"},
        {"LinkTargetCaption(0)", "リンク先"}, {"LinkImageCaption(2)", "画像"},
    };
    // The control's name is also the row's tag, so a failed row says at once which control has the
    // wrong caption.
    for (const auto& [name, caption] : captions)
        QTest::newRow(name) << QString::fromUtf8(name) << QString::fromUtf8(caption);
    // The buttons that open a picker share the caption "...". 7, 8 and 9 are left out because they
    // have captions of their own in the table above.
    for (int i : {0, 1, 2, 3, 4, 5, 6, 10, 11, 12, 13, 14, 15})
        QTest::newRow(qPrintable(Name("SBTN", i))) << Name("SBTN", i) << QStringLiteral("...");
}

void TestMainWindow::startCaptions()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    // The lookup asks for a plain QWidget because the rows name labels as well as buttons. The
    // null check has to come before the casts, and its message names the control that was not
    // found.
    QWidget* control = m_window->findChild<QWidget*>(name);
    QVERIFY2(control, qPrintable(name));
    // Check boxes, radio buttons and push buttons all get their text() from QAbstractButton, so
    // one cast covers them. A new row must therefore name either a label or a button.
    if (auto* label = qobject_cast<QLabel*>(control))
        QCOMPARE(label->text(), caption);
    else
        QCOMPARE(qobject_cast<QAbstractButton*>(control)->text(), caption);
}

void TestMainWindow::startValues()
{
    MainWindow& w = *m_window;
    // windowTitle() returns the title with its "[*]" placeholder. Qt shows an asterisk in that
    // place while the window is marked as modified and nothing otherwise, which is why the flag is
    // checked next.
    QCOMPARE(w.windowTitle(), QStringLiteral("Quillory[*]"));
    QVERIFY(!w.isWindowModified());
    QTRY_VERIFY(!w.windowIcon().isNull());  // set once the window has been painted

    // In order: rows, columns, cell spacing, cell padding and border. The border is 0 at the
    // start, and 0 is shown as a word and not as a digit.
    const QStringList shown{"6", "2", "0", "0", "なし"};
    for (int i = 0; i < shown.size(); ++i)
        QCOMPARE(DisplayLabel(w, i)->text(), shown.at(i));
    QCOMPARE(DisplayLabel(w, 12)->text(), QStringLiteral("150"));
    QCOMPARE(DisplayLabel(w, 13)->text(), QStringLiteral("100"));
    QCOMPARE(DisplayLabel(w, 14)->text(), QStringLiteral("0"));
    // The number of cells: 6 rows times 2 columns.
    QCOMPARE(DisplayLabel(w, 15)->text(), QStringLiteral("12"));
    QCOMPARE(DisplayLabel(w, 7)->text(), defaultPagePath());
    // These labels start out empty. The message names the label, since the loop would otherwise
    // not tell which one failed.
    for (int i : {6, 8, 9, 10, 11, 16, 17, 18, 19, 20, 21})
        QVERIFY2(DisplayLabel(w, i)->text().isEmpty(), qPrintable(Name("DSP", i)));
    QCOMPARE(SwatchColor(w, 5), AlbumDefaults::White);

    // The bars must agree with the labels checked above: the same 6, 2, 0, 0, 150 and 100, with
    // the border's 0 on the horizontal bar below.
    const std::pair<int, int> bars[] = {{0, 6}, {1, 2}, {2, 0}, {3, 0}, {4, 150}, {5, 100}};
    for (const auto& [index, value] : bars)
        QCOMPARE(Control<QScrollBar>(w, Name("VSCR", index))->value(), value);
    QCOMPARE(Control<QScrollBar>(w, Name("HSCR", 0))->value(), 0);

    QCOMPARE(Control<QLineEdit>(w, Name("FLD", 0))->text(), QStringLiteral("QUILLORY"));
    QCOMPARE(Control<QPlainTextEdit>(w, Name("FLD", 1))->toPlainText(), QStringLiteral("Hello"));
    // The trailing line break belongs to the start text. Trimming it would change the settings
    // compared at the end of this test.
    QCOMPARE(Control<QPlainTextEdit>(w, Name("FLD", 2))->toPlainText(), QStringLiteral("GoodBye\n"));
    QVERIFY(Control<QPlainTextEdit>(w, Name("FLD", 3))->toPlainText().isEmpty());
    // The first three boxes start checked; CHK(3), the one about missing files, does not.
    for (int i = 0; i < 4; ++i)
        QCOMPARE(Control<QCheckBox>(w, Name("CHK", i))->isChecked(), i != 3);
    // The eight buttons form three groups, 0-1, 2-4 and 5-7, and the first button of each group is
    // the checked one.
    for (int i = 0; i < 8; ++i)
        QCOMPARE(Control<QRadioButton>(w, Name("OPT", i))->isChecked(), i == 0 || i == 2 || i == 5);
    for (int i = 0; i < 4; ++i) {
        auto* combo = Control<QComboBox>(w, Name("CMB", i));
        QVERIFY(combo->isEditable());
        // The box shows a text although no entry is selected: index -1, text "中央". The album's
        // alignment thus comes from the start settings and not from a choice in the list.
        QCOMPARE(combo->currentIndex(), -1);
        QCOMPARE(combo->currentText(), QStringLiteral("中央"));
        QCOMPARE(combo->count(), 3);
        // The data of an entry equals its position. Other tests here rely on this when they
        // compare an alignment, cast to int, with the position of an entry.
        for (int code = 0; code < 3; ++code)
            QCOMPARE(combo->itemData(code).toInt(), code);
    }
    // The blank at the end is part of the entry's text, so the comparison has to keep it.
    QCOMPARE(Control<QComboBox>(w, Name("CMB", 3))->itemText(1), QStringLiteral("上寄せ "));
    // Nothing selects an option at start-up, so both background buttons are enabled.
    QVERIFY(PickerButton(w, 0)->isEnabled());
    QVERIFY(PickerButton(w, 1)->isEnabled());

    QCOMPARE(RowCount(*ImageListBox(w)), 0);
    QCOMPARE(w.CurrentAlbum().Images.Count(), 0);
    // An empty list has an upper bound of -1, one below its first index. The cast makes both sides
    // int, as QCOMPARE wants equal types.
    QCOMPARE(int(w.CurrentAlbum().Images.UpperBound()), -1);
    QCOMPARE(w.Images().EditedIndex(), -1);
    QCOMPARE(w.OutputPath(), defaultPagePath());
    QVERIFY(w.CurrentAlbum().Styles == AlbumDefaults::StartStyles());

    CompareSettings(w.CurrentAlbum().Settings, AlbumDefaults::StartSettings(defaultPagePath()));
}

void TestMainWindow::panelSwitch()
{
    // Collects the numbers of the visible panels. Comparing the result with a one-element list
    // proves two things at once: the wanted panel is shown and the other five are hidden.
    auto visiblePanels = [this] {
        QList<int> visible;
        for (int i = 0; i < 6; ++i)
            if (Control<QWidget>(*m_window, Name("BoxLine", i))->isVisible())
                visible.append(i);
        return visible;
    };
    auto* panels = Control<QComboBox>(*m_window, QStringLiteral("FCMB"));
    QCOMPARE(panels->currentText(), QStringLiteral("ページ全体の設定"));
    QCOMPARE(visiblePanels(), QList<int>{0});

    const QStringList entries{"ページ全体の設定", "見出し上段の設定", "見出し下段の設定",
                              "画像・コメントの設定１", "画像・コメントの設定２", "ハイパーリンクの設定"};
    QCOMPARE(panels->count(), entries.size());
    // The order visits the six panels in jumps, forwards and backwards. It starts with 3 because
    // panel 0 is already showing, so the first step is a real change, and it ends back on 0.
    for (int i : {3, 5, 1, 4, 2, 0}) {
        ShowPanel(*m_window, i);
        QCOMPARE(panels->itemText(i), entries.at(i));
        QCOMPARE(visiblePanels(), QList<int>{i});
        const QWidget* panel = Control<QWidget>(*m_window, Name("BoxLine", i));
        // The position is taken relative to the window and not to the panel's parent, so it holds
        // however deeply the panels are nested.
        const QPoint at = panel->mapTo(m_window.get(), QPoint(0, 0));
        QCOMPARE(at.x(), 8);
        QVERIFY(at.y() >= 32);
    }
    // All panels lie on top of each other.
    for (int i = 1; i < 6; ++i)
        QCOMPARE(Control<QWidget>(*m_window, Name("BoxLine", i))->geometry(),
                 Control<QWidget>(*m_window, Name("BoxLine", 0))->geometry());
}

void TestMainWindow::typedPanelNameSwitchesNothing()
{
    // The panel selector is a list: typed text never stands in it, and keys choose entries.
    auto* panels = Control<QComboBox>(*m_window, QStringLiteral("FCMB"));
    QVERIFY(!panels->isEditable());
    QCOMPARE(panels->lineEdit(), nullptr);
    panels->setFocus();
    // No entry begins with these letters, so the list's keyboard search finds nothing and the
    // first entry stays chosen.
    QTest::keyClicks(panels, QStringLiteral("xyz"));
    QTest::keyClick(panels, Qt::Key_Return);
    QCOMPARE(panels->currentIndex(), 0);
    QCOMPARE(panels->currentText(), QStringLiteral("ページ全体の設定"));
    QVERIFY(Control<QWidget>(*m_window, Name("BoxLine", 0))->isVisible());
    // Still six: Return has not added the typed text as an entry.
    QCOMPARE(panels->count(), 6);
}

void TestMainWindow::scrollBars_data()
{
    // The columns name the bar, the clicks on each arrow, the label that shows the bar's value,
    // the text expected there and the text expected in the cell count. The clicks start from the
    // start-up values 6, 2, 0, 0, 150 and 100.
    QTest::addColumn<QString>("bar");
    QTest::addColumn<int>("upperClicks");  // the upper arrow lowers the value
    QTest::addColumn<int>("lowerClicks");  // the lower arrow raises it
    QTest::addColumn<int>("label");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("product");  // DSP(15)

    QTest::newRow("rows stop at 16, product 128 with 8 columns")
        << "VSCR(0)" << 0 << 14 << 0 << "16" << "32";
    // 6 - 9 would be -3, so the bar stops at 1, and 1 row times 2 columns gives 2.
    QTest::newRow("rows never below 1") << "VSCR(0)" << 9 << 0 << 0 << "1" << "2";
    QTest::newRow("rows up by one") << "VSCR(0)" << 0 << 1 << 0 << "7" << "14";
    // 2 + 9 would be 11, so the bar stops at 8, and 6 rows times 8 columns gives 48.
    QTest::newRow("columns stop at 8") << "VSCR(1)" << 0 << 9 << 1 << "8" << "48";
    QTest::newRow("columns never below 1") << "VSCR(1)" << 4 << 0 << 1 << "1" << "6";
    // From here on the last column stays at 12, the start value of 6 times 2, because spacing,
    // padding and image size do not enter into the cell count.
    QTest::newRow("cell spacing never below 0") << "VSCR(2)" << 3 << 0 << 2 << "0" << "12";
    QTest::newRow("cell spacing stops at 16") << "VSCR(2)" << 0 << 20 << 2 << "16" << "12";
    // The upper clicks come first and are made at 0, where they must be lost. If the bar carried
    // them over, the five lower clicks would end at 3 and not at 5.
    QTest::newRow("cell padding held at 0, then up") << "VSCR(3)" << 2 << 5 << 3 << "5" << "12";
    // 150 + 495 is 645, five past the limit of 640.
    QTest::newRow("image width stops at 640") << "VSCR(4)" << 0 << 495 << 12 << "640" << "12";
    QTest::newRow("image width down by one") << "VSCR(4)" << 1 << 0 << 12 << "149" << "12";
    // 100 + 385 is 485, five past the limit of 480; in the next row 100 - 105 is -5, held at 1.
    QTest::newRow("image height stops at 480") << "VSCR(5)" << 0 << 385 << 13 << "480" << "12";
    QTest::newRow("image height never below 1") << "VSCR(5)" << 105 << 0 << 13 << "1" << "12";
}

void TestMainWindow::scrollBars()
{
    QFETCH(QString, bar);
    QFETCH(int, upperClicks);
    QFETCH(int, lowerClicks);
    QFETCH(int, label);
    QFETCH(QString, shown);
    QFETCH(QString, product);

    auto* scroll = Control<QScrollBar>(*m_window, bar);
    // The bar has to be on the visible panel before it can be clicked: the two image size bars are
    // on panel 3, the others used here on panel 0.
    ShowPanel(*m_window, bar == "VSCR(4)" || bar == "VSCR(5)" ? 3 : 0);
    ClickArrowTimes(scroll, QStyle::SC_ScrollBarSubLine, upperClicks);
    ClickArrowTimes(scroll, QStyle::SC_ScrollBarAddLine, lowerClicks);
    // The label, the bar and the cell count are checked separately, because a label could be right
    // while the bar has moved past its limit, or the count could have missed the change.
    QCOMPARE(DisplayLabel(*m_window, label)->text(), shown);
    QCOMPARE(QString::number(scroll->value()), shown);
    QCOMPARE(DisplayLabel(*m_window, 15)->text(), product);

    // Goes on from the row with 16 rows to the largest page: six more clicks take the columns from
    // 2 to 8, and 16 times 8 is 128. This has to follow the checks above, which still expect 2
    // columns and a count of 32.
    if (bar == "VSCR(0)" && shown == "16") {
        ClickArrowTimes(Control<QScrollBar>(*m_window, "VSCR(1)"), QStyle::SC_ScrollBarAddLine, 6);
        QCOMPARE(DisplayLabel(*m_window, 15)->text(), QStringLiteral("128"));
        // The settings are stored as qint16, and QCOMPARE needs the same type on both sides, hence
        // the casts.
        QCOMPARE(m_window->CurrentAlbum().Settings.Rows, qint16(16));
        QCOMPARE(m_window->CurrentAlbum().Settings.Columns, qint16(8));
    }
}

void TestMainWindow::borderShowsNoneAtZero()
{
    auto* border = Control<QScrollBar>(*m_window, "HSCR(0)");
    // A click at 0 must leave the value there; the next click up then gives 1 at once and not 0.
    ClickArrow(border, QStyle::SC_ScrollBarSubLine);
    QCOMPARE(DisplayLabel(*m_window, 4)->text(), QStringLiteral("なし"));
    ClickArrow(border, QStyle::SC_ScrollBarAddLine);
    QCOMPARE(DisplayLabel(*m_window, 4)->text(), QStringLiteral("1"));
    QCOMPARE(m_window->CurrentAlbum().Settings.Border, qint16(1));
    ClickArrow(border, QStyle::SC_ScrollBarSubLine);
    QCOMPARE(DisplayLabel(*m_window, 4)->text(), QStringLiteral("なし"));
    QCOMPARE(m_window->CurrentAlbum().Settings.Border, qint16(0));
    // Twenty clicks from 0 run past the end, and the bar holds at 16.
    ClickArrowTimes(border, QStyle::SC_ScrollBarAddLine, 20);
    QCOMPARE(DisplayLabel(*m_window, 4)->text(), QStringLiteral("16"));
    // A click on the track moves by one as well.
    QTest::mouseClick(border, Qt::LeftButton, {}, QPoint(border->width() / 3, border->height() / 2));
    // The handle stands at the right end after reaching 16, so a click a third of the way along
    // lies to its left and takes one page step down: 16 - 1 = 15.
    QCOMPARE(DisplayLabel(*m_window, 4)->text(), QStringLiteral("15"));
}

void TestMainWindow::typedAlignmentSelectsNoEntry()
{
    ShowPanel(*m_window, 1);
    auto* combo = Control<QComboBox>(*m_window, "CMB(0)");
    combo->setFocus();
    // Selecting the old text first makes the typing replace it and not add to it.
    combo->lineEdit()->selectAll();
    TypeText(combo->lineEdit(), QStringLiteral("右寄せ"));
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    // Moving the focus away ends the editing a second way after Return, so neither may turn the
    // text into a choice.
    Control<QCheckBox>(*m_window, "CHK(0)")->setFocus();

    QCOMPARE(combo->currentText(), QStringLiteral("右寄せ"));
    // The typed text is the same as that of the third entry and still selects nothing: the index
    // stays -1, no entry is added, and the album keeps its centred alignment.
    QCOMPARE(combo->currentIndex(), -1);
    QCOMPARE(combo->count(), 3);
    QCOMPARE(m_window->CurrentAlbum().Settings.Upper.Align, HorizontalAlign::Centre);
}

void TestMainWindow::chosenAlignmentIsItsItemData()
{
    ShowPanel(*m_window, 1);
    auto* upper = Control<QComboBox>(*m_window, "CMB(0)");
    upper->setFocus();
    // With nothing selected the index is -1, so three presses lead through 0 and 1 to 2.
    QTest::keyClick(upper, Qt::Key_Down);  // the first entry, "中央"
    QTest::keyClick(upper, Qt::Key_Down);
    QTest::keyClick(upper, Qt::Key_Down);
    QCOMPARE(upper->currentText(), QStringLiteral("右寄せ"));
    QCOMPARE(m_window->CurrentAlbum().Settings.Upper.Align, HorizontalAlign::Right);

    ShowPanel(*m_window, 3);
    auto* vertical = Control<QComboBox>(*m_window, "CMB(3)");
    // Sets the index in code this time, so the album must follow a change of the index as well as
    // the keys.
    vertical->setCurrentIndex(2);
    QCOMPARE(vertical->currentText(), QStringLiteral("下寄せ"));
    // One copy of the settings serves the three checks. The last two make sure that a choice in
    // one box has not reached the alignment of another.
    const AlbumSettings settings = m_window->CurrentAlbum().Settings;
    QCOMPARE(settings.CommentVAlign, VerticalAlign::Bottom);
    QCOMPARE(settings.CommentAlign, HorizontalAlign::Centre);
    QCOMPARE(settings.Lower.Align, HorizontalAlign::Centre);
}

void TestMainWindow::typingOverAChosenAlignmentDropsTheChoice_data()
{
    // Each row names the panel that holds the box and the box itself; the panel must be shown
    // before the box can take keys.
    QTest::addColumn<int>("panel");
    QTest::addColumn<QString>("combo");
    QTest::newRow("upper heading") << 1 << "CMB(0)";
    QTest::newRow("lower heading") << 2 << "CMB(1)";
    QTest::newRow("comments across") << 3 << "CMB(2)";
    QTest::newRow("comments down") << 3 << "CMB(3)";
}

void TestMainWindow::typingOverAChosenAlignmentDropsTheChoice()
{
    QFETCH(int, panel);
    QFETCH(QString, combo);
    // The position of the alignment the album holds: that of its entry in the box.
    const auto code = [this, &combo] {
        // The settings are read again at each call, so a check sees what the step before it did.
        // The cast gives a position because the alignment values run 0, 1, 2 like the entries.
        // Names other than the first three fall through to the vertical alignment.
        const AlbumSettings s = m_window->CurrentAlbum().Settings;
        return combo == "CMB(0)" ? int(s.Upper.Align) : combo == "CMB(1)" ? int(s.Lower.Align)
             : combo == "CMB(2)" ? int(s.CommentAlign) : int(s.CommentVAlign);
    };
    ShowPanel(*m_window, panel);
    auto* box = Control<QComboBox>(*m_window, combo);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Down);
    QTest::keyClick(box, Qt::Key_Down);
    QTest::keyClick(box, Qt::Key_Down);  // the third entry: right or bottom
    QCOMPARE(code(), 2);

    // The text no longer names the chosen entry, so the page must not get its alignment.
    box->lineEdit()->selectAll();
    TypeText(box->lineEdit(), QStringLiteral("center"));
    QCOMPARE(box->currentText(), QStringLiteral("center"));
    QCOMPARE(box->currentIndex(), -1);
    // Typing has to take the album back from 2 to 0, the first position. Staying at 2 would write
    // a page aligned by an entry that the box no longer shows.
    QCOMPARE(code(), 0);

    // Choosing an entry from the list again takes its alignment.
    box->setCurrentIndex(1);
    QCOMPARE(code(), 1);
}

void TestMainWindow::backgroundOptionEnablesItsButton()
{
    // Both picker buttons start enabled, so the first click on an option is what brings the rule
    // into force that one of them is disabled.
    auto* colorOption = Control<QRadioButton>(*m_window, "OPT(0)");
    auto* imageOption = Control<QRadioButton>(*m_window, "OPT(1)");
    // A radio button reacts to clicks on its mark and caption, not on the empty space beside them.
    // Eight pixels from the left edge hits the mark, however wide the layout makes the button.
    QTest::mouseClick(imageOption, Qt::LeftButton, {}, QPoint(8, imageOption->height() / 2));
    QVERIFY(imageOption->isChecked());
    QVERIFY(!PickerButton(*m_window, 0)->isEnabled());
    QVERIFY(PickerButton(*m_window, 1)->isEnabled());
    // The choice has to reach the album too, as the settings decide between colour and picture and
    // not the state of the buttons.
    QVERIFY(m_window->CurrentAlbum().Settings.UseBackgroundImage);

    QTest::mouseClick(colorOption, Qt::LeftButton, {}, QPoint(8, colorOption->height() / 2));
    QVERIFY(PickerButton(*m_window, 0)->isEnabled());
    QVERIFY(!PickerButton(*m_window, 1)->isEnabled());
    QVERIFY(!m_window->CurrentAlbum().Settings.UseBackgroundImage);

    // The illustration options of the headings leave both buttons alone.
    ShowPanel(*m_window, 1);
    auto* above = Control<QRadioButton>(*m_window, "OPT(3)");
    QTest::mouseClick(above, Qt::LeftButton, {}, QPoint(8, above->height() / 2));
    QVERIFY(above->isChecked());
    // Same state as before the click: the heading's options form a group of their own and have not
    // unchecked the colour option.
    QVERIFY(PickerButton(*m_window, 0)->isEnabled());
    QVERIFY(!PickerButton(*m_window, 1)->isEnabled());
    QCOMPARE(m_window->CurrentAlbum().Settings.Upper.Placement, IllustrationPlacement::Above);
}

void TestMainWindow::createAtOnceWritesTheDefaultPage()
{
    // The folder is a string literal supplied by the build and joined to the file name at compile
    // time. The check for content after it keeps the comparison below from passing with two empty
    // arrays.
    const QByteArray golden = ReadFile(QStringLiteral(QUILLORY_TEST_DATA_DIR "/pages/default.htm"));
    QVERIFY(!golden.isEmpty());
    // Makes sure that the page read below was written by this click.
    QVERIFY(!QFileInfo::exists(defaultPagePath()));

    Click(*m_window, Control<QPushButton>(*m_window, "BTN(0)"));

    // The comparison is byte for byte, so a change in encoding, line ends or spacing of the page
    // shows up here and calls for a new reference file.
    QCOMPARE(ReadFile(defaultPagePath()), golden);
    // A successful Create shows no message.
    QVERIFY(m_dialogs->TakePrompts().isEmpty());
    QCOMPARE(m_window->OutputPath(), defaultPagePath());
}

void TestMainWindow::createStoresTheCommentBeingEdited()
{
    addThroughPicker({QStringLiteral("/pics/a.gif"), QStringLiteral("/pics/b.gif")});
    auto* comment = Control<QPlainTextEdit>(*m_window, "FLD(3)");
    // The add selected the last line and shows its comment.
    QCOMPARE(comment->toPlainText(), QStringLiteral("b.gif"));
    comment->setFocus();
    comment->selectAll();
    TypeText(comment, QStringLiteral("海辺の夕日"));
    QCOMPARE(m_window->CurrentAlbum().Images[1].Comment, QStringLiteral("b.gif"));  // not while typing

    // Create takes the text out of the box before it writes the page, and then clears the
    // selection. The comment is thus in the album and on the page although the user never left the
    // box.
    Click(*m_window, Control<QPushButton>(*m_window, "BTN(0)"));
    QCOMPARE(m_window->CurrentAlbum().Images[1].Comment, QStringLiteral("海辺の夕日"));
    QCOMPARE(SelectedRow(*ImageListBox(*m_window)), -1);
    // The album holds Unicode text while the page is encoded, so the search has to be for the
    // encoded bytes.
    const QByteArray page = ReadFile(defaultPagePath());
    QVERIFY(page.contains(QByteArray("\x8a\x43\x95\xd3\x82\xcc\x97\x5b\x93\xfa")));  // in code page 932

    // With no line selected the box is tied to no entry: it keeps showing the text but takes no
    // typing, which could only go into an entry the user no longer sees selected.
    QCOMPARE(m_window->Images().EditedIndex(), -1);
    QVERIFY(comment->isReadOnly());
    comment->setFocus();
    // The key press is sent to a read-only box and must change neither its text nor, after the
    // next Create, the entry shown last.
    QTest::keyClicks(comment, QStringLiteral("!"));
    QCOMPARE(comment->toPlainText(), QStringLiteral("海辺の夕日"));
    Click(*m_window, Control<QPushButton>(*m_window, "BTN(0)"));
    QCOMPARE(m_window->CurrentAlbum().Images[1].Comment, QStringLiteral("海辺の夕日"));

    // Selecting the line again ties the box to it once more.
    QListView* list = ImageListBox(*m_window);
    // An item view gets its mouse events through the viewport, so the click goes there and not to
    // the list itself.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, LineRect(*list, 1).center());
    QVERIFY(!comment->isReadOnly());
    // The cursor goes to the end so that the new character is appended.
    comment->moveCursor(QTextCursor::End);
    QTest::keyClicks(comment, QStringLiteral("!"));
    Click(*m_window, Control<QPushButton>(*m_window, "BTN(0)"));
    QCOMPARE(m_window->CurrentAlbum().Images[1].Comment, QStringLiteral("海辺の夕日!"));
    // The exclamation mark can follow the last escape directly because it is not a hexadecimal
    // digit; a digit or a letter from a to f would be read as part of the escape.
    QVERIFY(ReadFile(defaultPagePath()).contains(QByteArray("\x97\x5b\x93\xfa!")));
}

void TestMainWindow::selectionChangeStoresTheComment()
{
    addThroughPicker({QStringLiteral("/pics/a.gif"), QStringLiteral("/pics/b.gif"), QStringLiteral("/pics/c.gif")});
    QListView* list = ImageListBox(*m_window);
    auto* comment = Control<QPlainTextEdit>(*m_window, "FLD(3)");

    // The add has left the last line selected, so this click is a real change of selection and
    // loads the first comment.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, LineRect(*list, 0).center());
    QCOMPARE(comment->toPlainText(), QStringLiteral("a.gif"));
    comment->setFocus();
    comment->selectAll();
    QTest::keyClicks(comment, QStringLiteral("first"));
    QTest::keyClick(comment, Qt::Key_Return);
    QTest::keyClicks(comment, QStringLiteral("line two"));

    // The click on another line stores the text under the entry that was being edited, index 0,
    // before the box is filled from entry 1. In the other order the first comment would be lost.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, LineRect(*list, 1).center());
    // Lines of a comment are kept as CR LF.
    QCOMPARE(m_window->CurrentAlbum().Images[0].Comment, QStringLiteral("first\r\nline two"));
    QCOMPARE(comment->toPlainText(), QStringLiteral("b.gif"));
    QCOMPARE(m_window->Images().EditedIndex(), 1);

    list->setFocus();
    QTest::keyClick(list, Qt::Key_Up);
    // Coming back, the box shows the stored CR LF as a single line feed, the form toPlainText()
    // uses for a line break.
    QCOMPARE(comment->toPlainText(), QStringLiteral("first\nline two"));
    // Leaving entry 1 without an edit must not alter its comment.
    QCOMPARE(m_window->CurrentAlbum().Images[1].Comment, QStringLiteral("b.gif"));
}

void TestMainWindow::createErrorKeepsSettingsAndOldPage()
{
    // A good page has to exist first, so that the failing Create later on has something it could
    // destroy.
    Click(*m_window, Control<QPushButton>(*m_window, "BTN(0)"));
    const QByteArray oldPage = ReadFile(defaultPagePath());
    QVERIFY(!oldPage.isEmpty());

    // A name longer than any folder can hold: the file test fails with a system error.
    const QString tooLong = appFolder() + QLatin1Char('/') + QString(300, QLatin1Char('x')) + QStringLiteral(".gif");
    addThroughPicker({tooLong});
    // The row count and the title are changed after the first Create so that the checks at the end
    // can tell kept settings from start values: the rows go from 6 to 7.
    ClickArrow(Control<QScrollBar>(*m_window, "VSCR(0)"), QStyle::SC_ScrollBarAddLine);
    Control<QLineEdit>(*m_window, "FLD(0)")->setText(QStringLiteral("新しいタイトル"));
    // Throws away prompts shown so far, so the count below covers just the failing Create.
    m_dialogs->TakePrompts();

    Click(*m_window, Control<QPushButton>(*m_window, "BTN(0)"));

    const QList<ScriptedDialogs::Prompt> shown = m_dialogs->TakePrompts();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).kind, ScriptedDialogs::Prompt::Error);
    QCOMPARE(shown.at(0).title, QStringLiteral("システムエラー"));
    QVERIFY(!shown.at(0).text.isEmpty());
    // The old page must still be there byte for byte, so a failing Create may neither empty nor
    // partly overwrite it.
    QCOMPARE(ReadFile(defaultPagePath()), oldPage);
    // Every setting is still there, and the window is still open.
    QVERIFY(m_window->isVisible());
    QCOMPARE(Lines(*ImageListBox(*m_window), ImageListModel::PathRole), QStringList{tooLong});
    QCOMPARE(m_window->CurrentAlbum().Images[0].Path, tooLong);
    QCOMPARE(DisplayLabel(*m_window, 0)->text(), QStringLiteral("7"));
    QCOMPARE(Control<QLineEdit>(*m_window, "FLD(0)")->text(), QStringLiteral("新しいタイトル"));
    QCOMPARE(DisplayLabel(*m_window, 14)->text(), QStringLiteral("1"));
}

void TestMainWindow::createErrorForAnUnwritablePath()
{
    // A folder that is a plain file cannot hold the page.
    const QString plainFile = appFolder() + QStringLiteral("/plain.txt");
    QVERIFY(WriteFile(plainFile, "not a folder"));
    const QString target = plainFile + QStringLiteral("/page.htm");
    // The same queue answers the dialog for the output file; it takes one path, and it must be
    // filled before the button is clicked.
    m_dialogs->QueueFiles({target});
    Click(*m_window, PickerButton(*m_window, 2));
    QCOMPARE(DisplayLabel(*m_window, 7)->text(), target);

    Click(*m_window, Control<QPushButton>(*m_window, "BTN(0)"));

    const QList<ScriptedDialogs::Prompt> shown = m_dialogs->TakePrompts();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).kind, ScriptedDialogs::Prompt::Error);
    // The wording is left open, but the message must name the path that could not be written. The
    // text is printed on failure.
    QVERIFY2(shown.at(0).text.contains(target), qPrintable(shown.at(0).text));
    // The file standing where a folder was expected keeps its content.
    QCOMPARE(ReadFile(plainFile), QByteArray("not a folder"));
    QCOMPARE(DisplayLabel(*m_window, 7)->text(), target);
    QVERIFY(m_window->isVisible());
}

void TestMainWindow::viewOpensThePageOfTheLastCreate()
{
    // Created before the first click on View so that no opening is missed. The list it returns
    // grows over the whole test, which is why the expected lists below have one, two and then
    // three entries.
    OpenedUrls opened;

    // Before any Create: the start-up path, whether or not the page exists.
    Click(*m_window, Control<QPushButton>(*m_window, "BTN(1)"));
    QCOMPARE(opened.Files(), QStringList{defaultPagePath()});
    QVERIFY(m_dialogs->TakePrompts().isEmpty());

    // Another output file chosen, no Create yet: View still opens the old one.
    QVERIFY(QDir().mkpath(appFolder() + QStringLiteral("/site")));
    const QString other = appFolder() + QStringLiteral("/site/album.htm");
    m_dialogs->QueueFiles({other});
    Click(*m_window, PickerButton(*m_window, 2));
    Click(*m_window, Control<QPushButton>(*m_window, "BTN(1)"));
    // The second entry is the old path again: choosing a file changes the output path but not what
    // View opens. The extra parentheses keep the commas in the braces from being taken as separate
    // macro arguments.
    QCOMPARE(opened.Files(), (QStringList{defaultPagePath(), defaultPagePath()}));

    // This Create writes to the newly chosen file, and from then on View opens that one.
    Click(*m_window, Control<QPushButton>(*m_window, "BTN(0)"));
    QVERIFY(QFileInfo::exists(other));
    Click(*m_window, Control<QPushButton>(*m_window, "BTN(1)"));
    QCOMPARE(opened.Files(), (QStringList{defaultPagePath(), defaultPagePath(), other}));
}

void TestMainWindow::addOneAndSeveralFiles_data()
{
    QTest::addColumn<QStringList>("chosen");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("comment");  // of the last line, shown after the add

    QTest::newRow("one file") << QStringList{"/pics/a.gif"} << QStringList{"/pics/a.gif"} << "a.gif";
    QTest::newRow("several files of a folder")
        << QStringList{"/pics/a.gif", "/pics/b.jpg"} << QStringList{"/pics/a.gif", "/pics/b.jpg"} << "b.jpg";
    // The root folder's path already ends in a slash, so joining folder and name with another one
    // would give "//a.gif".
    QTest::newRow("several files of the root folder")
        << QStringList{"/a.gif", "/b.png"} << QStringList{"/a.gif", "/b.png"} << "b.png";
}

void TestMainWindow::addOneAndSeveralFiles()
{
    QFETCH(QStringList, chosen);
    QFETCH(QStringList, lines);
    QFETCH(QString, comment);

    addThroughPicker(chosen);
    QListView* list = ImageListBox(*m_window);
    QCOMPARE(Lines(*list, ImageListModel::PathRole), lines);
    // After an add the last new line is selected, and with it the comment box is tied to that
    // entry; for two files this is index 1.
    QCOMPARE(SelectedRow(*list), lines.size() - 1);
    QCOMPARE(DisplayLabel(*m_window, 14)->text(), QString::number(lines.size()));
    QCOMPARE(Control<QPlainTextEdit>(*m_window, "FLD(3)")->toPlainText(), comment);
    QCOMPARE(m_window->Images().EditedIndex(), lines.size() - 1);

    // A second add appends, and the list and the entries agree line for line.
    addThroughPicker({QStringLiteral("/more/z.gif")});
    QCOMPARE(Lines(*list, ImageListModel::PathRole), lines + QStringList{"/more/z.gif"});
    QCOMPARE(m_window->CurrentAlbum().Images.Count(), RowCount(*list));
    // The list view and the album hold their paths separately, so they are compared line by line
    // and not just by number.
    for (int i = 0; i < RowCount(*list); ++i)
        QCOMPARE(m_window->CurrentAlbum().Images[i].Path, list->model()->index(i, 0).data(ImageListModel::PathRole).toString());
    // A new entry's comment starts out as the file name without its folder.
    QCOMPARE(m_window->CurrentAlbum().Images[RowCount(*list) - 1].Comment, QStringLiteral("z.gif"));
}

void TestMainWindow::removeInTheMiddle()
{
    addThroughPicker({QStringLiteral("/p/a.gif"), QStringLiteral("/p/b.gif"), QStringLiteral("/p/c.gif")});
    QListView* list = ImageListBox(*m_window);
    auto* comment = Control<QPlainTextEdit>(*m_window, "FLD(3)");
    comment->setPlainText(QStringLiteral("c edited"));
    SelectRow(*list, 1);  // stores "c edited" into entry 2
    comment->setPlainText(QStringLiteral("b edited, then removed"));

    Click(*m_window, PickerButton(*m_window, 8));

    QCOMPARE(Lines(*list, ImageListModel::PathRole), (QStringList{"/p/a.gif", "/p/c.gif"}));
    QCOMPARE(m_window->CurrentAlbum().Images.Count(), 2);
    QCOMPARE(m_window->CurrentAlbum().Images[1].Path, QStringLiteral("/p/c.gif"));
    // The entry that was at 2 has moved up to 1 and still has its own comment. Storing the box's
    // text after the move would have put "b edited, then removed" here.
    QCOMPARE(m_window->CurrentAlbum().Images[1].Comment, QStringLiteral("c edited"));
    QCOMPARE(m_window->CurrentAlbum().Images[0].Comment, QStringLiteral("a.gif"));
    QCOMPARE(SelectedRow(*list), -1);
    // The box is tied to no entry now, although it still shows the removed comment. This is what
    // keeps that text out of the entry that moved into the gap.
    QCOMPARE(m_window->Images().EditedIndex(), -1);
    QCOMPARE(comment->toPlainText(), QStringLiteral("b edited, then removed"));
    QCOMPARE(DisplayLabel(*m_window, 14)->text(), QStringLiteral("2"));

    // The text left in the box goes nowhere on the next Create.
    Click(*m_window, Control<QPushButton>(*m_window, "BTN(0)"));
    QCOMPARE(m_window->CurrentAlbum().Images[0].Comment, QStringLiteral("a.gif"));
    QCOMPARE(m_window->CurrentAlbum().Images[1].Comment, QStringLiteral("c edited"));
}

void TestMainWindow::removeWithNoSelection()
{
    addThroughPicker({QStringLiteral("/p/a.gif"), QStringLiteral("/p/b.gif")});
    // Takes away the selection made by the add; Remove must then do nothing and leave list, album
    // and count alike.
    SelectRow(*ImageListBox(*m_window), -1);
    Click(*m_window, PickerButton(*m_window, 8));
    QCOMPARE(Lines(*ImageListBox(*m_window), ImageListModel::PathRole), (QStringList{"/p/a.gif", "/p/b.gif"}));
    QCOMPARE(m_window->CurrentAlbum().Images.Count(), 2);
    QCOMPARE(DisplayLabel(*m_window, 14)->text(), QStringLiteral("2"));

    // Removing the only entry leaves an empty list.
    Click(*m_window, Control<QPushButton>(*m_window, "BTN(0)"));
    // Row 0 is chosen twice because the former second line moves up to row 0 after the first
    // removal, and because a removal leaves nothing selected.
    SelectRow(*ImageListBox(*m_window), 0);
    Click(*m_window, PickerButton(*m_window, 8));
    SelectRow(*ImageListBox(*m_window), 0);
    Click(*m_window, PickerButton(*m_window, 8));
    QCOMPARE(RowCount(*ImageListBox(*m_window)), 0);
    QCOMPARE(int(m_window->CurrentAlbum().Images.UpperBound()), -1);
    QCOMPARE(DisplayLabel(*m_window, 14)->text(), QStringLiteral("0"));
}

void TestMainWindow::clearAnsweredNoThenYes()
{
    addThroughPicker({QStringLiteral("/p/a.gif"), QStringLiteral("/p/b.gif")});
    auto* comment = Control<QPlainTextEdit>(*m_window, "FLD(3)");
    // Empties the record so that the counts below cover the questions about clearing and nothing
    // earlier.
    m_dialogs->TakePrompts();

    // The answer is queued ahead of the click, which does not return to the test until the
    // question has been dealt with.
    m_dialogs->QueueAnswer(Answer::No);
    Click(*m_window, PickerButton(*m_window, 9));
    QList<ScriptedDialogs::Prompt> shown = m_dialogs->TakePrompts();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).kind, ScriptedDialogs::Prompt::Question);
    QCOMPARE(shown.at(0).title, QStringLiteral("確認"));
    QCOMPARE(shown.at(0).text, QStringLiteral("全ての画像＆コメントを消しますか？"));
    QCOMPARE(RowCount(*ImageListBox(*m_window)), 2);
    QCOMPARE(m_window->CurrentAlbum().Images.Count(), 2);
    // After No even the edited entry is unchanged: still the last one added, index 1.
    QCOMPARE(m_window->Images().EditedIndex(), 1);
    QCOMPARE(DisplayLabel(*m_window, 14)->text(), QStringLiteral("2"));

    m_dialogs->QueueAnswer(Answer::Yes);
    Click(*m_window, PickerButton(*m_window, 9));
    // The question is asked again; the earlier No is not remembered.
    QCOMPARE(m_dialogs->TakePrompts().size(), 1);
    QCOMPARE(RowCount(*ImageListBox(*m_window)), 0);
    QCOMPARE(m_window->CurrentAlbum().Images.Count(), 0);
    QCOMPARE(m_window->Images().EditedIndex(), -1);
    QCOMPARE(DisplayLabel(*m_window, 14)->text(), QStringLiteral("0"));
    QCOMPARE(comment->toPlainText(), QStringLiteral("b.gif"));  // the box keeps what it showed
}

void TestMainWindow::droppedItemsThatAreNoImagesAreReported()
{
    // The signal emitted below is declared by ImageListView, so the list has to be reached as that
    // type and not as a QListView.
    auto* list = qobject_cast<ImageListView*>(ImageListBox(*m_window));
    QVERIFY(list);
    // The signal is emitted directly, so no drag has to be simulated. It carries the image paths
    // in order and the number of items that were not images, here 3 paths and 2 others.
    emit list->imagesDropped({QStringLiteral("/d/one.png"), QStringLiteral("/e/x.gif"), QStringLiteral("/e/y.gif")}, 2);

    QCOMPARE(Lines(*list, ImageListModel::PathRole), (QStringList{"/d/one.png", "/e/x.gif", "/e/y.gif"}));
    QCOMPARE(SelectedRow(*list), 2);
    QCOMPARE(DisplayLabel(*m_window, 14)->text(), QStringLiteral("3"));
    const QList<ScriptedDialogs::Prompt> shown = m_dialogs->TakePrompts();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).kind, ScriptedDialogs::Prompt::Information);
    // Checks just that the number of skipped items appears in the message, not its wording.
    QVERIFY2(shown.at(0).text.contains(QLatin1Char('2')), qPrintable(shown.at(0).text));

    // A drop with neither images nor skipped items changes nothing and shows no message.
    emit list->imagesDropped({}, 0);
    QCOMPARE(RowCount(*list), 3);
    QVERIFY(m_dialogs->TakePrompts().isEmpty());
}

void TestMainWindow::addingToAFullListSaysSo()
{
    QStringList files;
    // Fills the list exactly to its limit in one add. That must pass without a message, as nothing
    // has been left out yet.
    for (int i = 0; i < ImageList::MaxEntries; ++i)
        files.append(QStringLiteral("/many/%1.gif").arg(i));
    addThroughPicker(files);
    QCOMPARE(DisplayLabel(*m_window, 14)->text(), QStringLiteral("32768"));
    QVERIFY(m_dialogs->TakePrompts().isEmpty());

    // Neither of the two files fits. Both are dropped, the list stays at 32768, and one message
    // covers the two and states the limit.
    addThroughPicker({QStringLiteral("/over/a.gif"), QStringLiteral("/over/b.gif")});
    QCOMPARE(RowCount(*ImageListBox(*m_window)), ImageList::MaxEntries);
    QCOMPARE(m_window->CurrentAlbum().Images.Count(), ImageList::MaxEntries);
    QCOMPARE(DisplayLabel(*m_window, 14)->text(), QStringLiteral("32768"));
    const QList<ScriptedDialogs::Prompt> shown = m_dialogs->TakePrompts();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).kind, ScriptedDialogs::Prompt::Information);
    QVERIFY2(shown.at(0).text.contains(QStringLiteral("32768")), qPrintable(shown.at(0).text));
}

void TestMainWindow::selectingAnImageShowsItsPreview()
{
    // A wide red picture and a tall blue one, both smaller than the box: drawn unscaled and
    // centred, so the box's middle shows the selected picture's colour and its corner the
    // box's own background.
    const QString red = appFolder() + QStringLiteral("/赤.png");
    // One file name has a character outside ASCII and the other does not, so loading is tried with
    // both kinds. PNG and BMP store these colours without loss, so single pixels can be compared
    // exactly.
    const QString blue = appFolder() + QStringLiteral("/blue.bmp");
    QImage wide(40, 30, QImage::Format_RGB32);
    wide.fill(Qt::red);
    QVERIFY(wide.save(red, "PNG"));
    QImage tall(30, 40, QImage::Format_RGB32);
    tall.fill(Qt::blue);
    QVERIFY(tall.save(blue, "BMP"));

    // The box as the user sees it: its size is the one its panel gives it.
    ShowPanel(*m_window, 4);
    auto* view = m_window->findChild<PreviewBox*>(QStringLiteral("VIEW"));
    QVERIFY(view);
    const QPoint middle(view->InnerWidth() / 2, view->InnerHeight() / 2);
    // Read from the box instead of being written down here, so the test does not depend on a
    // particular colour.
    const QColor background = view->BackgroundColor();
    QCOMPARE(view->Image().pixelColor(middle), background);  // blank at start

    addThroughPicker({red, blue});  // the last one added is selected and shown
    // Waits and lets events run until the colour is right or the time is up, as the picture need
    // not be drawn by the time the click returns.
    QTRY_COMPARE(view->Image().pixelColor(middle), QColor(Qt::blue));
    QCOMPARE(view->Image().pixelColor(0, 0), background);

    SelectRow(*ImageListBox(*m_window), 0);
    QTRY_COMPARE(view->Image().pixelColor(middle), QColor(Qt::red));
    // Centred in a box of height H, the picture starts (H - 30) / 2 pixels down, so row 2 is
    // background when the box is at least 36 pixels high. A picture stretched to the box would
    // fail here.
    QCOMPARE(view->Image().pixelColor(middle.x(), 2), background);  // above the 30-pixel-high picture

    // Removing and clearing leave the preview as it was.
    Click(*m_window, PickerButton(*m_window, 8));
    QCOMPARE(view->Image().pixelColor(middle), QColor(Qt::red));
    m_dialogs->QueueAnswer(Answer::Yes);
    Click(*m_window, PickerButton(*m_window, 9));
    // The entry still in the list after the removal was the blue one. Clearing it must not redraw
    // the preview, which keeps the red picture although that entry went first.
    QCOMPARE(RowCount(*ImageListBox(*m_window)), 0);
    QCOMPARE(view->Image().pixelColor(middle), QColor(Qt::red));
}

void TestMainWindow::closeEndsTheProgram()
{
    // Runs the application's event loop as the program does; closing the window must end it.
    auto runUntilClosed = [this](const std::function<void()>& close) {
        bool timedOut = false;
        // The close is queued and runs once exec() has started. Closing before that would have no
        // effect on the loop, as a request to quit is lost while no loop is running.
        QTimer::singleShot(0, m_window.get(), close);
        // Stops the loop after 5 seconds if closing does not, so a failure is reported instead of
        // the test hanging. The timer is local and ends with this function, so its slot cannot run
        // after timedOut is gone.
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, this, [&] {
            timedOut = true;
            qApp->exit(1);
        });
        guard.start(5000);
        const int code = qApp->exec();
        // An end by the timer gives code 1 and sets the flag; a normal end must give 0 with the
        // flag still clear.
        return !timedOut && code == 0;
    };

    QVERIFY(runUntilClosed([this] { Click(*m_window, Control<QPushButton>(*m_window, "BTN(9)")); }));
    // Closing hides the window but must not delete it: m_window owns it, and the same object is
    // shown again below.
    QVERIFY(!m_window->isVisible());
    QVERIFY(m_dialogs->TakePrompts().isEmpty());

    // The close box does the same, without a question.
    m_window->show();
    // The window has to be on the screen again before it is closed a second time, and its QWindow
    // is needed for that.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // Closes through the underlying QWindow, the way a request from the window system arrives, and
    // not through the program's own button.
    QVERIFY(runUntilClosed([this] { m_window->windowHandle()->close(); }));
    QVERIFY(!m_window->isVisible());
    QVERIFY(m_dialogs->TakePrompts().isEmpty());
}

// Supplies main() with a QApplication and runs the test slots in the order of their declaration.
// The moc file is included below because the class with Q_OBJECT is defined in this source file
// and not in a header.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
