// The colour and file pickers: what each kind of file asks the dialog, and what comes back.

#include "ModalDriver.h"
#include "ModelToString.h"
#include "ScriptedDialogs.h"
#include "platform/Pickers.h"
#include "platform/RgbColor.h"

#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Checks the pickers in two ways: against ScriptedDialogs, which records each question and hands
// back queued answers, and against real Qt dialogs worked by a handler given to
// ModalDriver::OnNext. The _data functions hold the input and the expected result, and the test
// function of the same name runs once per row. Pick puts the five file questions behind one
// signature, so that one table can mix them. Queued answers and handlers have to be in place
// before the picker is called, because the picker returns only when its dialog is done. After each
// row cleanup checks that no window stayed open.
const QStringList PageFilters{"HTMLﾌｧｲﾙ (*.htm *.html)"};
// Every spelling of JPEG, beside GIF and PNG; then BMP and ICO as well.
const QStringList ImageFilters{"HTML画像ﾌｧｲﾙ (*.gif *.jpg *.jpeg *.jpe *.jfif *.png)",
                               "WIN用HTML画像ﾌｧｲﾙ (*.gif *.jpg *.jpeg *.jpe *.jfif *.png *.bmp *.dib *.ico)"};
// The save question offers album files alone, without the page kinds of the open question. The
// lists are compared whole, so the order of the entries counts as much as their text.
const QStringList AlbumFilters{"Quillory アルバム (*.quillory)", "すべてのファイル (*)"};
// The open command takes album files and pages: both first, then each kind alone.
const QStringList AlbumOrPageFilters{"Quillory アルバムとページ (*.quillory *.htm *.html)",
                                     "Quillory アルバム (*.quillory)", "HTMLﾌｧｲﾙ (*.htm *.html)",
                                     "すべてのファイル (*)"};

// The file questions: the three of the picker buttons, and the two of the album files.
enum class Picker { OneImage, Page, SeveralImages, AlbumToOpen, AlbumToSave };

// Where the album pickers start unless told otherwise.
const QString AlbumStart = QStringLiteral("/albums/夏 休み/");

// Asks the question of picker; the answer as a list (one entry for the one-file pickers).
std::optional<QStringList> Pick(Picker picker, QWidget* owner = nullptr, const QString& albumStart = AlbumStart)
{
    std::optional<QString> file;
    // There is no default label: a Picker value without a case of its own would leave file empty
    // and look like a cancel to the tests.
    switch (picker) {
    case Picker::SeveralImages:
        // The only picker that already answers with a list, so its result goes back as it is,
        // without passing through file.
        return PickImages(owner);
    case Picker::OneImage:
        file = PickFile(owner, FileKind::Image);
        break;
    case Picker::Page:
        file = PickFile(owner, FileKind::Page);
        break;
    case Picker::AlbumToOpen:
        file = PickAlbumToOpen(owner, albumStart);
        break;
    case Picker::AlbumToSave:
        file = PickAlbumToSave(owner, albumStart);
        break;
    }
    // No answer stays nullopt and does not become an empty list; cancelGivesNoAnswer relies on the
    // difference.
    if (!file)
        return std::nullopt;
    return QStringList{*file};
}

}  // namespace

// Lets QTest carry a Picker in a table column and fetch it again. The macro belongs at global
// scope, outside the unnamed namespace that holds the enum.
Q_DECLARE_METATYPE(Picker)

class TestPickers : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void kindDecidesTheQuestion_data();
    void kindDecidesTheQuestion();
    void pageNameGetsHtmUnlessItEndsInHtmOrHtml_data();
    void pageNameGetsHtmUnlessItEndsInHtmOrHtml();
    void albumNameGetsItsExtension_data();
    void albumNameGetsItsExtension();
    void imagesAreReturnedAsChosen_data();
    void imagesAreReturnedAsChosen();
    void cancelGivesNoAnswer_data();
    void cancelGivesNoAnswer();
    void colourAndQColorEachWay_data();
    void colourAndQColorEachWay();
    void pickColorReturnsTheChoice();
    void pickColorCancelGivesNoColour();
    void realColourDialogStartsOnTheShownColour();
    void webAddress_data();
    void webAddress();
    void realImageDialogListsEverySpellingOfTheDecodedKinds();
    void realAlbumDialogsStartInTheFolderWithoutItsName_data();
    void realAlbumDialogsStartInTheFolderWithoutItsName();
    void realPageDialog_data();
    void realPageDialog();
    void realPageDialogCancel();
    void realAlbumSaveDialog_data();
    void realAlbumSaveDialog();
};

void TestPickers::initTestCase()
{
    // The real-dialog tests look up child widgets such as fileNameEdit, which exist only in Qt's
    // own dialogs, not in those of the desktop. It is set once, before the first dialog is made.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
}

void TestPickers::cleanup()
{
    // QTest calls this after each data row, so a dialog left open fails the row that left it and
    // not a later one.
    QVERIFY(ModalDriver::NoWindowLeft());
}

void TestPickers::kindDecidesTheQuestion_data()
{
    // The first two columns are what Pick is given; the others are the fields expected in the
    // recorded FileCall.
    QTest::addColumn<Picker>("picker");
    QTest::addColumn<QString>("start");  // where an album picker is told to start
    QTest::addColumn<bool>("save");
    QTest::addColumn<bool>("many");
    QTest::addColumn<QStringList>("nameFilters");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("defaultSuffix");
    QTest::addColumn<bool>("askBeforeReplacing");

    // Without the final separator only the file system can tell that this is a folder. Splitting
    // "/tmp" at its last "/" would give the folder "/" and the file name "tmp", which the rows
    // below rule out.
    const QString existing = QDir::tempPath();  // a folder that is there, with no "/" at its end

    // The picker buttons start from an empty name, in the dialog's own folder.
    QTest::newRow("one existing image")
        << Picker::OneImage << QString() << false << false << ImageFilters << QString() << QString()
        << QString() << false;
    // The default suffix is empty although a page name does get .htm: PickFile adds it to the
    // answer, as pageNameGetsHtmUnlessItEndsInHtmOrHtml shows.
    QTest::newRow("one page, new or existing: a save question that asks nothing")
        << Picker::Page << QString() << true << false << PageFilters << QString() << QString() << QString()
        << false;
    QTest::newRow("several existing images")
        << Picker::SeveralImages << QString() << false << true << ImageFilters << QString() << QString()
        << QString() << false;
    // The album pickers start in a folder with an empty name, never with the folder's name.
    QTest::newRow("album to open: one existing file, in the folder given, no name")
        << Picker::AlbumToOpen << existing << false << false << AlbumOrPageFilters << existing << QString()
        << QString() << false;
    QTest::newRow("album to save from an existing folder: in it, no name, asks before replacing")
        << Picker::AlbumToSave << existing << true << false << AlbumFilters << existing << QString()
        << QStringLiteral("quillory") << true;
    // This folder need not exist on the test machine: the separator at its end is enough to mark
    // it as a folder, and it is passed on with that separator.
    QTest::newRow("album to save from a folder ending in a separator: in it, no name")
        << Picker::AlbumToSave << AlbumStart << true << false << AlbumFilters << AlbumStart << QString()
        << QStringLiteral("quillory") << true;
    // The path is split at its last separator: the folder comes out as "/albums/夏 休み", without a
    // "/" at its end, and "旅 1.quillory" goes into the name field.
    QTest::newRow("album to save from the album's file: its folder, its name")
        << Picker::AlbumToSave << QStringLiteral("/albums/夏 休み/旅 1.quillory") << true << false << AlbumFilters
        << QStringLiteral("/albums/夏 休み") << QStringLiteral("旅 1.quillory") << QStringLiteral("quillory") << true;
}

void TestPickers::kindDecidesTheQuestion()
{
    QFETCH(Picker, picker);
    QFETCH(QString, start);
    QFETCH(bool, save);
    QFETCH(bool, many);
    QFETCH(QStringList, nameFilters);
    QFETCH(QString, folder);
    QFETCH(QString, fileName);
    QFETCH(QString, defaultSuffix);
    QFETCH(bool, askBeforeReplacing);

    ScriptedDialogs dialogs;
    QWidget owner;
    // No answer is queued and the result is dropped, since only the recorded question matters
    // here.
    Pick(picker, &owner, start);

    // This has to come before first() below: QCOMPARE leaves the function on a mismatch, so an
    // empty list is never read.
    QCOMPARE(dialogs.FileRequests().size(), 1);
    QCOMPARE(dialogs.ColorRequests().size(), 0);
    const ScriptedDialogs::FileCall& call = dialogs.FileRequests().first();
    QCOMPARE(call.save, save);
    QCOMPARE(call.many, many);
    QCOMPARE(call.owner, &owner);
    // The dialogs keep their own captions.
    QCOMPARE(call.question.caption, QString());
    QCOMPARE(call.question.nameFilters, nameFilters);
    QCOMPARE(call.question.folder, folder);
    QCOMPARE(call.question.fileName, fileName);
    QCOMPARE(call.question.defaultSuffix, defaultSuffix);
    QCOMPARE(call.question.askBeforeReplacing, askBeforeReplacing);
}

// The rule under test looks at the end of the name, dot included and in any letter case, and it
// appends without replacing. So "/site/a.shtml" ends in "html" but not in ".html" and becomes
// "/site/a.shtml.htm", while "/site/INDEX.HTM" stays as it is.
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
    // Guards the dereference that follows: a failed QVERIFY returns from the test function.
    QVERIFY(picked);
    QCOMPARE(*picked, path);
}

// The saving rows follow the same rule as the page names, with ".quillory" as the ending. Opening
// must not touch the name, because the chosen file exists under just that name: "/a/x.json" comes
// back unchanged, where saving makes it "/a/x.json.quillory".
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

    // A name outside the image filters shows two things: the .htm rule belongs to pages alone, and
    // the answer is not checked against the filters.
    QTest::newRow("one image gets no .htm") << Picker::OneImage << QStringList{"/pics/x.txt"};
    QTest::newRow("one image keeps its letter case") << Picker::OneImage << QStringList{"/pics/a.JPG"};
    QTest::newRow("several images, one chosen: its full path")
        << Picker::SeveralImages << QStringList{"/pics/a.jpg"};
    // The names are deliberately not in alphabetical order, so a picker that sorted its answer
    // would fail here.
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
    // False queues a cancel, true an accepted answer with an empty file list. Both have to end as
    // nullopt.
    QTest::addColumn<bool>("failed");

    QTest::newRow("one image, cancelled") << Picker::OneImage << false;
    QTest::newRow("page, cancelled") << Picker::Page << false;
    QTest::newRow("several images, cancelled") << Picker::SeveralImages << false;
    // An answer that holds no file counts as a cancel.
    QTest::newRow("page, answered with no file") << Picker::Page << true;
    QTest::newRow("several images, answered with no file") << Picker::SeveralImages << true;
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
    // If a file does come back, value_or puts its name into the failure message; the empty list is
    // there only for the case of no answer.
    QVERIFY2(!picked, qPrintable(picked.value_or(QStringList()).join(", ")));
    // One request and no prompt: a cancel is taken at once, without asking again and without a
    // message.
    QCOMPARE(dialogs.FileRequests().size(), 1);
    QVERIFY(dialogs.Prompts().isEmpty());
}

// The colour the dialog shows and the album's colour: the same red, green and blue each way;
// a QColor's alpha and its colour model play no part.
void TestPickers::colourAndQColorEachWay_data()
{
    QTest::addColumn<QColor>("shown");
    QTest::addColumn<int>("red");
    QTest::addColumn<int>("green");
    QTest::addColumn<int>("blue");
    QTest::addColumn<bool>("both");  // false: the album's colour gives the RGB QColor, not shown itself

    QTest::newRow("black") << QColor(0, 0, 0) << 0 << 0 << 0 << true;
    QTest::newRow("white") << QColor(0xFF, 0xFF, 0xFF) << 0xFF << 0xFF << 0xFF << true;
    QTest::newRow("each channel apart") << QColor(0x12, 0x34, 0x56) << 0x12 << 0x34 << 0x56 << true;
    // QColor's equality also compares alpha. The way back gives an opaque colour, so it cannot
    // equal one with alpha 0x78, and both is false.
    QTest::newRow("alpha plays no part") << QColor(0x12, 0x34, 0x56, 0x78) << 0x12 << 0x34 << 0x56 << false;
    // Hue 240 at full saturation and value is pure blue, hence 0, 0, 0xFF. The colour returned is
    // in the RGB model, and QColor does not treat colours of different models as equal.
    QTest::newRow("an HSV colour gives its red, green and blue")
        << QColor::fromHsv(240, 255, 255) << 0 << 0 << 0xFF << false;
}

void TestPickers::colourAndQColorEachWay()
{
    QFETCH(QColor, shown);
    QFETCH(int, red);
    QFETCH(int, green);
    QFETCH(int, blue);
    QFETCH(bool, both);
    // The table holds plain ints, and narrowing them inside braces needs the explicit casts. The
    // rows stay within 0 to 0xFF, so nothing is lost.
    const Rgb color{quint8(red), quint8(green), quint8(blue)};
    QCOMPARE(FromQColor(shown), color);
    const QColor back = ToQColor(color);
    QCOMPARE(back, QColor(red, green, blue));
    if (both)
        QCOMPARE(back, shown);
}

void TestPickers::pickColorReturnsTheChoice()
{
    ScriptedDialogs dialogs;
    // Answers are used up in the order they are queued: 0x99, 0x66, 0x33 for the first PickColor,
    // black for the second.
    dialogs.QueueColor(Rgb{0x99, 0x66, 0x33});
    dialogs.QueueColor(Rgb{});
    QWidget owner;

    const std::optional<Rgb> first = PickColor(&owner, Rgb{0xEF, 0xCD, 0xAB});
    QVERIFY(first);
    // The extra parentheses keep the commas inside the braces from being read as further macro
    // arguments.
    QCOMPARE(*first, (Rgb{0x99, 0x66, 0x33}));
    // Black is a colour like any other, not "no choice".
    const std::optional<Rgb> second = PickColor(&owner, Rgb{0xFF, 0xFF, 0xFF});
    QVERIFY(second);
    QCOMPARE(*second, Rgb{});

    QCOMPARE(dialogs.ColorRequests().size(), 2);
    // Each dialog starts on the colour shown.
    const Rgb shown[] = {Rgb{0xEF, 0xCD, 0xAB}, Rgb{0xFF, 0xFF, 0xFF}};
    // The second start colour is neither the first one nor the first answer, so a picker that held
    // on to an earlier colour would be caught.
    for (int i = 0; i < 2; ++i) {
        const ScriptedDialogs::ColorCall& call = dialogs.ColorRequests().at(i);
        QCOMPARE(call.owner, &owner);
        QCOMPARE(call.question.startColor, shown[i]);
    }
}

void TestPickers::pickColorCancelGivesNoColour()
{
    ScriptedDialogs dialogs;
    dialogs.QueueColorCancel();
    QVERIFY(!PickColor(nullptr, Rgb{0x99, 0x66, 0x33}));
    QCOMPARE(dialogs.ColorRequests().size(), 1);
}

void TestPickers::realColourDialogStartsOnTheShownColour()
{
    // Custom colours are shared by the colour dialogs of the whole process. With one of them red
    // beforehand, the white check at the end shows that PickColor resets them before the dialog is
    // seen.
    QColorDialog::setCustomColor(2, Qt::red);
    QColor startColour;
    QList<QColor> customs;
    // The handler only copies values and closes the dialog. The comparisons wait until PickColor
    // has returned, because a failing QCOMPARE in here would leave the lambda and not the test.
    ModalDriver::OnNext<QColorDialog>([&](QColorDialog* colourDialog) {
        startColour = colourDialog->currentColor();
        for (int i = 0; i < QColorDialog::customCount(); ++i)
            customs.append(QColorDialog::customColor(i));
        colourDialog->reject();
    });
    QVERIFY(!PickColor(nullptr, Rgb{0x12, 0x34, 0x56}));
    QCOMPARE(startColour, QColor(0x12, 0x34, 0x56));
    // Also proves that the handler ran: with an empty list the loop below would pass without
    // comparing anything.
    QCOMPARE(customs.size(), 16);
    for (const QColor& custom : std::as_const(customs))
        QCOMPARE(custom, QColor(Qt::white));
}

void TestPickers::webAddress_data()
{
    QTest::addColumn<QString>("shown");     // what the field holds before
    QTest::addColumn<QStringList>("typed");  // the answers, in order; then a cancel
    QTest::addColumn<QString>("picked");    // empty: no answer
    QTest::addColumn<QStringList>("started");  // the text each question started with
    QTest::addColumn<int>("refusals");

    // The text a question starts with when the shown value is not a web address, be it empty or
    // the path of a file.
    const QString https = QStringLiteral("https://");
    QTest::newRow("a new address starts from https://")
        << QString() << QStringList{"https://example.org/"} << "https://example.org/" << QStringList{https} << 0;
    QTest::newRow("a file's path is not offered for editing")
        << "/site/index.htm" << QStringList{"http://example.org/a?b=1&c#d"} << "http://example.org/a?b=1&c#d"
        << QStringList{https} << 0;
    QTest::newRow("the address shown is offered for editing")
        << "https://example.org/old" << QStringList{"https://example.org/new"} << "https://example.org/new"
        << QStringList{"https://example.org/old"} << 0;
    // Only the blanks go; the scheme is recognised in capitals but not rewritten, so "MAILTO:"
    // stays as typed.
    QTest::newRow("blanks at the ends are cut, scheme in any case")
        << QString() << QStringList{"  MAILTO:someone@example.org "} << "MAILTO:someone@example.org"
        << QStringList{https} << 0;
    // The refused text is not thrown away: the second question starts with "example.org", so that
    // the user can mend it.
    QTest::newRow("no scheme: refused, asked again with it, mended")
        << QString() << QStringList{"example.org", "https://example.org"} << "https://example.org"
        << QStringList{https, "example.org"} << 1;
    QTest::newRow("the scheme alone is refused, then cancelled")
        << QString() << QStringList{"https://"} << QString() << QStringList{https, https} << 1;
    // The text contains "https:" but does not begin with it, so a search anywhere in the text
    // would wrongly accept it.
    QTest::newRow("a folder is no address") << QString() << QStringList{"/site/https:/x"} << QString()
                                           << QStringList{https, "/site/https:/x"} << 1;
    QTest::newRow("cancelled at once") << "https://example.org/" << QStringList{} << QString()
                                      << QStringList{"https://example.org/"} << 0;
}

void TestPickers::webAddress()
{
    QFETCH(QString, shown);
    QFETCH(QStringList, typed);
    QFETCH(QString, picked);
    QFETCH(QStringList, started);
    QFETCH(int, refusals);

    ScriptedDialogs dialogs;
    for (const QString& text : std::as_const(typed))
        dialogs.QueueText(text);
    // Ends the asking in rows whose last text is refused. Where an address is accepted the picker
    // has already returned, and this cancel is left unused.
    dialogs.QueueTextCancel();
    QWidget owner;
    const std::optional<QString> address = PickWebAddress(&owner, shown);
    // An empty picked stands for no answer, which works because no row expects an empty address.
    if (picked.isEmpty()) {
        QVERIFY2(!address, qPrintable(address.value_or(QString())));
    } else {
        QVERIFY(address);
        QCOMPARE(*address, picked);
    }
    QStringList startedWith;
    for (const ScriptedDialogs::TextCall& call : dialogs.TextRequests()) {
        QCOMPARE(call.owner, &owner);
        startedWith.append(call.initial);
    }
    // Comparing the whole list checks the number of questions too: one more or one fewer makes the
    // lengths differ.
    QCOMPARE(startedWith, started);
    const QList<ScriptedDialogs::Prompt> prompts = dialogs.TakePrompts();
    QCOMPARE(prompts.size(), refusals);
    // Each refusal is told to the user as an error, and the count above ties one prompt to one
    // refused text.
    for (const ScriptedDialogs::Prompt& prompt : prompts)
        QCOMPARE(prompt.kind, ScriptedDialogs::Prompt::Error);
    QVERIFY(dialogs.FileRequests().isEmpty());
}

void TestPickers::realImageDialogListsEverySpellingOfTheDecodedKinds()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QStringList pictures{"a.jpeg", "b.JPEG", "c.jpe", "d.jfif", "e.jpg", "f.png", "g.gif"};
    // BMP and ICO belong only to the second image filter, so they must be missing while the dialog
    // stands on the first. "k.jpeg.txt" has a known spelling in the middle of its name, which must
    // not count.
    const QStringList others{"h.txt", "i.bmp", "j.ico", "k.jpeg.txt"};
    for (const QString& name : pictures + others) {
        // Empty files will do, since the name filter looks only at names. Each file is closed when
        // its turn of the loop ends.
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    QStringList listed;
    ModalDriver::OnNext<QFileDialog>([&](QFileDialog* fileDialog) {
        // The image picker is given no folder, so the handler moves the dialog to the prepared one
        // before reading the list.
        fileDialog->setDirectory(folder.path());
        listed = ModalDriver::ListedNames(fileDialog, QStringLiteral("a.jpeg"));
        fileDialog->reject();
    });
    QVERIFY(!PickFile(nullptr, FileKind::Image));
    for (const QString& name : pictures)
        QVERIFY2(listed.contains(name), qPrintable(name + QStringLiteral(" not in ") + listed.join(", ")));
    for (const QString& name : others)
        QVERIFY2(!listed.contains(name), qPrintable(name + QStringLiteral(" in ") + listed.join(", ")));
}

void TestPickers::realAlbumDialogsStartInTheFolderWithoutItsName_data()
{
    QTest::addColumn<Picker>("picker");
    QTest::addColumn<QString>("startName");  // in the folder; empty: the folder itself
    QTest::addColumn<QString>("field");

    QTest::newRow("open from a folder") << Picker::AlbumToOpen << QString() << QString();
    QTest::newRow("save from a folder") << Picker::AlbumToSave << QString() << QString();
    QTest::newRow("save from the album's file")
        << Picker::AlbumToSave << QStringLiteral("夏 休み.quillory") << QStringLiteral("夏 休み.quillory");
}

void TestPickers::realAlbumDialogsStartInTheFolderWithoutItsName()
{
    QFETCH(Picker, picker);
    QFETCH(QString, startName);
    QFETCH(QString, field);

    QTemporaryDir parent;
    QVERIFY(parent.isValid());
    // A folder below the temporary one makes a wrong split visible: the dialog would then stand in
    // parent with "other" in its name field.
    const QString folder = parent.filePath(QStringLiteral("other"));
    QVERIFY(QDir().mkpath(folder));

    // Two rows expect an empty field. This start value keeps them from passing when no dialog
    // opened at all.
    QString shownName = QStringLiteral("(no dialog)");
    QString shownFolder;
    ModalDriver::OnNext<QFileDialog>([&](QFileDialog* fileDialog) {
        shownName = fileDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
        shownFolder = fileDialog->directory().absolutePath();
        fileDialog->reject();
    });
    // The folder is passed without a final separator, the case in which it could be mistaken for a
    // file name.
    const QString start = startName.isEmpty() ? folder : QDir(folder).filePath(startName);
    QVERIFY(!Pick(picker, nullptr, start));
    QCOMPARE(shownName, field);
    QCOMPARE(shownFolder, folder);
}

void TestPickers::realPageDialog_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("picked");

    QTest::newRow("new name gets .htm") << QStringLiteral("新規 ページ") << QStringLiteral("新規 ページ.htm");
    QTest::newRow("new name in .HTML keeps it") << QStringLiteral("Index.HTML") << QStringLiteral("Index.HTML");
    // A real save dialog normally asks before replacing a file. This row shows that the page
    // question has that switched off.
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
        // The inner block closes the file before the dialog opens, so that old.htm is simply a
        // file in the folder.
        QFile old(folder.filePath(QStringLiteral("old.htm")));
        QVERIFY(old.open(QIODevice::WriteOnly));
    }

    // Has to exist before the dialog opens, so that a message box raised while accepting is
    // recorded and can be reported by its text.
    ModalDriver::BoxCatcher boxes;
    // mode and refused both start with the value that fails the checks below, so a handler that
    // never ran cannot pass.
    QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
    bool refused = true;
    ModalDriver::OnNext<QFileDialog>([&](QFileDialog* fileDialog) {
        mode = fileDialog->acceptMode();
        // The folder comes first, because the typed name has no path and is taken relative to the
        // dialog's folder.
        fileDialog->setDirectory(folder.path());
        fileDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(typed);
        refused = ModalDriver::PressAccept(fileDialog);
    });

    const std::optional<QString> path = PickFile(nullptr, FileKind::Page);
    QCOMPARE(mode, QFileDialog::AcceptSave);
    // Checked before the path, so that an unexpected box is reported with its own text and not
    // merely as a missing answer.
    QVERIFY2(boxes.Boxes().isEmpty(), qPrintable(boxes.Summary()));
    QVERIFY(!refused);
    QVERIFY(path);
    QCOMPARE(*path, folder.filePath(picked));
}

void TestPickers::realPageDialogCancel()
{
    // Without this flag, a picker that opened no dialog would look the same as one that was
    // cancelled.
    bool shown = false;
    ModalDriver::OnNext<QFileDialog>([&](QFileDialog* fileDialog) {
        shown = true;
        // With a name already in the field, the test shows that Escape wins and the typed text
        // does not come back as an answer.
        fileDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
            ->setText(QStringLiteral("typed but cancelled"));
        QTest::keyClick(fileDialog, Qt::Key_Escape);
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

    // Catches the question about replacing. In the old.quillory row that box is expected, and
    // closing it must leave the picker without an answer.
    ModalDriver::BoxCatcher boxes;
    QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
    ModalDriver::OnNext<QFileDialog>([&](QFileDialog* fileDialog) {
        mode = fileDialog->acceptMode();
        fileDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(typed);
        ModalDriver::PressAccept(fileDialog);
    });

    // The separator at the end marks the path as a folder, so the dialog already starts in it.
    // That is why the handler, unlike the one for pages, sets no directory.
    const std::optional<QString> path = PickAlbumToSave(nullptr, folder.path() + QLatin1Char('/'));
    QCOMPARE(mode, QFileDialog::AcceptSave);
    QCOMPARE(boxes.Boxes().size(), asks ? 1 : 0);
    // The box must name the typed file, so that some other message cannot pass for the question
    // about replacing. The size check above makes first() valid here.
    if (asks)
        QVERIFY2(boxes.Boxes().first().text.contains(typed), qPrintable(boxes.Summary()));
    if (picked.isEmpty()) {
        QVERIFY2(!path, qPrintable(path.value_or(QString())));
    } else {
        QVERIFY(path);
        QCOMPARE(*path, folder.filePath(picked));
    }
}

// Supplies main with the QApplication that the dialogs need. The moc output is included below
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestPickers)
#include "tst_pickers.moc"
