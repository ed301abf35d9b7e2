// The common dialog object: what it hands to the dialog, how it takes the answer over, and the
// real Qt dialogs behind it.

#include "ModalDriver.h"
#include "ScriptedDialogs.h"
#include "core/ColorValue.h"
#include "platform/CommonDialog.h"
#include "platform/DialogService.h"
#include "platform/QtDialogService.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

namespace {

// A QChar rather than a "\0" literal, which would count as an empty text when appended to a
// QString.
const QChar Nul(u'\0');

// Turns a readable row into the NUL form: "A|*.a|" becomes A, NUL, *.a, NUL. The replacement comes
// after fromUtf16 because that reads up to the first NUL and would cut the text there. Rows that
// need a real pipe are written without this helper.
QString Nuls(const char16_t* text)
{
    // "|" stands for NUL in the table rows, so that they stay readable.
    return QString::fromUtf16(text).replace(QLatin1Char('|'), Nul);
}

// Creates a file with one byte in it. A failing QVERIFY returns from this helper and not from the
// test that called it, so the test is marked as failed but runs on.
void Touch(const QString& path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
}

// Finds the name field by the object name Qt's widget file dialog gives it. The result is null
// when the dialog has no such child.
QLineEdit* FileNameField(QWidget* dialog)
{
    return dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

// Shows the dialog of the kind asked for: ShowSave, or ShowOpen.
void Show(CommonDialog& dialog, bool save)
{
    if (save)
        dialog.ShowSave();
    else
        dialog.ShowOpen();
}

}  // namespace

// Checks CommonDialog from two sides. Tests with a ScriptedDialogs object queue the answers and
// look at the requests that arrive; that object is the current DialogService while it lives. Tests
// whose names start with "real" have no such object, so Qt's own dialogs open and ModalDriver
// works them from inside their event loop. A slot ending in _data supplies the rows for the slot
// of the same name.
class TestCommonDialog : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void newObjectHoldsNothing();
    void filterReachesDialogInItsForm_data();
    void filterReachesDialogInItsForm();
    void requestCarriesFlagsOwnerAndFileName_data();
    void requestCarriesFlagsOwnerAndFileName();
    void resultForms_data();
    void resultForms();
    void selectedFilesKeepTheirOwnFolders_data();
    void selectedFilesKeepTheirOwnFolders();
    void selectionOfAnySizeIsTakenWhole();
    void cancelLeavesFileName_data();
    void cancelLeavesFileName();
    void cancelAfterChoiceResetsApiReturn();
    void colourChoiceAndCancel();
    void everyColourCallStartsWithWhiteCustomColours();
    void defaultServiceIsTheRealOne();
    void nameFilters_data();
    void nameFilters();

    void realFileDialogListsPatternsInAnyCase();
    void realFileDialogStartsWithFileName_data();
    void realFileDialogStartsWithFileName();
    void realFileDialogTakesSeveralFiles();
    void realSaveDialogSaysSave_data();
    void realSaveDialogSaysSave();
    void realFileDialogAcceptsNewNameWithoutAsking_data();
    void realFileDialogAcceptsNewNameWithoutAsking();
    void realFileDialogRefusesNameInMissingFolder_data();
    void realFileDialogRefusesNameInMissingFolder();
    void realFileDialogRefusesMissingFileWhenItMustExist();
    void realFileDialogCancel_data();
    void realFileDialogCancel();
    void realColourDialogStartsWhiteAndNotOnColor();
};

void TestCommonDialog::initTestCase()
{
    // A native dialog has no Qt child widgets, so the name field and the button box could not be
    // found in it. This has to be set before the first dialog is created, hence here and not in
    // the tests.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
}

void TestCommonDialog::cleanup()
{
    // Runs after each test row. A window left open would be taken for the next row's dialog, so
    // the failure is reported at the row that caused it.
    QVERIFY(ModalDriver::NoWindowLeft());
}

// QCOMPARE treats a null and an empty QString as equal, so this asks for empty texts and not for
// null ones.
void TestCommonDialog::newObjectHoldsNothing()
{
    const CommonDialog dialog;
    QCOMPARE(dialog.FileName(), QString());
    QCOMPARE(dialog.SelectedFiles(), QStringList());
    QCOMPARE(dialog.Color(), ColorValue(0));
    QCOMPARE(dialog.APIReturn(), 0);
}

// The dialog receives NUL as separator in place of the pipe, and one more NUL at the end whatever
// the filter ended with. A filter that already ends in NUL therefore leaves with two, and an empty
// one becomes a single NUL.
void TestCommonDialog::filterReachesDialogInItsForm_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("handed");

    QTest::newRow("pipe separated pair") << QStringLiteral("Text|*.txt")
                                         << QString(QStringLiteral("Text") + Nul + "*.txt" + Nul);
    QTest::newRow("NUL separated, ends in NUL") << Nuls(u"A|*.a|B|*.b|")
                                                << Nuls(u"A|*.a|B|*.b||");
    // The last display text has no pattern and is still handed over as it stands. Leaving out
    // incomplete pairs is the work of NameFiltersOf, which is tested in nameFilters.
    QTest::newRow("pipes and NULs mixed") << QString(QStringLiteral("A|*.a") + Nul + "B")
                                          << Nuls(u"A|*.a|B|");
    QTest::newRow("empty filter") << QString() << QString(Nul);
    QTest::newRow("Japanese display text")
        << QStringLiteral("HTML画像ﾌｧｲﾙ|*.gif;*.jpg")
        << QString(QStringLiteral("HTML画像ﾌｧｲﾙ") + Nul + "*.gif;*.jpg" + Nul);
}

void TestCommonDialog::filterReachesDialogInItsForm()
{
    QFETCH(QString, filter);
    QFETCH(QString, handed);

    // Must exist before ShowOpen is called, or the real dialog would open and block the test. No
    // answer is queued, since only the request is looked at.
    ScriptedDialogs dialogs;
    CommonDialog dialog;
    dialog.SetFilter(filter);
    dialog.ShowOpen();
    QCOMPARE(dialogs.FileRequests().size(), 1);
    QCOMPARE(dialogs.FileRequests().first().request.filter, handed);
}

// The two rows use different flags, so a request that carried a fixed value would fail in one of
// them. The column type has to match the type named in QFETCH.
void TestCommonDialog::requestCarriesFlagsOwnerAndFileName_data()
{
    QTest::addColumn<bool>("save");
    QTest::addColumn<qint32>("flags");
    QTest::newRow("open dialog") << false << 0x81A04;
    QTest::newRow("save dialog") << true << 0x80804;
}

void TestCommonDialog::requestCarriesFlagsOwnerAndFileName()
{
    QFETCH(bool, save);
    QFETCH(qint32, flags);

    ScriptedDialogs dialogs;
    QWidget owner;
    CommonDialog dialog;
    dialog.SetFlags(flags);
    dialog.SetFilter(QStringLiteral("Pages|*.htm"));
    dialog.SetHwndOwner(&owner);
    // The blanks at both ends are deliberate: the name must go out exactly as it was set. Blanks
    // are cut from the answer alone, as resultForms shows.
    dialog.SetFileName(QStringLiteral(" 写真 1.jpg "));
    Show(dialog, save);

    QCOMPARE(dialogs.FileRequests().size(), 1);
    const ScriptedDialogs::FileCall& call = dialogs.FileRequests().first();
    QCOMPARE(call.save, save);
    QCOMPARE(call.request.flags, flags);
    QCOMPARE(call.request.owner, &owner);
    QCOMPARE(call.request.fileName, QStringLiteral(" 写真 1.jpg "));
    QCOMPARE(call.request.filter, Nuls(u"Pages|*.htm|"));
}

// One file gives its full path. Several give the folder once and then the bare names, with NUL
// between the parts: /pics/a.jpg and /pics/b.png become /pics, NUL, a.jpg, NUL, b.png. A reader
// can tell the two forms apart by whether the text contains a NUL.
void TestCommonDialog::resultForms_data()
{
    QTest::addColumn<bool>("save");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("result");

    QTest::newRow("one file: its full path")
        << false << QStringList{"/pics/a.jpg"} << QStringLiteral("/pics/a.jpg");
    QTest::newRow("several files: folder and names")
        << false << QStringList{"/pics/a.jpg", "/pics/b.png", "/pics/c.gif"}
        << Nuls(u"/pics|a.jpg|b.png|c.gif");
    // Elsewhere the folder part has no separator at its end, but here the separator is the whole
    // folder. Cutting it would leave an empty first part, and the root would be lost.
    QTest::newRow("several files at the root keep its separator")
        << false << QStringList{"/a.jpg", "/b.jpg"} << Nuls(u"/|a.jpg|b.jpg");
    QTest::newRow("blanks at both ends are cut, inner ones stay")
        << false << QStringList{"  /my pics/a b.jpg "} << QStringLiteral("/my pics/a b.jpg");
    QTest::newRow("Japanese names and blanks in folder")
        << false << QStringList{"/写真 集/夏.jpg", "/写真 集/冬 景色.png"}
        << Nuls(u"/写真 集|夏.jpg|冬 景色.png");
    QTest::newRow("save dialog: the full path of the new file")
        << true << QStringList{"/site/新しい ページ"} << QStringLiteral("/site/新しい ページ");
}

void TestCommonDialog::resultForms()
{
    QFETCH(bool, save);
    QFETCH(QStringList, files);
    QFETCH(QString, result);

    ScriptedDialogs dialogs;
    dialogs.QueueFiles(files);
    CommonDialog dialog;
    dialog.SetFlags(save ? 0x80804 : 0x81A04);
    // An old name is set first, so that the comparison below also shows that the answer replaces
    // it completely.
    dialog.SetFileName(QStringLiteral("before"));
    Show(dialog, save);

    QCOMPARE(dialog.APIReturn(), 1);
    QCOMPARE(dialog.FileName(), result);
    // A NUL at the end would give an empty extra part to a reader that splits the text, as
    // realFileDialogTakesSeveralFiles does.
    QVERIFY(!dialog.FileName().endsWith(Nul));
}

void TestCommonDialog::selectedFilesKeepTheirOwnFolders_data()
{
    QTest::addColumn<QStringList>("files");

    QTest::newRow("one file") << QStringList{"/pics/a.jpg"};
    QTest::newRow("several in one folder") << QStringList{"/pics/a.jpg", "/pics/b c.png"};
    QTest::newRow("several folders, as a recent or search view gives them")
        << QStringList{"/pics/a.jpg", "/holiday/写真/b.png", "/c.gif"};
    QTest::newRow("same name in two folders") << QStringList{"/x/a.jpg", "/y/a.jpg"};
}

void TestCommonDialog::selectedFilesKeepTheirOwnFolders()
{
    QFETCH(QStringList, files);

    ScriptedDialogs dialogs;
    dialogs.QueueFiles(files);
    CommonDialog dialog;
    dialog.SetFlags(0x81A04);
    dialog.ShowOpen();
    QCOMPARE(dialog.APIReturn(), 1);
    QCOMPARE(dialog.SelectedFiles(), files);
}

void TestCommonDialog::selectionOfAnySizeIsTakenWhole()
{
    // Far more than a thousand characters: nothing of it may be dropped.
    QStringList files;
    QString expected = QStringLiteral("/カメラ");
    // The number is padded to five digits, so 7 gives DSC_00007_ and so on. A name has 21
    // characters and a NUL before it; 400 of them after the 4 characters of the folder make 8804,
    // well above the limit checked below.
    for (int i = 0; i < 400; ++i) {
        const QString name = QStringLiteral("DSC_%1_長い名前の写真.JPG").arg(i, 5, 10, QLatin1Char('0'));
        files.append(QStringLiteral("/カメラ/") + name);
        expected += Nul + name;
    }
    QVERIFY(expected.size() > 4000);

    ScriptedDialogs dialogs;
    dialogs.QueueFiles(files);
    CommonDialog dialog;
    dialog.SetFlags(0x81A04);
    dialog.ShowOpen();
    QCOMPARE(dialog.APIReturn(), 1);
    QCOMPARE(dialog.FileName(), expected);
    QCOMPARE(dialog.SelectedFiles(), files);
}

void TestCommonDialog::cancelLeavesFileName_data()
{
    QTest::addColumn<bool>("save");
    QTest::newRow("open dialog") << false;
    QTest::newRow("save dialog") << true;
}

void TestCommonDialog::cancelLeavesFileName()
{
    QFETCH(bool, save);

    ScriptedDialogs dialogs;
    dialogs.QueueFileCancel();
    CommonDialog dialog;
    dialog.SetFileName(QStringLiteral("start.htm"));
    Show(dialog, save);
    QCOMPARE(dialog.APIReturn(), 0);
    QCOMPARE(dialog.FileName(), QStringLiteral("start.htm"));
    QCOMPARE(dialog.SelectedFiles(), QStringList());
    // Shows that the dialog was really asked. The checks above would also hold if no dialog had
    // been shown, because a new object starts with a return value of 0 and the name was set by the
    // test.
    QCOMPARE(dialogs.PendingAnswers(), 0);
}

// Uses one object for several calls, so that a value left over from the call before would be
// noticed. The return value has to follow the latest call, while the file name stays that of the
// last successful choice.
void TestCommonDialog::cancelAfterChoiceResetsApiReturn()
{
    ScriptedDialogs dialogs;
    dialogs.QueueFiles({"/pics/a.jpg"});
    dialogs.QueueFileCancel();
    CommonDialog dialog;
    dialog.ShowOpen();
    QCOMPARE(dialog.APIReturn(), 1);
    dialog.ShowOpen();
    QCOMPARE(dialog.APIReturn(), 0);
    QCOMPARE(dialog.FileName(), QStringLiteral("/pics/a.jpg"));

    // A dialog that reports a choice but gives no file is a failure, not a choice of nothing.
    dialogs.QueueFiles({});
    dialog.ShowOpen();
    QCOMPARE(dialog.APIReturn(), 0);
    QCOMPARE(dialog.FileName(), QStringLiteral("/pics/a.jpg"));
}

// The answers are used in the order in which they were queued. The first cancel shows that the
// initial colour 0 stays, and the last one shows that a cancel keeps the colour chosen before it
// and resets the return value alone.
void TestCommonDialog::colourChoiceAndCancel()
{
    ScriptedDialogs dialogs;
    dialogs.QueueColorCancel();
    dialogs.QueueColor(0x123456);
    dialogs.QueueColorCancel();

    CommonDialog dialog;
    dialog.ShowColor();
    QCOMPARE(dialog.APIReturn(), 0);
    QCOMPARE(dialog.Color(), ColorValue(0));

    dialog.ShowColor();
    QCOMPARE(dialog.APIReturn(), 1);
    QCOMPARE(dialog.Color(), ColorValue(0x123456));

    dialog.ShowColor();
    QCOMPARE(dialog.APIReturn(), 0);
    QCOMPARE(dialog.Color(), ColorValue(0x123456));
}

void TestCommonDialog::everyColourCallStartsWithWhiteCustomColours()
{
    ScriptedDialogs dialogs;
    QWidget owner;
    dialogs.QueueColor(0x0000FF);
    // A new object is made for each turn, so custom colours could pass from the first call to the
    // second only through something shared between objects. Reuse of a single object is covered by
    // realColourDialogStartsWhiteAndNotOnColor.
    for (int call = 0; call < 2; ++call) {
        CommonDialog dialog;
        dialog.SetFlags(0);
        dialog.SetHwndOwner(&owner);
        dialog.ShowColor();
    }
    QCOMPARE(dialogs.ColorRequests().size(), 2);
    for (const ColorRequest& request : dialogs.ColorRequests()) {
        QCOMPARE(request.owner, &owner);
        QCOMPARE(request.flags, 0);
        // The expected number is a size_t because QCOMPARE wants the same type on both sides.
        QCOMPARE(request.customColors.size(), size_t(16));
        for (ColorValue custom : request.customColors)
            QCOMPARE(custom, ColorValue(0xFFFFFF));
    }
}

// The inner block ends the life of the scripted service, and the last check shows that the real
// one is back afterwards. The tests with real dialogs depend on this: they run after the scripted
// ones in the same process.
void TestCommonDialog::defaultServiceIsTheRealOne()
{
    QVERIFY(dynamic_cast<QtDialogService*>(&DialogService::Current()));
    {
        ScriptedDialogs dialogs;
        QCOMPARE(&DialogService::Current(), static_cast<DialogService*>(&dialogs));
    }
    QVERIFY(dynamic_cast<QtDialogService*>(&DialogService::Current()));
}

// The input is the NUL form that the dialog receives: display text and patterns in turn, with the
// patterns separated by semicolons. The output is Qt's form, with the patterns in brackets and
// blanks between them.
void TestCommonDialog::nameFilters_data()
{
    QTest::addColumn<QString>("dialogFilter");
    QTest::addColumn<bool>("upperCaseToo");
    QTest::addColumn<QStringList>("nameFilters");

    QTest::newRow("two pairs, in order")
        << Nuls(u"HTML画像ﾌｧｲﾙ|*.gif;*.jpg;*.png|WIN用HTML画像ﾌｧｲﾙ|*.gif;*.jpg;*.png;*.bmp;*.ico||") << false
        << QStringList{"HTML画像ﾌｧｲﾙ (*.gif *.jpg *.png)",
                       "WIN用HTML画像ﾌｧｲﾙ (*.gif *.jpg *.png *.bmp *.ico)"};
    // Splitting " *.htm ;;*.html" at the semicolons gives three pieces. The first loses its
    // blanks, the empty one in the middle is dropped, and two patterns remain.
    QTest::newRow("blanks and empty patterns dropped")
        << Nuls(u"Pages| *.htm ;;*.html||") << false << QStringList{"Pages (*.htm *.html)"};
    // After the pair for A the next display text is empty, which marks the end, so the pair for B
    // is not read. The extra NUL that CommonDialog appends provides this end mark.
    QTest::newRow("empty display text ends the list")
        << Nuls(u"A|*.a||B|*.b||") << false << QStringList{"A (*.a)"};
    QTest::newRow("display text without patterns is no pair") << Nuls(u"A") << false << QStringList{};
    // This is what an empty filter looks like when it arrives, as the row "empty filter" above
    // shows.
    QTest::newRow("nothing") << QString(Nul) << false << QStringList{};
    // For a dialog that matches names in their letter case.
    QTest::newRow("upper case too: each pattern followed by its upper-case spelling")
        << Nuls(u"Bilder|*.jpg;*.jpeg|Pages|*.htm||") << true
        << QStringList{"Bilder (*.jpg *.JPG *.jpeg *.JPEG)", "Pages (*.htm *.HTM)"};
    // Nothing is added to "*" and "*.1", which have no letters, nor to "*.JPG", which is upper
    // case already. "*.jpg" would add "*.JPG", but that is in the list by then.
    QTest::newRow("upper case too: nothing doubled")
        << Nuls(u"Any|*;*.JPG;*.jpg;*.1||") << true << QStringList{"Any (* *.JPG *.jpg *.1)"};
}

void TestCommonDialog::nameFilters()
{
    QFETCH(QString, dialogFilter);
    QFETCH(bool, upperCaseToo);
    QFETCH(QStringList, nameFilters);
    QCOMPARE(DialogService::NameFiltersOf(dialogFilter, upperCaseToo), nameFilters);
}

// The files on disk are spelled in another letter case than the patterns, so a listing that
// compared case strictly would miss both pictures.
void TestCommonDialog::realFileDialogListsPatternsInAnyCase()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    Touch(folder.filePath("PHOTO.JPG"));
    Touch(folder.filePath("small.Gif"));
    Touch(folder.filePath("notes.txt"));
    Touch(folder.filePath("icon.ico"));

    QStringList listed;
    QString shownFilter;
    // Has to be queued before ShowOpen, which does not return until the dialog is closed. For the
    // same reason the lambda may capture the test's locals by reference.
    ModalDriver::OnNext<QFileDialog>([&](QFileDialog* fileDialog) {
        shownFilter = fileDialog->selectedNameFilter();
        // The folder is read in the background, so the list may still be empty at first.
        // ListedNames waits for this name before it returns.
        listed = ModalDriver::ListedNames(fileDialog, QStringLiteral("PHOTO.JPG"));
        FileNameField(fileDialog)->setText(QStringLiteral("PHOTO.JPG"));
        ModalDriver::PressAccept(fileDialog);
    });

    CommonDialog dialog;
    dialog.SetFlags(0x81804);
    dialog.SetFilter(Nuls(u"HTML画像ﾌｧｲﾙ|*.gif;*.jpg;*.png|WIN用HTML画像ﾌｧｲﾙ|*.gif;*.jpg;*.png;*.bmp;*.ico|"));
    // No file x exists. The name serves to open the dialog in the temporary folder, against which
    // the typed PHOTO.JPG is then resolved.
    dialog.SetFileName(folder.filePath("x"));
    dialog.ShowOpen();

    // The first pair is the one selected at the start, and the user sees the patterns as they were
    // written, without added upper-case spellings.
    QCOMPARE(shownFilter, QStringLiteral("HTML画像ﾌｧｲﾙ (*.gif *.jpg *.png)"));
    QVERIFY2(listed.contains("PHOTO.JPG"), qPrintable(listed.join(", ")));
    QVERIFY2(listed.contains("small.Gif"), qPrintable(listed.join(", ")));
    QVERIFY2(!listed.contains("notes.txt"), qPrintable(listed.join(", ")));
    // The second filter has *.ico and the first has not, so this also shows that the first filter
    // is the one applied.
    QVERIFY2(!listed.contains("icon.ico"), qPrintable(listed.join(", ")));
    QCOMPARE(dialog.APIReturn(), 1);
    QCOMPARE(dialog.FileName(), folder.filePath("PHOTO.JPG"));
}

// The name is put into the temporary folder before it is set, and the field must then show the
// bare name without that folder. An empty name must leave the field empty.
void TestCommonDialog::realFileDialogStartsWithFileName_data()
{
    QTest::addColumn<bool>("save");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("field");

    QTest::newRow("name in a folder") << false << QStringLiteral("夏の 写真.jpg") << QStringLiteral("夏の 写真.jpg");
    QTest::newRow("empty") << false << QString() << QString();
    QTest::newRow("save dialog: new name in a folder")
        << true << QStringLiteral("新しい ページ.htm") << QStringLiteral("新しい ページ.htm");
    QTest::newRow("save dialog: empty") << true << QString() << QString();
}

void TestCommonDialog::realFileDialogStartsWithFileName()
{
    QFETCH(bool, save);
    QFETCH(QString, name);
    QFETCH(QString, field);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // The placeholder matters for the rows that expect an empty field: starting with an empty
    // text, they would pass even if the dialog had not opened or the field had not been found.
    QString shown = QStringLiteral("(no dialog)");
    ModalDriver::OnNext<QFileDialog>([&](QFileDialog* fileDialog) {
        if (QLineEdit* edit = FileNameField(fileDialog))
            shown = edit->text();
        fileDialog->reject();
    });

    CommonDialog dialog;
    dialog.SetFlags(0x80804);
    // QTemporaryDir turns an empty name into the path of the folder itself, so the empty case is
    // passed on separately.
    dialog.SetFileName(name.isEmpty() ? QString() : folder.filePath(name));
    Show(dialog, save);
    QCOMPARE(shown, field);
    QCOMPARE(dialog.APIReturn(), 0);
}

void TestCommonDialog::realFileDialogTakesSeveralFiles()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    Touch(folder.filePath("a.jpg"));
    Touch(folder.filePath("b c.png"));

    ModalDriver::OnNext<QFileDialog>([&](QFileDialog* fileDialog) {
        // Qt's file dialog reads several names when each is put in quotation marks. The blank in
        // the second name checks that the names are not split at blanks.
        FileNameField(fileDialog)->setText(QStringLiteral("\"a.jpg\" \"b c.png\""));
        ModalDriver::PressAccept(fileDialog);
    });

    CommonDialog dialog;
    dialog.SetFlags(0x81A04);
    dialog.SetFilter(Nuls(u"Images|*.jpg;*.png|"));
    dialog.SetFileName(folder.filePath("a.jpg"));
    dialog.ShowOpen();

    QCOMPARE(dialog.APIReturn(), 1);
    // Three parts are expected: the folder, a.jpg and b c.png. The size is checked first because
    // at(0) needs a part to be there.
    const QStringList parts = dialog.FileName().split(Nul);
    QCOMPARE(parts.size(), 3);
    QCOMPARE(parts.at(0), folder.path());
    QCOMPARE(QStringList(parts.mid(1)).join(','), QStringLiteral("a.jpg,b c.png"));
    QStringList selected = dialog.SelectedFiles();
    // Sorted so that this check asks which files came back and not in what order.
    selected.sort();
    QCOMPARE(selected, QStringList({folder.filePath("a.jpg"), folder.filePath("b c.png")}));
}

void TestCommonDialog::realSaveDialogSaysSave_data()
{
    QTest::addColumn<QString>("translation");
    QTest::newRow("Qt's own texts") << QString();
    // The program installs this translation at start-up, where it is present.
    QTest::newRow("Japanese texts") << QStringLiteral("qtbase_ja");
}

void TestCommonDialog::realSaveDialogSaysSave()
{
    QFETCH(QString, translation);

    QTranslator translator;
    if (!translation.isEmpty()) {
        // Skips the row where the translation file is absent, since without it the row would only
        // repeat the English one.
        if (!translator.load(translation, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QSKIP("Qt's Japanese translation is not installed");
        QVERIFY(QCoreApplication::installTranslator(&translator));
    }
    // Also runs when a failing check leaves the test early, so that later tests do not get
    // Japanese texts. It is declared after the translator and so runs before that is destroyed. In
    // the row without a translation nothing was installed and the call has no effect.
    auto removeTranslator = qScopeGuard([&] { QCoreApplication::removeTranslator(&translator); });

    // What Qt's file dialog says in each mode, in the language now in use.
    const QString openTitle = QFileDialog::tr("Open");
    const QString openText = QFileDialog::tr("&Open");
    const QString saveText = QFileDialog::tr("&Save");
    // If both texts were the same in the current language, the comparison of the button text below
    // would prove nothing.
    QVERIFY(openText != saveText);

    // The mode and hasOpenButton start with the values that must not come out, so the test fails
    // if the dialog does not appear.
    QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
    QString title;
    QStringList acceptTexts;
    bool hasOpenButton = true;
    ModalDriver::OnNext<QFileDialog>([&](QFileDialog* fileDialog) {
        mode = fileDialog->acceptMode();
        title = fileDialog->windowTitle();
        if (auto* buttons = fileDialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))) {
            // Collects by role and not by standard button, so that a second accepting button with
            // another text would be noticed as well.
            for (QAbstractButton* button : buttons->buttons()) {
                if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole)
                    acceptTexts.append(button->text());
            }
            hasOpenButton = buttons->button(QDialogButtonBox::Open) != nullptr;
        }
        fileDialog->reject();
    });

    CommonDialog dialog;
    dialog.SetFlags(0x80804);
    dialog.SetFilter(Nuls(u"HTMLﾌｧｲﾙ|*.htm;*.html|"));
    dialog.ShowSave();

    QCOMPARE(mode, QFileDialog::AcceptSave);
    QVERIFY(!hasOpenButton);
    // Exactly one accepting button, with the text for saving. As a failed comparison ends the
    // test, first() below has an element to return.
    QCOMPARE(acceptTexts, QStringList{saveText});
    QVERIFY2(acceptTexts.first() != openText, qPrintable(acceptTexts.first()));
    QVERIFY2(!acceptTexts.first().contains(QStringLiteral("開く")), qPrintable(acceptTexts.first()));
    // The exact wording of the title is left open; it must just not speak of opening. The Japanese
    // word is looked for anywhere in the text, since a title may contain more than that word.
    QVERIFY2(title != openTitle && !title.contains(QStringLiteral("開く")), qPrintable(title));
}

// Covers a new and an existing name in both kinds of dialog. The new name has no extension on
// purpose, although the filter lists two.
void TestCommonDialog::realFileDialogAcceptsNewNameWithoutAsking_data()
{
    QTest::addColumn<bool>("save");
    QTest::addColumn<QString>("name");

    QTest::newRow("open dialog, new name") << false << QStringLiteral("新しい page");
    QTest::newRow("open dialog, existing file") << false << QStringLiteral("old.htm");
    QTest::newRow("save dialog, new name") << true << QStringLiteral("新しい page");
    QTest::newRow("save dialog, existing file is replaced without a question")
        << true << QStringLiteral("old.htm");
}

void TestCommonDialog::realFileDialogAcceptsNewNameWithoutAsking()
{
    QFETCH(bool, save);
    QFETCH(QString, name);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    Touch(folder.filePath("old.htm"));

    // Created before the dialog opens, so that a question about replacing the file would be
    // recorded and closed. Otherwise it would wait for an answer and block the test.
    ModalDriver::BoxCatcher boxes;
    // Starts as true, the result that must not occur, so a callback that did not run makes the
    // test fail.
    bool stillOpen = true;
    ModalDriver::OnNext<QFileDialog>([&](QFileDialog* fileDialog) {
        FileNameField(fileDialog)->setText(name);
        stillOpen = ModalDriver::PressAccept(fileDialog);
    });

    CommonDialog dialog;
    dialog.SetFlags(0x80804);
    dialog.SetFilter(Nuls(u"HTMLﾌｧｲﾙ|*.htm;*.html|"));
    dialog.SetFileName(folder.filePath("x.htm"));
    Show(dialog, save);
    // Checked before the other results, because an unexpected question would make those fail too
    // and its text tells the reason.
    QVERIFY2(boxes.Boxes().isEmpty(), qPrintable(boxes.Summary()));
    QVERIFY(!stillOpen);
    QCOMPARE(dialog.APIReturn(), 1);
    // The path ends in the name just as it was typed: no .htm is added to the new name.
    QCOMPARE(dialog.FileName(), folder.filePath(name));
    QCOMPARE(dialog.SelectedFiles(), QStringList{folder.filePath(name)});
}

void TestCommonDialog::realFileDialogRefusesNameInMissingFolder_data()
{
    QTest::addColumn<bool>("save");
    QTest::newRow("open dialog") << false;
    QTest::newRow("save dialog") << true;
}

void TestCommonDialog::realFileDialogRefusesNameInMissingFolder()
{
    QFETCH(bool, save);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());

    ModalDriver::BoxCatcher boxes;
    // Starts as false here, since this time the refusal is what the test expects.
    bool stillOpen = false;
    QWidget* shownDialog = nullptr;
    ModalDriver::OnNext<QFileDialog>([&](QFileDialog* fileDialog) {
        shownDialog = fileDialog;
        FileNameField(fileDialog)->setText(QStringLiteral("no such folder/page.htm"));
        // The error box runs its own event loop inside the button's click. The catcher closes the
        // box there, which lets the click return and PressAccept see that the dialog is still
        // open.
        stillOpen = ModalDriver::PressAccept(fileDialog);
    });

    CommonDialog dialog;
    dialog.SetFlags(0x80804);
    dialog.SetFileName(folder.filePath("x.htm"));
    Show(dialog, save);

    QVERIFY(stillOpen);
    QCOMPARE(dialog.APIReturn(), 0);
    // The refused name must not be taken over: the object keeps the name it had before the call.
    QCOMPARE(dialog.FileName(), folder.filePath("x.htm"));
    // The refusal says why, in an error box over the dialog.
    QCOMPARE(boxes.Boxes().size(), 1);
    const ModalDriver::BoxCatcher::Box& box = boxes.Boxes().first();
    QCOMPARE(box.icon, QMessageBox::Critical);
    // Both pointers are compared as addresses and not followed, because the dialog may be gone by
    // now.
    QCOMPARE(box.parent, shownDialog);
    QVERIFY2(box.text.contains(QStringLiteral("no such folder")), qPrintable(box.text));
}

// The counterpart to the new name in realFileDialogAcceptsNewNameWithoutAsking: there 0x80804 lets
// a name without a file through, here 0x81804 has to refuse it and leave the object as it was.
void TestCommonDialog::realFileDialogRefusesMissingFileWhenItMustExist()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());

    bool stillOpen = false;
    ModalDriver::OnNext<QFileDialog>([&](QFileDialog* fileDialog) {
        FileNameField(fileDialog)->setText(QStringLiteral("missing.jpg"));
        stillOpen = ModalDriver::PressAccept(fileDialog);
    });

    CommonDialog dialog;
    dialog.SetFlags(0x81804);
    dialog.SetFileName(folder.filePath("x.jpg"));
    dialog.ShowOpen();

    QVERIFY(stillOpen);
    QCOMPARE(dialog.APIReturn(), 0);
    QCOMPARE(dialog.FileName(), folder.filePath("x.jpg"));
}

void TestCommonDialog::realFileDialogCancel_data()
{
    QTest::addColumn<bool>("save");
    QTest::addColumn<qint32>("flags");
    QTest::newRow("open dialog, one existing file") << false << 0x81804;
    QTest::newRow("save dialog") << true << 0x80804;
}

void TestCommonDialog::realFileDialogCancel()
{
    QFETCH(bool, save);
    QFETCH(qint32, flags);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    Touch(folder.filePath("a.jpg"));
    // Needed because the other two checks would also pass if no dialog had opened: 0 is the
    // initial return value and the name is the one set here.
    bool shown = false;
    ModalDriver::OnNext<QFileDialog>([&](QFileDialog* fileDialog) {
        shown = true;
        // The typed name belongs to an existing file, so there is a valid choice in the field when
        // Escape is pressed, and the cancel has to discard it.
        FileNameField(fileDialog)->setText(QStringLiteral("a.jpg"));
        QTest::keyClick(fileDialog, Qt::Key_Escape);
    });
    CommonDialog dialog;
    dialog.SetFlags(flags);
    dialog.SetFileName(folder.filePath("start.jpg"));
    Show(dialog, save);
    QVERIFY(shown);
    QCOMPARE(dialog.APIReturn(), 0);
    QCOMPARE(dialog.FileName(), folder.filePath("start.jpg"));
}

void TestCommonDialog::realColourDialogStartsWhiteAndNotOnColor()
{
    // Custom colours defined before (as a user would in an earlier dialog) are not kept.
    QColorDialog::setCustomColor(0, Qt::red);
    // Qt keeps the custom colours for the whole process and not per dialog. The first and the last
    // of the 16 places are set, so a reset that missed either end would show.
    QColorDialog::setCustomColor(15, Qt::blue);

    // One object serves both turns, so in the second turn it already holds the first pick. That is
    // what makes the check of the start colour meaningful.
    CommonDialog dialog;
    // The three parts of each colour differ, so exchanged red and blue would be noticed.
    const QColor picks[] = {QColor(0x12, 0x34, 0x56), QColor(0xAB, 0xCD, 0xEF)};
    for (const QColor& pick : picks) {
        QList<QColor> customs;
        QColor startColour;
        ModalDriver::OnNext<QColorDialog>([&](QColorDialog* colourDialog) {
            // Read before anything is changed in the dialog, to get the colours it opened with.
            for (int i = 0; i < QColorDialog::customCount(); ++i)
                customs.append(QColorDialog::customColor(i));
            startColour = colourDialog->currentColor();
            // Leaves a mark for the next turn, which must find this place white again.
            QColorDialog::setCustomColor(3, Qt::green);
            colourDialog->setCurrentColor(pick);
            auto* buttons = colourDialog->findChild<QDialogButtonBox*>();
            QVERIFY(buttons);
            buttons->button(QDialogButtonBox::Ok)->click();
        });

        // Has to be read before ShowColor, which replaces it: 0 in the first turn, the first pick
        // in the second.
        const ColorValue before = dialog.Color();
        dialog.ShowColor();
        QCOMPARE(customs.size(), 16);
        for (const QColor& custom : customs)
            QCOMPARE(custom, QColor(Qt::white));
        // An invalid colour would differ from the old one as well and let the next check pass for
        // the wrong reason.
        QVERIFY(startColour.isValid());
        QVERIFY(startColour != ToQColor(before));
        QCOMPARE(dialog.APIReturn(), 1);
        // Red is in the lowest byte and blue in the highest of the three, so the pick 0x12, 0x34,
        // 0x56 must give 0x563412.
        QCOMPARE(dialog.Color(), ColorValue(pick.red() | (pick.green() << 8) | (pick.blue() << 16)));
    }
}

// Creates the QApplication that the widgets need and runs the slots. The moc file is included
// below because the class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(TestCommonDialog)
#include "tst_commondialog.moc"
