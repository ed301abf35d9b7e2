// The colour and file pickers: what each kind of file asks the dialog, and what comes back.

#include "modal_support.h"

#include "ScriptedDialogs.h"
#include "platform/Pickers.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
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
const char16_t* const AlbumFilter = u"Quillory アルバム|*.quillory|すべてのファイル|*||";
// The open command takes album files and pages: both first, then each kind alone.
const char16_t* const AlbumOrPageFilter =
    u"Quillory アルバムとページ|*.quillory;*.htm;*.html|Quillory アルバム|*.quillory|HTMLﾌｧｲﾙ|*.htm;*.html|すべてのファイル|*||";

// The file questions: the three of the picker buttons, and the two of the album files.
enum class Picker { OneImage, Page, SeveralImages, AlbumToOpen, AlbumToSave };

// Where the album pickers start.
const QString AlbumStart = QStringLiteral("/albums/夏 休み");

// Asks the question of picker; the answer as a list (one entry for the one-file pickers).
std::optional<QStringList> Pick(Picker picker, QWidget* owner = nullptr)
{
    std::optional<QString> file;
    switch (picker) {
    case Picker::SeveralImages:
        return PickImages(owner);
    case Picker::OneImage:
        file = PickFile(owner, FileKind::Image);
        break;
    case Picker::Page:
        file = PickFile(owner, FileKind::Page);
        break;
    case Picker::AlbumToOpen:
        file = PickAlbumToOpen(owner, AlbumStart);
        break;
    case Picker::AlbumToSave:
        file = PickAlbumToSave(owner, AlbumStart);
        break;
    }
    if (!file)
        return std::nullopt;
    return QStringList{*file};
}

}  // namespace

Q_DECLARE_METATYPE(Picker)

class TestPickers : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void kindDecidesDialogFlagsAndFilter_data();
    void kindDecidesDialogFlagsAndFilter();
    void pageNameGetsHtmUnlessItEndsInHtmOrHtml_data();
    void pageNameGetsHtmUnlessItEndsInHtmOrHtml();
    void albumNameGetsItsExtension_data();
    void albumNameGetsItsExtension();
    void imagesAreReturnedAsChosen_data();
    void imagesAreReturnedAsChosen();
    void cancelGivesNoAnswer_data();
    void cancelGivesNoAnswer();
    void pickColorReturnsTheChoice();
    void pickColorCancelGivesNoColour();
    void realPageDialog_data();
    void realPageDialog();
    void realPageDialogCancel();
    void realAlbumSaveDialog_data();
    void realAlbumSaveDialog();
};

void TestPickers::initTestCase()
{
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
}

void TestPickers::cleanup()
{
    QVERIFY(ModalSupport::NoWindowLeft());
}

void TestPickers::kindDecidesDialogFlagsAndFilter_data()
{
    QTest::addColumn<Picker>("picker");
    QTest::addColumn<bool>("save");
    QTest::addColumn<qint32>("flags");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("defaultSuffix");

    // The picker buttons start from an empty name.
    QTest::newRow("one existing image")
        << Picker::OneImage << false << 0x81804 << WithNuls(ImageFilter) << QString() << QString();
    QTest::newRow("one page, new or existing: a save dialog that asks nothing")
        << Picker::Page << true << 0x80804 << WithNuls(PageFilter) << QString() << QString();
    QTest::newRow("several existing images")
        << Picker::SeveralImages << false << 0x81A04 << WithNuls(ImageFilter) << QString() << QString();
    QTest::newRow("album to open: one existing file, from the folder given")
        << Picker::AlbumToOpen << false << 0x81804 << WithNuls(AlbumOrPageFilter) << AlbumStart << QString();
    QTest::newRow("album to save: asks before replacing, adds the album extension")
        << Picker::AlbumToSave << true << 0x80806 << WithNuls(AlbumFilter) << AlbumStart
        << QStringLiteral("quillory");
}

void TestPickers::kindDecidesDialogFlagsAndFilter()
{
    QFETCH(Picker, picker);
    QFETCH(bool, save);
    QFETCH(qint32, flags);
    QFETCH(QString, filter);
    QFETCH(QString, fileName);
    QFETCH(QString, defaultSuffix);

    ScriptedDialogs dialogs;
    QWidget owner;
    Pick(picker, &owner);

    QCOMPARE(dialogs.FileRequests().size(), 1);
    QCOMPARE(dialogs.ColorRequests().size(), 0);
    const ScriptedDialogs::FileCall& call = dialogs.FileRequests().first();
    QCOMPARE(call.save, save);
    QCOMPARE(call.request.flags, flags);
    QCOMPARE(call.request.filter, filter);
    QCOMPARE(call.request.owner, &owner);
    QCOMPARE(call.request.fileName, fileName);
    QCOMPARE(call.request.defaultSuffix, defaultSuffix);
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

    ScriptedDialogs dialogs;
    dialogs.QueueFiles({chosen});
    const std::optional<QString> picked = PickFile(nullptr, FileKind::Page);
    QVERIFY(picked);
    QCOMPARE(*picked, path);
}

void TestPickers::albumNameGetsItsExtension_data()
{
    QTest::addColumn<Picker>("picker");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("path");

    QTest::newRow("save: no extension") << Picker::AlbumToSave << "/a/夏" << "/a/夏.quillory";
    QTest::newRow("save: .quillory kept") << Picker::AlbumToSave << "/a/x.quillory" << "/a/x.quillory";
    QTest::newRow("save: .QUILLORY keeps its case")
        << Picker::AlbumToSave << "/a/X.QUILLORY" << "/a/X.QUILLORY";
    QTest::newRow("save: other extension stays in front")
        << Picker::AlbumToSave << "/a/x.json" << "/a/x.json.quillory";
    QTest::newRow("save: quillory without its dot")
        << Picker::AlbumToSave << "/a/myquillory" << "/a/myquillory.quillory";
    QTest::newRow("open: the file as chosen") << Picker::AlbumToOpen << "/a/x.json" << "/a/x.json";
}

void TestPickers::albumNameGetsItsExtension()
{
    QFETCH(Picker, picker);
    QFETCH(QString, chosen);
    QFETCH(QString, path);

    ScriptedDialogs dialogs;
    dialogs.QueueFiles({chosen});
    const std::optional<QStringList> picked = Pick(picker);
    QVERIFY(picked);
    QCOMPARE(*picked, QStringList{path});
}

void TestPickers::imagesAreReturnedAsChosen_data()
{
    QTest::addColumn<Picker>("picker");
    QTest::addColumn<QStringList>("chosen");

    QTest::newRow("one image gets no .htm") << Picker::OneImage << QStringList{"/pics/x.txt"};
    QTest::newRow("one image keeps its letter case") << Picker::OneImage << QStringList{"/pics/a.JPG"};
    QTest::newRow("several images, one chosen: its full path")
        << Picker::SeveralImages << QStringList{"/pics/a.jpg"};
    QTest::newRow("several images: each with its full path, in order")
        << Picker::SeveralImages << QStringList{"/pics/b.gif", "/pics/a.jpg"};
    QTest::newRow("several images from several folders keep their own")
        << Picker::SeveralImages << QStringList{"/pics/a.jpg", "/holiday/写真 1/b.png", "/c.ico"};
}

void TestPickers::imagesAreReturnedAsChosen()
{
    QFETCH(Picker, picker);
    QFETCH(QStringList, chosen);

    ScriptedDialogs dialogs;
    dialogs.QueueFiles(chosen);
    const std::optional<QStringList> picked = Pick(picker);
    QVERIFY(picked);
    QCOMPARE(*picked, chosen);
}

void TestPickers::cancelGivesNoAnswer_data()
{
    QTest::addColumn<Picker>("picker");
    QTest::addColumn<bool>("failed");

    QTest::newRow("one image, cancelled") << Picker::OneImage << false;
    QTest::newRow("page, cancelled") << Picker::Page << false;
    QTest::newRow("several images, cancelled") << Picker::SeveralImages << false;
    // A dialog that reports a choice and gives no file has failed, which counts as a cancel.
    QTest::newRow("page, failed dialog") << Picker::Page << true;
    QTest::newRow("several images, failed dialog") << Picker::SeveralImages << true;
    QTest::newRow("album to open, cancelled") << Picker::AlbumToOpen << false;
    QTest::newRow("album to save, cancelled") << Picker::AlbumToSave << false;
}

void TestPickers::cancelGivesNoAnswer()
{
    QFETCH(Picker, picker);
    QFETCH(bool, failed);

    ScriptedDialogs dialogs;
    if (failed)
        dialogs.QueueFiles({});
    else
        dialogs.QueueFileCancel();
    const std::optional<QStringList> picked = Pick(picker);
    QVERIFY2(!picked, qPrintable(picked.value_or(QStringList()).join(", ")));
    QCOMPARE(dialogs.FileRequests().size(), 1);
    QVERIFY(dialogs.Prompts().isEmpty());
}

void TestPickers::pickColorReturnsTheChoice()
{
    ScriptedDialogs dialogs;
    dialogs.QueueColor(0x336699);
    dialogs.QueueColor(0x000000);
    QWidget owner;

    const std::optional<ColorValue> first = PickColor(&owner);
    QVERIFY(first);
    QCOMPARE(*first, ColorValue(0x336699));
    // Black is a colour like any other, not "no choice".
    const std::optional<ColorValue> second = PickColor(&owner);
    QVERIFY(second);
    QCOMPARE(*second, ColorValue(0x000000));

    QCOMPARE(dialogs.ColorRequests().size(), 2);
    for (const ColorRequest& request : dialogs.ColorRequests()) {
        QCOMPARE(request.owner, &owner);
        QCOMPARE(request.flags, 0);
        // Nothing sets the colour before the dialog: it does not start on any present colour.
        QCOMPARE(request.initialColor, ColorValue(0));
        for (ColorValue custom : request.customColors)
            QCOMPARE(custom, ColorValue(0xFFFFFF));
    }
}

void TestPickers::pickColorCancelGivesNoColour()
{
    ScriptedDialogs dialogs;
    dialogs.QueueColorCancel();
    QVERIFY(!PickColor(nullptr));
    QCOMPARE(dialogs.ColorRequests().size(), 1);
}

void TestPickers::realPageDialog_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("picked");

    QTest::newRow("new name gets .htm") << QStringLiteral("新規 ページ") << QStringLiteral("新規 ページ.htm");
    QTest::newRow("new name in .HTML keeps it") << QStringLiteral("Index.HTML") << QStringLiteral("Index.HTML");
    QTest::newRow("existing page is taken without a question")
        << QStringLiteral("old.htm") << QStringLiteral("old.htm");
}

void TestPickers::realPageDialog()
{
    QFETCH(QString, typed);
    QFETCH(QString, picked);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    {
        QFile old(folder.filePath(QStringLiteral("old.htm")));
        QVERIFY(old.open(QIODevice::WriteOnly));
    }

    ModalSupport::BoxCatcher boxes;
    QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
    bool refused = true;
    ModalSupport::OnNextModal([&](QWidget* modal) {
        auto* fileDialog = qobject_cast<QFileDialog*>(modal);
        if (!fileDialog)
            return;
        mode = fileDialog->acceptMode();
        fileDialog->setDirectory(folder.path());
        fileDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(typed);
        refused = ModalSupport::PressAccept(fileDialog);
    });

    const std::optional<QString> path = PickFile(nullptr, FileKind::Page);
    QCOMPARE(mode, QFileDialog::AcceptSave);
    QVERIFY2(boxes.Boxes().isEmpty(), qPrintable(boxes.Summary()));
    QVERIFY(!refused);
    QVERIFY(path);
    QCOMPARE(*path, folder.filePath(picked));
}

void TestPickers::realPageDialogCancel()
{
    bool shown = false;
    ModalSupport::OnNextModal([&](QWidget* modal) {
        if (auto* fileDialog = qobject_cast<QFileDialog*>(modal)) {
            shown = true;
            fileDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
                ->setText(QStringLiteral("typed but cancelled"));
            QTest::keyClick(fileDialog, Qt::Key_Escape);
        }
    });
    const std::optional<QString> path = PickFile(nullptr, FileKind::Page);
    QVERIFY(shown);
    QVERIFY2(!path, qPrintable(path.value_or(QString())));
}

void TestPickers::realAlbumSaveDialog_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("picked");  // empty: no answer
    QTest::addColumn<bool>("asks");

    QTest::newRow("new name gets the album extension")
        << QStringLiteral("新しい アルバム") << QStringLiteral("新しい アルバム.quillory") << false;
    // Unlike the page, an album that stands there is not replaced without a question.
    QTest::newRow("existing album: asks, and no answer when the question is closed")
        << QStringLiteral("old.quillory") << QString() << true;
}

void TestPickers::realAlbumSaveDialog()
{
    QFETCH(QString, typed);
    QFETCH(QString, picked);
    QFETCH(bool, asks);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    {
        QFile old(folder.filePath(QStringLiteral("old.quillory")));
        QVERIFY(old.open(QIODevice::WriteOnly));
    }

    ModalSupport::BoxCatcher boxes;
    QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
    ModalSupport::OnNextModal([&](QWidget* modal) {
        auto* fileDialog = qobject_cast<QFileDialog*>(modal);
        if (!fileDialog)
            return;
        mode = fileDialog->acceptMode();
        fileDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(typed);
        ModalSupport::PressAccept(fileDialog);
    });

    const std::optional<QString> path = PickAlbumToSave(nullptr, folder.path() + QLatin1Char('/'));
    QCOMPARE(mode, QFileDialog::AcceptSave);
    QCOMPARE(boxes.Boxes().size(), asks ? 1 : 0);
    if (asks)
        QVERIFY2(boxes.Boxes().first().text.contains(typed), qPrintable(boxes.Summary()));
    if (picked.isEmpty()) {
        QVERIFY2(!path, qPrintable(path.value_or(QString())));
    } else {
        QVERIFY(path);
        QCOMPARE(*path, folder.filePath(picked));
    }
}

QTEST_MAIN(TestPickers)
#include "tst_pickers.moc"
