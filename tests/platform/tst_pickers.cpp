// The colour and file pickers: what each mode asks the dialog, and what comes back.

#include "modal_support.h"

#include "platform/ColorLabel.h"
#include "platform/Pickers.h"
#include "platform/ScriptedDialogBackend.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString WithNuls(const char16_t* text)
{
    // "|" stands for NUL, so that the expected filters stay readable.
    return QString::fromUtf16(text).replace(QLatin1Char('|'), QChar(u'\0'));
}

// As the dialog receives them: each text followed by a NUL, and one NUL more at the end.
const char16_t* const PageFilter = u"HTMLﾌｧｲﾙ|*.htm;*.html||";
const char16_t* const ImageFilter =
    u"HTML画像ﾌｧｲﾙ|*.gif;*.jpg;*.png|WIN用HTML画像ﾌｧｲﾙ|*.gif;*.jpg;*.png;*.bmp;*.ico||";

}  // namespace

class TestPickers : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void modeDecidesFlagsAndFilter_data();
    void modeDecidesFlagsAndFilter();
    void pageNameGetsHtmUnlessItEndsInHtmOrHtml_data();
    void pageNameGetsHtmUnlessItEndsInHtmOrHtml();
    void imageModesReturnTheChoiceAsItIs_data();
    void imageModesReturnTheChoiceAsItIs();
    void cancelLeavesPath_data();
    void cancelLeavesPath();
    void pickColorSetsTheLabel();
    void pickColorCancelLeavesTheLabel();
    void realDialogTakesNewPageName();
};

void TestPickers::initTestCase()
{
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
}

void TestPickers::cleanup()
{
    QVERIFY(ModalSupport::NoWindowLeft());
}

void TestPickers::modeDecidesFlagsAndFilter_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<qint32>("flags");
    QTest::addColumn<QString>("filter");

    QTest::newRow("0: one existing image") << 0 << 0x81804 << WithNuls(ImageFilter);
    QTest::newRow("1: one page, new or existing") << 1 << 0x80804 << WithNuls(PageFilter);
    QTest::newRow("2: several existing images") << 2 << 0x81A04 << WithNuls(ImageFilter);
    QTest::newRow("3 counts as 0") << 3 << 0x81804 << WithNuls(ImageFilter);
    QTest::newRow("-1 counts as 0") << -1 << 0x81804 << WithNuls(ImageFilter);
    QTest::newRow("largest mode counts as 0") << 32767 << 0x81804 << WithNuls(ImageFilter);
}

void TestPickers::modeDecidesFlagsAndFilter()
{
    QFETCH(int, mode);
    QFETCH(qint32, flags);
    QFETCH(QString, filter);

    ScriptedDialogBackend dialogs;
    QWidget owner;
    QString path = QStringLiteral("start name");
    PickFile(&owner, path, qint16(mode));

    QCOMPARE(dialogs.OpenFileRequests().size(), 1);
    QCOMPARE(dialogs.ColorRequests().size(), 0);
    const OpenFileRequest& request = dialogs.OpenFileRequests().first();
    QCOMPARE(request.flags, flags);
    QCOMPARE(request.filter, filter);
    QCOMPARE(request.owner, &owner);
    QCOMPARE(request.fileName, QStringLiteral("start name"));
}

void TestPickers::pageNameGetsHtmUnlessItEndsInHtmOrHtml_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("path");

    QTest::newRow(".htm") << "/site/index.htm" << "/site/index.htm";
    QTest::newRow(".html") << "/site/index.html" << "/site/index.html";
    QTest::newRow(".HTM keeps its case") << "/site/INDEX.HTM" << "/site/INDEX.HTM";
    QTest::newRow(".Html keeps its case") << "/site/Index.Html" << "/site/Index.Html";
    QTest::newRow("no extension") << "/site/album" << "/site/album.htm";
    QTest::newRow("other extension stays in front") << "/site/x.txt" << "/site/x.txt.htm";
    QTest::newRow(".shtml is no page name") << "/site/a.shtml" << "/site/a.shtml.htm";
    QTest::newRow("htm without its dot") << "/site/pagehtm" << "/site/pagehtm.htm";
    QTest::newRow(".htmx") << "/site/a.htmx" << "/site/a.htmx.htm";
    QTest::newRow("Japanese name with blanks") << "/サイト/夏 休み" << "/サイト/夏 休み.htm";
}

void TestPickers::pageNameGetsHtmUnlessItEndsInHtmOrHtml()
{
    QFETCH(QString, chosen);
    QFETCH(QString, path);

    ScriptedDialogBackend dialogs;
    dialogs.QueueOpenFile({chosen});
    QString picked;
    QCOMPARE(PickFile(nullptr, picked, PickPageFile), PickChosen);
    QCOMPARE(picked, path);
}

void TestPickers::imageModesReturnTheChoiceAsItIs_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("chosen");
    QTest::addColumn<QString>("path");

    QTest::newRow("mode 0 gets no .htm") << 0 << QStringList{"/pics/x.txt"} << "/pics/x.txt";
    QTest::newRow("mode 3 gets no .htm") << 3 << QStringList{"/pics/a.JPG"} << "/pics/a.JPG";
    QTest::newRow("mode 2, one file: its full path") << 2 << QStringList{"/pics/a.jpg"} << "/pics/a.jpg";
    QTest::newRow("mode 2, several: folder and names")
        << 2 << QStringList{"/pics/a.jpg", "/pics/b.gif"} << WithNuls(u"/pics|a.jpg|b.gif");
}

void TestPickers::imageModesReturnTheChoiceAsItIs()
{
    QFETCH(int, mode);
    QFETCH(QStringList, chosen);
    QFETCH(QString, path);

    ScriptedDialogBackend dialogs;
    dialogs.QueueOpenFile(chosen);
    QString picked;
    QCOMPARE(PickFile(nullptr, picked, qint16(mode)), PickChosen);
    QCOMPARE(picked, path);
}

void TestPickers::cancelLeavesPath_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("mode 0") << 0;
    QTest::newRow("mode 1") << 1;
    QTest::newRow("mode 2") << 2;
    QTest::newRow("mode -1") << -1;
}

void TestPickers::cancelLeavesPath()
{
    QFETCH(int, mode);

    ScriptedDialogBackend dialogs;
    dialogs.QueueOpenFileCancel();
    QString path = QStringLiteral("/before/page");
    const qint16 modeBefore = qint16(mode);
    qint16 modeArgument = modeBefore;
    QCOMPARE(PickFile(nullptr, path, modeArgument), PickCancelled);
    QCOMPARE(path, QStringLiteral("/before/page"));
    QCOMPARE(modeArgument, modeBefore);
    QCOMPARE(dialogs.OpenFileRequests().size(), 1);
}

void TestPickers::pickColorSetsTheLabel()
{
    ScriptedDialogBackend dialogs;
    dialogs.QueueColor(0x336699);
    dialogs.QueueColor(0x000000);
    QWidget owner;
    QLabel label;
    ColorLabel::SetBackColor(label, 0xFFFFFF);

    PickColor(&owner, label);
    QCOMPARE(ColorLabel::BackColorOf(label), ColorValue(0x336699));
    // Black is a colour like any other, not "no choice".
    PickColor(&owner, label);
    QCOMPARE(ColorLabel::BackColorOf(label), ColorValue(0x000000));

    QCOMPARE(dialogs.ColorRequests().size(), 2);
    for (const ColorRequest& request : dialogs.ColorRequests()) {
        QCOMPARE(request.owner, &owner);
        QCOMPARE(request.flags, 0);
        // Nothing sets the colour before the dialog: it does not start on the label's colour.
        QCOMPARE(request.initialColor, ColorValue(0));
        for (ColorValue custom : request.customColors)
            QCOMPARE(custom, ColorValue(0xFFFFFF));
    }
}

void TestPickers::pickColorCancelLeavesTheLabel()
{
    ScriptedDialogBackend dialogs;
    dialogs.QueueColorCancel();
    QLabel label;
    ColorLabel::SetBackColor(label, 0x0080FF);
    PickColor(nullptr, label);
    QCOMPARE(ColorLabel::BackColorOf(label), ColorValue(0x0080FF));
    QCOMPARE(dialogs.ColorRequests().size(), 1);
}

void TestPickers::realDialogTakesNewPageName()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());

    bool refused = true;
    ModalSupport::OnNextModal([&](QWidget* modal) {
        auto* fileDialog = qobject_cast<QFileDialog*>(modal);
        if (!fileDialog)
            return;
        fileDialog->setDirectory(folder.path());
        fileDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
            ->setText(QStringLiteral("新規 ページ"));
        auto* buttons = fileDialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        if (buttons && buttons->button(QDialogButtonBox::Open))
            buttons->button(QDialogButtonBox::Open)->click();
        refused = fileDialog->isVisible();
        if (refused)
            fileDialog->reject();
    });

    QString path;
    QCOMPARE(PickFile(nullptr, path, PickPageFile), PickChosen);
    QVERIFY(!refused);
    QCOMPARE(path, folder.filePath(QStringLiteral("新規 ページ.htm")));
}

QTEST_MAIN(TestPickers)
#include "tst_pickers.moc"
