// The picker buttons of the main window: what each asks, which label takes the answer, what a
// cancel does, and what else changes. Dialogs are answered by the scripted backend; the font
// style dialog is the real one, shown modally.

#include "mainwindow_support.h"

#include "core/PathHelpers.h"
#include "ScriptedDialogs.h"
#include "platform/UserPrompts.h"
#include "ui/FontStyleSummary.h"
#include "ui/FontStyleDialog.h"
#include "ui/MainWindow.h"
#include "ui/panels/ImageListPanel.h"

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
#include <QTimer>

using namespace MainWindowSupport;

namespace {

QRadioButton* Option(QWidget& window, int index)
{
    return Control<QRadioButton>(window, QStringLiteral("OPT(%1)").arg(index));
}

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
    QTimer::singleShot(0, [boldShown, action] {
        (void)QTest::qWaitFor([] { return qobject_cast<FontStyleDialog*>(QApplication::activeModalWidget()) != nullptr; }, 5000);
        auto* dialog = qobject_cast<FontStyleDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        *boldShown = dialog->findChild<QCheckBox*>(QStringLiteral("CHK(3)"))->isChecked();
        action(*dialog);
    });
}

}  // namespace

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
    void longFontSummaryShowsWhole();
    void addButtonAfterChoiceAndCancel();
    void createWithoutOutputFileWritesNothing();

private:
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<MainWindow> m_window;
};

void TestMainWindowPickers::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    m_dialogs = std::make_unique<ScriptedDialogs>();
    m_window = OpenWindow(m_folder->path());
}

void TestMainWindowPickers::cleanup()
{
    m_window.reset();
    m_dialogs.reset();
    Paths::SetApplicationDirectoryForTesting(QString());
    m_folder.reset();
    for (const QWidget* w : QApplication::topLevelWidgets())
        QVERIFY2(!w->isVisible(), qPrintable(w->objectName()));
}

void TestMainWindowPickers::fileButtons_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("label");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("cancelEmpties");

    QTest::newRow("background image") << 1 << 6 << "/pics/back.jpg" << "/pics/back.jpg" << false;
    QTest::newRow("output file") << 2 << 7 << "/site/album.htm" << "/site/album.htm" << true;
    QTest::newRow("output file without .htm gets it") << 2 << 7 << "/site/album" << "/site/album.htm" << true;
    QTest::newRow("upper illustration") << 4 << 9 << "/pics/top.gif" << "/pics/top.gif" << false;
    QTest::newRow("lower illustration") << 6 << 11 << "/pics/foot.png" << "/pics/foot.png" << false;
    QTest::newRow("home page target") << 10 << 16 << "/site/index.html" << "/site/index.html" << true;
    QTest::newRow("home page image") << 11 << 17 << "/pics/home.gif" << "/pics/home.gif" << true;
    QTest::newRow("next page target") << 12 << 18 << "/site/p2.htm" << "/site/p2.htm" << true;
    QTest::newRow("next page image") << 13 << 19 << "/pics/next.gif" << "/pics/next.gif" << true;
    QTest::newRow("previous page target") << 14 << 20 << "/site/p0.HTM" << "/site/p0.HTM" << true;
    QTest::newRow("previous page image") << 15 << 21 << "/pics/prev.gif" << "/pics/prev.gif" << true;
}

void TestMainWindowPickers::fileButtons()
{
    QFETCH(int, button);
    QFETCH(int, label);
    QFETCH(QString, chosen);
    QFETCH(QString, shown);
    QFETCH(bool, cancelEmpties);

    m_dialogs->QueueFiles({chosen});
    Click(*m_window, PickerButton(*m_window, button));
    QCOMPARE(DisplayLabel(*m_window, label)->text(), shown);

    m_dialogs->QueueFileCancel();
    Click(*m_window, PickerButton(*m_window, button));
    QCOMPARE(DisplayLabel(*m_window, label)->text(), cancelEmpties ? QString() : shown);

    // Each question starts from an empty name, not from what the label holds.
    // Pages are chosen with a save dialog, which takes a new name; pictures with an open dialog.
    const bool page = label == 7 || label == 16 || label == 18 || label == 20;
    QCOMPARE(m_dialogs->FileRequests().size(), 2);
    for (const ScriptedDialogs::FileCall& call : m_dialogs->FileRequests()) {
        QVERIFY(call.request.fileName.isEmpty());
        QCOMPARE(call.request.owner, m_window.get());
        QCOMPARE(call.save, page);
    }
    QCOMPARE(m_dialogs->PendingAnswers(), 0);
    // No other path label changed.
    for (int i : {6, 9, 11, 16, 17, 18, 19, 20, 21})
        if (i != label)
            QVERIFY2(DisplayLabel(*m_window, i)->text().isEmpty(), qPrintable(QString::number(i)));
    QVERIFY(m_dialogs->TakePrompts().isEmpty());
}

void TestMainWindowPickers::colorButton()
{
    m_dialogs->QueueColor(0x00336699u);
    Click(*m_window, PickerButton(*m_window, 0));
    QCOMPARE(SwatchColor(*m_window, 5), ColorValue(0x00336699u));
    QCOMPARE(m_window->CurrentAlbum().Settings.BackgroundColor, ColorValue(0x00336699u));

    m_dialogs->QueueColorCancel();
    Click(*m_window, PickerButton(*m_window, 0));
    QCOMPARE(SwatchColor(*m_window, 5), ColorValue(0x00336699u));
    QCOMPARE(m_dialogs->ColorRequests().size(), 2);
    QCOMPARE(CheckedOptions(*m_window), (QList<int>{0, 2, 5}));
}

void TestMainWindowPickers::backgroundImageSelectsItsOption()
{
    // The "..." of the background image is on the panel and takes a real click.
    QPushButton* imageButton = PickerButton(*m_window, 1);
    QVERIFY(imageButton->isVisible());
    QVERIFY(imageButton->width() > 0 && imageButton->height() > 0);

    m_dialogs->QueueFileCancel();
    Click(*m_window, imageButton);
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

void TestMainWindowPickers::illustrationSelectsBelowOnlyFromNone()
{
    QFETCH(int, button);
    QFETCH(int, before);
    QFETCH(bool, cancel);
    QFETCH(int, after);
    QFETCH(int, placementBefore);

    const int panel = button == 4 ? 1 : 2;
    ShowPanel(*m_window, panel);
    QRadioButton* start = Option(*m_window, before);
    QTest::mouseClick(start, Qt::LeftButton, {}, QPoint(8, start->height() / 2));
    QVERIFY(start->isChecked());

    if (cancel)
        m_dialogs->QueueFileCancel();
    else
        m_dialogs->QueueFiles({QStringLiteral("/pics/ill.gif")});
    Click(*m_window, PickerButton(*m_window, button));

    QVERIFY(Option(*m_window, after)->isChecked());
    const AlbumSettings settings = m_window->CurrentAlbum().Settings;
    const HeadingSettings& heading = button == 4 ? settings.Upper : settings.Lower;
    const HeadingSettings& other = button == 4 ? settings.Lower : settings.Upper;
    QCOMPARE(int(heading.Placement), placementBefore);
    QCOMPARE(heading.Illustration, cancel ? QString() : QStringLiteral("/pics/ill.gif"));
    QCOMPARE(other.Placement, IllustrationPlacement::None);
    QVERIFY(other.Illustration.isEmpty());
    // The background buttons are not touched by the heading options.
    QVERIFY(PickerButton(*m_window, 0)->isEnabled());
    QVERIFY(PickerButton(*m_window, 1)->isEnabled());
}

void TestMainWindowPickers::fontButtons()
{
    bool boldShown = true;
    // Upper heading: bold set and stored with "決定".
    OnFontDialog(&boldShown, [](FontStyleDialog& dialog) {
        auto* bold = dialog.findChild<QCheckBox*>(QStringLiteral("CHK(3)"));
        bold->setChecked(true);
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("BTN(0)")), Qt::LeftButton);
    });
    Click(*m_window, PickerButton(*m_window, 3));
    QVERIFY(!boldShown);
    QCOMPARE(m_window->CurrentAlbum().Styles[0].Bold, qint16(1));
    QCOMPARE(DisplayLabel(*m_window, 8)->text(), DescribeFontStyle(m_window->CurrentAlbum().Styles[0]));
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
    QCOMPARE(m_window->CurrentAlbum().Styles[1], FontStyle{});
    QVERIFY(DisplayLabel(*m_window, 10)->text().isEmpty());

    // The upper one reopened and closed: the summary is made again from the stored record.
    DisplayLabel(*m_window, 8)->setText(QStringLiteral("stale"));
    boldShown = false;
    OnFontDialog(&boldShown, [](FontStyleDialog& dialog) { dialog.close(); });
    Click(*m_window, PickerButton(*m_window, 3));
    QVERIFY(boldShown);
    QCOMPARE(DisplayLabel(*m_window, 8)->text(), DescribeFontStyle(m_window->CurrentAlbum().Styles[0]));
    QCOMPARE(m_window->CurrentAlbum().Styles[0].Bold, qint16(1));
}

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
    QApplication::processEvents();
    const QRect text = summary->fontMetrics().boundingRect(summary->contentsRect(), Qt::TextWordWrap, summary->text());
    QVERIFY2(text.height() > 2 * summary->fontMetrics().lineSpacing(),
             "the summary should need more than two lines at this width");
    QVERIFY2(summary->contentsRect().height() >= text.height(),
             qPrintable(QStringLiteral("%1 px shown of %2").arg(summary->contentsRect().height()).arg(text.height())));
}

void TestMainWindowPickers::addButtonAfterChoiceAndCancel()
{
    m_dialogs->QueueFiles({QStringLiteral("/pics/a.gif"), QStringLiteral("/pics/b.gif")});
    Click(*m_window, PickerButton(*m_window, 7));
    QListView* list = ImageListBox(*m_window);
    QCOMPARE(Lines(*list), (QStringList{"/pics/a.gif", "/pics/b.gif"}));
    QCOMPARE(SelectedRow(*list), 1);
    QCOMPARE(DisplayLabel(*m_window, 14)->text(), QStringLiteral("2"));
    QCOMPARE(Control<QPlainTextEdit>(*m_window, QStringLiteral("FLD(3)"))->toPlainText(), QStringLiteral("b.gif"));

    // A cancel adds nothing and still shows the line count.
    DisplayLabel(*m_window, 14)->setText(QStringLiteral("stale"));
    m_dialogs->QueueFileCancel();
    Click(*m_window, PickerButton(*m_window, 7));
    QCOMPARE(RowCount(*list), 2);
    QCOMPARE(SelectedRow(*list), 1);
    QCOMPARE(DisplayLabel(*m_window, 14)->text(), QStringLiteral("2"));
    QCOMPARE(m_dialogs->FileRequests().size(), 2);
    QVERIFY(m_dialogs->TakePrompts().isEmpty());
}

void TestMainWindowPickers::createWithoutOutputFileWritesNothing()
{
    m_dialogs->QueueFileCancel();
    Click(*m_window, PickerButton(*m_window, 2));
    QVERIFY(DisplayLabel(*m_window, 7)->text().isEmpty());

    Click(*m_window, Control<QPushButton>(*m_window, QStringLiteral("BTN(0)")));

    const QList<ScriptedDialogs::Prompt> shown = m_dialogs->TakePrompts();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).kind, ScriptedDialogs::Prompt::Error);
    QVERIFY(!shown.at(0).text.isEmpty());
    QVERIFY(QDir(m_folder->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    QVERIFY(m_window->isVisible());
}

QTEST_MAIN(TestMainWindowPickers)
#include "tst_mainwindow_pickers.moc"
