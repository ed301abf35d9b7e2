// The dialog service: the real Qt dialogs behind each typed question, and what each answers.

#include "ModalDriver.h"
#include "ScriptedDialogs.h"
#include "ModelToString.h"
#include "platform/DialogService.h"
#include "platform/QtDialogService.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

namespace {

// Creates the file with one byte in it, replacing what was there. A failed QVERIFY in here returns
// from Touch and marks the test as failed, but the calling test goes on to its next line.
void Touch(const QString& path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
}

// Finds the name field by the object name that Qt's own widget dialog gives it. A native dialog
// has no such child, so this depends on initTestCase() having turned native dialogs off.
QLineEdit* FileNameField(QWidget* dialog)
{
    return dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

// The three file questions, asked of the real service, with the answer as a list.
enum class Question { OpenOne, OpenMany, Save };

// Builds the question type that belongs to the kind, fills its shared part from common, and asks a
// fresh service with no parent window. The call blocks while the dialog is open, so a ModalDriver
// handler has to be registered before it. A single path comes back as a list of one, and no answer
// as nullopt. askBeforeReplacing reaches the Save question and is ignored for the other two.
std::optional<QStringList> Ask(Question kind, const FileQuestion& common, bool askBeforeReplacing = false)
{
    QtDialogService service;
    std::optional<QString> one;
    switch (kind) {
    case Question::OpenMany: {
        OpenFilesQuestion question;
        // Assigning through the base reference copies just the FileQuestion fields; what
        // OpenFilesQuestion adds keeps its initial value. The other two cases do the same.
        static_cast<FileQuestion&>(question) = common;
        return service.OpenFiles(nullptr, question);
    }
    case Question::OpenOne: {
        OpenFileQuestion question;
        static_cast<FileQuestion&>(question) = common;
        one = service.OpenFile(nullptr, question);
        break;
    }
    case Question::Save: {
        SaveFileQuestion question;
        static_cast<FileQuestion&>(question) = common;
        question.askBeforeReplacing = askBeforeReplacing;
        one = service.SaveFile(nullptr, question);
        break;
    }
    }
    // Kept apart from an empty list, so the tests can tell a cancelled dialog from an answer.
    if (!one)
        return std::nullopt;
    return QStringList{*one};
}

}  // namespace

// QTest::addColumn<Question>() and QFETCH carry the value in a QVariant, which needs the type
// registered. The macro has to stand at global scope, after the enum is defined.
Q_DECLARE_METATYPE(Question)

class TestDialogService : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void defaultServiceIsTheRealOne();
    void upperCaseSpellingsForNativeDialogs_data();
    void upperCaseSpellingsForNativeDialogs();

    void fileDialogListsPatternsInAnyCase();
    void fileDialogStartsInFolderWithName_data();
    void fileDialogStartsInFolderWithName();
    void fileDialogCaption_data();
    void fileDialogCaption();
    void openManyTakesSeveralFiles();
    void selectionOfAnySizeIsTakenWhole();
    void saveDialogSaysSave_data();
    void saveDialogSaysSave();
    void fileDialogAcceptsWithoutAsking_data();
    void fileDialogAcceptsWithoutAsking();
    void saveDialogAsksBeforeReplacingWhenTold();
    void saveDialogAddsTheDefaultSuffix();
    void saveDialogRefusesNameInMissingFolder();
    void openDialogRefusesMissingFile_data();
    void openDialogRefusesMissingFile();
    void fileDialogCancel_data();
    void fileDialogCancel();
    void colourDialogStartsOnTheColourWithWhiteCustomColours();
    void colourDialogCancel();
    void folderDialogTakesAFolder();
    void secretIsTypedAsDots_data();
    void secretIsTypedAsDots();
};

void TestDialogService::initTestCase()
{
    // Runs once, before the first test. The tests look up child widgets, send key events and read
    // button texts, which works on Qt's widget dialogs but not on those of the platform.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
}

void TestDialogService::cleanup()
{
    // Runs after each data row as well, so a window left open is charged to the row that left it
    // and not to the one that follows.
    QVERIFY(ModalDriver::NoWindowLeft());
}

void TestDialogService::defaultServiceIsTheRealOne()
{
    QVERIFY(dynamic_cast<QtDialogService*>(&DialogService::Current()));
    {
        // Constructing the object makes it the current service, and leaving the block takes it
        // away again. The inner scope is what lets the last check see the state after its
        // destruction.
        ScriptedDialogs dialogs;
        QCOMPARE(&DialogService::Current(), static_cast<DialogService*>(&dialogs));
    }
    QVERIFY(dynamic_cast<QtDialogService*>(&DialogService::Current()));
}

void TestDialogService::upperCaseSpellingsForNativeDialogs_data()
{
    QTest::addColumn<QStringList>("nameFilters");
    QTest::addColumn<QStringList>("native");

    // Each new spelling goes directly behind its source: "*.jpg *.jpeg" becomes "*.jpg *.JPG
    // *.jpeg *.JPEG", not the lower-case ones first and the upper-case ones after.
    QTest::newRow("each pattern followed by its upper-case spelling, filters in order")
        << QStringList{"Bilder (*.jpg *.jpeg)", "Pages (*.htm)"}
        << QStringList{"Bilder (*.jpg *.JPG *.jpeg *.JPEG)", "Pages (*.htm *.HTM)"};
    // "*.jpg" gets no twin because "*.JPG" is already in the list, even though it stands earlier.
    // "*" and "*.1" are their own upper case, so adding it would repeat them.
    QTest::newRow("nothing doubled: upper case already offered, no letters, all files")
        << QStringList{"Any (* *.JPG *.jpg *.1)"} << QStringList{"Any (* *.JPG *.jpg *.1)"};
    // "(WIN用)" is part of the description and has to come through untouched; just the final group,
    // "(*.gif *.ico)", is expanded.
    QTest::newRow("parentheses in the text: the patterns are the last ones")
        << QStringList{"HTML画像ﾌｧｲﾙ (WIN用) (*.gif *.ico)"}
        << QStringList{"HTML画像ﾌｧｲﾙ (WIN用) (*.gif *.GIF *.ico *.ICO)"};
    QTest::newRow("a filter without patterns stays") << QStringList{"Text"} << QStringList{"Text"};
    QTest::newRow("no filters") << QStringList{} << QStringList{};
}

void TestDialogService::upperCaseSpellingsForNativeDialogs()
{
    QFETCH(QStringList, nameFilters);
    QFETCH(QStringList, native);
    QCOMPARE(QtDialogService::WithUpperCaseSpellings(nameFilters), native);
}

void TestDialogService::fileDialogListsPatternsInAnyCase()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    Touch(folder.filePath("PHOTO.JPG"));
    Touch(folder.filePath("small.Gif"));
    Touch(folder.filePath("notes.txt"));
    Touch(folder.filePath("icon.ico"));

    QStringList listed;
    QString shownFilter;
    QStringList offered;
    // The handler runs while Ask() is blocked in the modal dialog, so it may write to these locals
    // by reference. The checks wait until Ask() has returned, because a failed QCOMPARE inside the
    // lambda would leave the lambda and not the test.
    ModalDriver::OnNext<QFileDialog>([&](QFileDialog* fileDialog) {
        shownFilter = fileDialog->selectedNameFilter();
        offered = fileDialog->nameFilters();
        // The list is read before the accept button is pressed, while the dialog still shows the
        // folder.
        listed = ModalDriver::ListedNames(fileDialog, QStringLiteral("PHOTO.JPG"));
        FileNameField(fileDialog)->setText(QStringLiteral("PHOTO.JPG"));
        ModalDriver::PressAccept(fileDialog);
    });

    FileQuestion question;
    // The second filter would let icon.ico through. Its absence from the list below therefore
    // shows that the first filter is the one in force.
    question.nameFilters = QStringList{"HTML画像ﾌｧｲﾙ (*.gif *.jpg *.png)", "WIN用HTML画像ﾌｧｲﾙ (*.gif *.jpg *.png *.bmp *.ico)"};
    question.folder = folder.path();
    const std::optional<QStringList> chosen = Ask(Question::OpenOne, question);

    // Qt's own dialog is given the filters as they are, and told to match in any letter case.
    QCOMPARE(offered, question.nameFilters);
    QCOMPARE(shownFilter, question.nameFilters.first());
    QVERIFY2(listed.contains("PHOTO.JPG"), qPrintable(listed.join(", ")));
    QVERIFY2(listed.contains("small.Gif"), qPrintable(listed.join(", ")));
    QVERIFY2(!listed.contains("notes.txt"), qPrintable(listed.join(", ")));
    QVERIFY2(!listed.contains("icon.ico"), qPrintable(listed.join(", ")));
    QVERIFY(chosen);
    QCOMPARE(*chosen, QStringList{folder.filePath("PHOTO.JPG")});
}

void TestDialogService::fileDialogStartsInFolderWithName_data()
{
    QTest::addColumn<Question>("kind");
    QTest::addColumn<QString>("name");

    QTest::newRow("open one: a name") << Question::OpenOne << QStringLiteral("夏の 写真.jpg");
    QTest::newRow("open one: no name") << Question::OpenOne << QString();
    QTest::newRow("open many: no name") << Question::OpenMany << QString();
    QTest::newRow("save: a new name") << Question::Save << QStringLiteral("新しい ページ.htm");
    QTest::newRow("save: no name") << Question::Save << QString();
}

void TestDialogService::fileDialogStartsInFolderWithName()
{
    QFETCH(Question, kind);
    QFETCH(QString, name);

    QTemporaryDir parent;
    QVERIFY(parent.isValid());
    const QString folder = parent.filePath(QStringLiteral("写真 集"));
    QVERIFY(QDir().mkpath(folder));
    // A text that no row expects. Rows without a name expect an empty field, so an empty start
    // value would let them pass even if no dialog had opened.
    QString shownName = QStringLiteral("(no dialog)");
    QString shownFolder;
    ModalDriver::OnNext<QFileDialog>([&](QFileDialog* fileDialog) {
        shownName = FileNameField(fileDialog)->text();
        shownFolder = fileDialog->directory().absolutePath();
        fileDialog->reject();
    });

    FileQuestion question;
    // The folder name holds a blank and Japanese characters, and has to come back from the dialog
    // unchanged.
    question.folder = folder;
    question.fileName = name;
    QVERIFY(!Ask(kind, question));
    QCOMPARE(shownName, name);
    QCOMPARE(shownFolder, folder);
}

void TestDialogService::fileDialogCaption_data()
{
    QTest::addColumn<Question>("kind");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("title");

    // The expected title is looked up through Qt's own translation context, so the row holds in
    // whatever language Qt's texts are in at that moment.
    QTest::newRow("open, no caption: Qt's own") << Question::OpenOne << QString() << QFileDialog::tr("Open");
    QTest::newRow("save, no caption: Qt's own") << Question::Save << QString() << QFileDialog::tr("Save As");
    QTest::newRow("a caption given") << Question::OpenMany << QStringLiteral("画像の追加") << QStringLiteral("画像の追加");
}

void TestDialogService::fileDialogCaption()
{
    QFETCH(Question, kind);
    QFETCH(QString, caption);
    QFETCH(QString, title);

    // Differs from each expected title, so a dialog that never opened fails the comparison.
    QString shown = QStringLiteral("(no dialog)");
    ModalDriver::OnNext<QFileDialog>([&](QFileDialog* fileDialog) {
        shown = fileDialog->windowTitle();
        fileDialog->reject();
    });
    FileQuestion question;
    question.caption = caption;
    QVERIFY(!Ask(kind, question));
    QCOMPARE(shown, title);
}

void TestDialogService::openManyTakesSeveralFiles()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    Touch(folder.filePath("a.jpg"));
    Touch(folder.filePath("b c.png"));

    ModalDriver::OnNext<QFileDialog>([&](QFileDialog* fileDialog) {
        // Qt's dialog reads several names from one field when each is in double quotes. Without
        // them the blank in "b c.png" could not be told from a separator.
        FileNameField(fileDialog)->setText(QStringLiteral("\"a.jpg\" \"b c.png\""));
        ModalDriver::PressAccept(fileDialog);
    });

    FileQuestion question;
    question.nameFilters = QStringList{"Images (*.jpg *.png)"};
    question.folder = folder.path();
    std::optional<QStringList> chosen = Ask(Question::OpenMany, question);
    QVERIFY(chosen);
    // The order of the answer is not under test. Sorting brings it into line with the expected
    // list, which is already in order.
    chosen->sort();
    QCOMPARE(*chosen, QStringList({folder.filePath("a.jpg"), folder.filePath("b c.png")}));
}

void TestDialogService::selectionOfAnySizeIsTakenWhole()
{
    // Far more text than a fixed buffer for the names would hold: nothing of it may be dropped.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QStringList names;
    QStringList expected;
    for (int i = 0; i < 400; ++i) {
        // Zero-padding to five digits gives DSC_00000 to DSC_00399, so text order equals number
        // order and expected needs no sorting before it is compared with the sorted answer.
        const QString name = QStringLiteral("DSC_%1_長い名前の写真.JPG").arg(i, 5, 10, QLatin1Char('0'));
        Touch(folder.filePath(name));
        names.append(QLatin1Char('"') + name + QLatin1Char('"'));
        expected.append(folder.filePath(name));
    }
    const QString typed = names.join(QLatin1Char(' '));
    // Each name has 21 characters, 23 with its quotes. 400 of them and the 399 blanks between make
    // 9599, so the limit holds with room to spare; shortening the name or the loop could break it.
    QVERIFY(typed.size() > 8000);

    // Starts at the failing value: if the handler never runs, the check for an accepted dialog
    // fails.
    bool refused = true;
    ModalDriver::OnNext<QFileDialog>([&](QFileDialog* fileDialog) {
        FileNameField(fileDialog)->setText(typed);
        refused = ModalDriver::PressAccept(fileDialog);
    });
    FileQuestion question;
    question.folder = folder.path();
    std::optional<QStringList> chosen = Ask(Question::OpenMany, question);
    QVERIFY(!refused);
    QVERIFY(chosen);
    chosen->sort();
    QCOMPARE(chosen->size(), expected.size());
    QCOMPARE(*chosen, expected);
}

void TestDialogService::saveDialogSaysSave_data()
{
    QTest::addColumn<QString>("translation");
    QTest::newRow("Qt's own texts") << QString();
    // The program installs this translation at start-up, where it is present.
    QTest::newRow("Japanese texts") << QStringLiteral("qtbase_ja");
}

void TestDialogService::saveDialogSaysSave()
{
    QFETCH(QString, translation);

    QTranslator translator;
    if (!translation.isEmpty()) {
        // Skipping here leaves the function before anything is installed, so there is nothing to
        // undo.
        if (!translator.load(translation, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QSKIP("Qt's Japanese translation is not installed");
        QVERIFY(QCoreApplication::installTranslator(&translator));
    }
    // Takes the translator out on each later way out, a failed check included, so Japanese texts
    // do not reach the following tests. Being declared after the translator, the guard runs before
    // the translator is destroyed. In the row without a translation, removing it changes nothing.
    auto removeTranslator = qScopeGuard([&] { QCoreApplication::removeTranslator(&translator); });

    // What Qt's file dialog says in each mode, in the language now in use.
    const QString openTitle = QFileDialog::tr("Open");
    const QString openText = QFileDialog::tr("&Open");
    const QString saveText = QFileDialog::tr("&Save");
    // If both texts were the same in the language in use, the comparisons of the button text below
    // would prove nothing.
    QVERIFY(openText != saveText);

    // The start values describe an open dialog: open mode, an Open button, no accept text. The
    // checks for a save dialog fail unless the handler has replaced them.
    QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
    QString title;
    QStringList acceptTexts;
    bool hasOpenButton = true;
    ModalDriver::OnNext<QFileDialog>([&](QFileDialog* fileDialog) {
        mode = fileDialog->acceptMode();
        title = fileDialog->windowTitle();
        // "buttonBox" is the object name inside Qt's widget dialog. If it is not found,
        // hasOpenButton stays true and the test fails instead of passing unseen.
        if (auto* buttons = fileDialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))) {
            for (QAbstractButton* button : buttons->buttons()) {
                // Open and Save both have the accept role, so this gathers whichever the dialog
                // shows. Comparing the whole list with one text also rules out a second accepting
                // button.
                if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole)
                    acceptTexts.append(button->text());
            }
            hasOpenButton = buttons->button(QDialogButtonBox::Open) != nullptr;
        }
        fileDialog->reject();
    });

    FileQuestion question;
    question.nameFilters = QStringList{"HTMLﾌｧｲﾙ (*.htm *.html)"};
    QVERIFY(!Ask(Question::Save, question));

    QCOMPARE(mode, QFileDialog::AcceptSave);
    QVERIFY(!hasOpenButton);
    QCOMPARE(acceptTexts, QStringList{saveText});
    QVERIFY2(acceptTexts.first() != openText, qPrintable(acceptTexts.first()));
    // 開く is Japanese for "open". Searching for the word also catches it inside a longer text,
    // which the comparison with openText would miss.
    QVERIFY2(!acceptTexts.first().contains(QStringLiteral("開く")), qPrintable(acceptTexts.first()));
    QVERIFY2(title != openTitle && !title.contains(QStringLiteral("開く")), qPrintable(title));
}

void TestDialogService::fileDialogAcceptsWithoutAsking_data()
{
    QTest::addColumn<Question>("kind");
    QTest::addColumn<QString>("name");

    QTest::newRow("open one, existing file") << Question::OpenOne << QStringLiteral("old.htm");
    QTest::newRow("open many, one existing file") << Question::OpenMany << QStringLiteral("old.htm");
    // The name has no extension and the filter offers *.htm and *.html, yet the expected path is
    // exactly what was typed: the filter must not add a suffix. Ask() sets no default suffix
    // either.
    QTest::newRow("save, new name") << Question::Save << QStringLiteral("新しい page");
    QTest::newRow("save, existing file replaced without a question") << Question::Save << QStringLiteral("old.htm");
}

void TestDialogService::fileDialogAcceptsWithoutAsking()
{
    QFETCH(Question, kind);
    QFETCH(QString, name);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    Touch(folder.filePath("old.htm"));

    // Has to exist before the dialog opens, so that a message box raised while the name is being
    // accepted is recorded.
    ModalDriver::BoxCatcher boxes;
    bool refused = true;
    ModalDriver::OnNext<QFileDialog>([&](QFileDialog* fileDialog) {
        FileNameField(fileDialog)->setText(name);
        refused = ModalDriver::PressAccept(fileDialog);
    });

    FileQuestion question;
    question.nameFilters = QStringList{"HTMLﾌｧｲﾙ (*.htm *.html)"};
    question.folder = folder.path();
    const std::optional<QStringList> chosen = Ask(kind, question);
    // Checked first, so that an unexpected box is reported with its summary rather than as a bare
    // refusal.
    QVERIFY2(boxes.Boxes().isEmpty(), qPrintable(boxes.Summary()));
    QVERIFY(!refused);
    QVERIFY(chosen);
    QCOMPARE(*chosen, QStringList{folder.filePath(name)});
}

void TestDialogService::saveDialogAsksBeforeReplacingWhenTold()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    Touch(folder.filePath("old.htm"));

    // The question is caught and closed, which declines: the dialog stays and is cancelled.
    ModalDriver::BoxCatcher boxes;
    ModalDriver::OnNext<QFileDialog>([&](QFileDialog* fileDialog) {
        FileNameField(fileDialog)->setText(QStringLiteral("old.htm"));
        ModalDriver::PressAccept(fileDialog);
    });
    FileQuestion question;
    question.folder = folder.path();
    // The last argument is the difference from fileDialogAcceptsWithoutAsking(), where the same
    // existing name is taken with no box. A file that had been returned here would mean that
    // declining was ignored.
    const std::optional<QStringList> chosen = Ask(Question::Save, question, true);
    QCOMPARE(boxes.Boxes().size(), 1);
    QVERIFY2(boxes.Boxes().first().text.contains(QStringLiteral("old.htm")), qPrintable(boxes.Summary()));
    QVERIFY2(!chosen, qPrintable(chosen.value_or(QStringList()).join(", ")));
}

void TestDialogService::saveDialogAddsTheDefaultSuffix()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // One name with no extension, one that already ends in the suffix and one with a different
    // extension. The expected results are "夏 休み.quillory", "旅.quillory" with no second suffix, and
    // "x.json" as typed.
    QStringList typedNames{QStringLiteral("夏 休み"), QStringLiteral("旅.quillory"), QStringLiteral("x.json")};
    QStringList chosen;
    for (const QString& typed : std::as_const(typedNames)) {
        ModalDriver::OnNext<QFileDialog>([&](QFileDialog* fileDialog) {
            FileNameField(fileDialog)->setText(typed);
            ModalDriver::PressAccept(fileDialog);
        });
        // Built here and not through Ask(), which has no way to pass a default suffix.
        SaveFileQuestion question;
        question.folder = folder.path();
        question.defaultSuffix = QStringLiteral("quillory");
        // A placeholder keeps one entry for each typed name, so a dialog that gave no answer shows
        // up at its own place in the comparison.
        chosen.append(QtDialogService().SaveFile(nullptr, question).value_or(QStringLiteral("(none)")));
    }
    // Only a name typed without any extension gets it.
    QCOMPARE(chosen, (QStringList{folder.filePath("夏 休み.quillory"), folder.filePath("旅.quillory"),
                                  folder.filePath("x.json")}));
}

void TestDialogService::saveDialogRefusesNameInMissingFolder()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());

    ModalDriver::BoxCatcher boxes;
    // Starts at false, the opposite of the accepting tests, because here a refusal is what has to
    // be proved.
    bool refused = false;
    // Compared by address with the box's parent after Ask() has returned. The dialog may be gone
    // by then, so the pointer is not for use as an object.
    QWidget* shownDialog = nullptr;
    ModalDriver::OnNext<QFileDialog>([&](QFileDialog* fileDialog) {
        shownDialog = fileDialog;
        FileNameField(fileDialog)->setText(QStringLiteral("no such folder/page.htm"));
        refused = ModalDriver::PressAccept(fileDialog);
    });

    FileQuestion question;
    question.folder = folder.path();
    QVERIFY(!Ask(Question::Save, question));
    QVERIFY(refused);
    // The refusal says why, in an error box over the dialog.
    QCOMPARE(boxes.Boxes().size(), 1);
    // The size check above has to come first: first() needs a non-empty list.
    const ModalDriver::BoxCatcher::Box& box = boxes.Boxes().first();
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.parent, shownDialog);
    QVERIFY2(box.text.contains(QStringLiteral("no such folder")), qPrintable(box.text));
}

void TestDialogService::openDialogRefusesMissingFile_data()
{
    QTest::addColumn<Question>("kind");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("taken");  // in the folder; empty: the dialog stays open

    QTest::newRow("open one, missing file") << Question::OpenOne << QStringLiteral("missing.jpg") << QStringList{};
    QTest::newRow("open one, missing folder")
        << Question::OpenOne << QStringLiteral("no such folder/a.jpg") << QStringList{};
    QTest::newRow("open many, all missing")
        << Question::OpenMany << QStringLiteral("\"missing.jpg\" \"gone.jpg\"") << QStringList{};
    // Qt's dialog drops the names that name no file and takes the others.
    QTest::newRow("open many, one of two missing: the other taken")
        << Question::OpenMany << QStringLiteral("\"a.jpg\" \"missing.jpg\"") << QStringList{"a.jpg"};
}

void TestDialogService::openDialogRefusesMissingFile()
{
    QFETCH(Question, kind);
    QFETCH(QString, typed);
    QFETCH(QStringList, taken);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    Touch(folder.filePath("a.jpg"));

    bool refused = false;
    ModalDriver::OnNext<QFileDialog>([&](QFileDialog* fileDialog) {
        FileNameField(fileDialog)->setText(typed);
        refused = ModalDriver::PressAccept(fileDialog);
    });
    FileQuestion question;
    question.folder = folder.path();
    const std::optional<QStringList> chosen = Ask(kind, question);
    // The taken column drives both expectations: an empty list means that the dialog refused, a
    // filled one that it accepted.
    QCOMPARE(refused, taken.isEmpty());
    if (taken.isEmpty()) {
        QVERIFY2(!chosen, qPrintable(chosen.value_or(QStringList()).join(", ")));
    } else {
        QStringList paths;
        // The rows hold bare names because the temporary folder does not exist until the test
        // runs; the full paths are made here.
        for (const QString& name : std::as_const(taken))
            paths.append(folder.filePath(name));
        QVERIFY(chosen);
        QCOMPARE(*chosen, paths);
    }
}

void TestDialogService::fileDialogCancel_data()
{
    QTest::addColumn<Question>("kind");
    QTest::newRow("open one") << Question::OpenOne;
    QTest::newRow("open many") << Question::OpenMany;
    QTest::newRow("save") << Question::Save;
}

void TestDialogService::fileDialogCancel()
{
    QFETCH(Question, kind);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    Touch(folder.filePath("a.jpg"));
    bool shown = false;
    ModalDriver::OnNext<QFileDialog>([&](QFileDialog* fileDialog) {
        shown = true;
        // An existing file is named before Escape, so a service that read the field in spite of
        // the cancel would return a path and fail.
        FileNameField(fileDialog)->setText(QStringLiteral("a.jpg"));
        QTest::keyClick(fileDialog, Qt::Key_Escape);
    });
    FileQuestion question;
    question.folder = folder.path();
    const std::optional<QStringList> chosen = Ask(kind, question);
    // Without this, a dialog that never opened would look the same as a cancelled one.
    QVERIFY(shown);
    QVERIFY2(!chosen, qPrintable(chosen.value_or(QStringList()).join(", ")));
}

void TestDialogService::colourDialogStartsOnTheColourWithWhiteCustomColours()
{
    // Custom colours defined before (as a user would in an earlier dialog) are not kept.
    QColorDialog::setCustomColor(0, Qt::red);
    QColorDialog::setCustomColor(15, Qt::blue);

    // The four arrays are read by the same index. Pass 0 goes from 0x123456 to 0xABCDEF; pass 1
    // starts on black and picks black, so its answer equals a default Rgb and can be told from a
    // cancel just by the optional.
    const Rgb starts[] = {Rgb{0x12, 0x34, 0x56}, Rgb{}};
    const QColor startColours[] = {QColor(0x12, 0x34, 0x56), QColor(0, 0, 0)};
    const QColor picks[] = {QColor(0xAB, 0xCD, 0xEF), QColor(0, 0, 0)};
    const Rgb chosenColours[] = {Rgb{0xAB, 0xCD, 0xEF}, Rgb{}};
    for (int call = 0; call < 2; ++call) {
        QList<QColor> customs;
        QColor startColour;
        ModalDriver::OnNext<QColorDialog>([&](QColorDialog* colourDialog) {
            // Read before slot 3 is set to green below. In pass 1 this loop therefore sees whether
            // the green left by pass 0 was cleared.
            for (int i = 0; i < QColorDialog::customCount(); ++i)
                customs.append(QColorDialog::customColor(i));
            startColour = colourDialog->currentColor();
            // Defined in this dialog: gone by the next one.
            QColorDialog::setCustomColor(3, Qt::green);
            colourDialog->setCurrentColor(picks[call]);
            auto* buttons = colourDialog->findChild<QDialogButtonBox*>();
            QVERIFY(buttons);
            buttons->button(QDialogButtonBox::Ok)->click();
        });

        const std::optional<Rgb> chosen = QtDialogService().ChooseColor(nullptr, ColorQuestion{starts[call]});
        // The list is new in each pass, so the count also proves that the handler ran; the loop
        // below would pass on an empty list.
        QCOMPARE(customs.size(), 16);
        for (const QColor& custom : std::as_const(customs))
            QCOMPARE(custom, QColor(Qt::white));
        QCOMPARE(startColour, startColours[call]);
        // Black is a colour like any other, not "no choice".
        QVERIFY(chosen);
        QCOMPARE(*chosen, chosenColours[call]);
    }
}

void TestDialogService::colourDialogCancel()
{
    bool shown = false;
    ModalDriver::OnNext<QColorDialog>([&](QColorDialog* colourDialog) {
        shown = true;
        // The colour is changed before Escape, so the test covers throwing a choice away and not
        // just closing an untouched dialog.
        colourDialog->setCurrentColor(Qt::red);
        QTest::keyClick(colourDialog, Qt::Key_Escape);
    });
    const std::optional<Rgb> chosen = QtDialogService().ChooseColor(nullptr, ColorQuestion{Rgb{0xFF, 0xFF, 0xFF}});
    QVERIFY(shown);
    QVERIFY(!chosen);
}

void TestDialogService::folderDialogTakesAFolder()
{
    QTemporaryDir folder;
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("web root")));
    Touch(folder.filePath("a.jpg"));
    bool foldersOnly = false;
    QString caption;
    ModalDriver::OnNext<QFileDialog>([&](QFileDialog* fileDialog) {
        // Directory mode makes the dialog answer with a folder, and ShowDirsOnly keeps files out
        // of its list. Both have to be set.
        foldersOnly = fileDialog->fileMode() == QFileDialog::Directory && fileDialog->testOption(QFileDialog::ShowDirsOnly);
        caption = fileDialog->windowTitle();
        // A bare name is typed; it is resolved against the folder given in the question, which
        // gives the full path expected below.
        FileNameField(fileDialog)->setText(QStringLiteral("web root"));
        ModalDriver::PressAccept(fileDialog);
    });
    const std::optional<QString> chosen = QtDialogService().ChooseFolder(nullptr, FolderQuestion{u"公開先のフォルダー"_qs, folder.path()});
    QVERIFY(foldersOnly);
    QCOMPARE(caption, u"公開先のフォルダー"_qs);
    QVERIFY(chosen);
    // The folder is expected with the platform's separators, so with backslashes on Windows. The
    // file questions above are compared with forward slashes instead.
    QCOMPARE(*chosen, QDir::toNativeSeparators(folder.filePath("web root")));
}

void TestDialogService::secretIsTypedAsDots_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("OK") << true;
    QTest::newRow("キャンセル") << false;
}

void TestDialogService::secretIsTypedAsDots()
{
    QFETCH(bool, accept);
    bool dots = false;
    QString label;
    ModalDriver::OnNext<QInputDialog>([&](QInputDialog* dialog) {
        // Password mode shows a mask character for each one typed; the real text stays in the
        // field and is what the service returns.
        dots = dialog->textEchoMode() == QLineEdit::Password;
        label = dialog->labelText();
        QLineEdit* line = dialog->findChild<QLineEdit*>();
        QTest::keyClicks(line, QStringLiteral("s3cret pass"));
        // The line edit leaves both keys to the dialog around it, where Return presses the default
        // button and Escape cancels.
        QTest::keyClick(line, accept ? Qt::Key_Return : Qt::Key_Escape);
    });
    const std::optional<QString> secret = QtDialogService().AskSecret(nullptr, u"ログイン"_qs, u"user@host のパスワード:"_qs);
    QVERIFY(dots);
    QCOMPARE(label, u"user@host のパスワード:"_qs);
    // In the cancel row the text has been typed as well, yet no value may come back, not even an
    // empty string.
    QCOMPARE(secret.has_value(), accept);
    if (accept)
        QCOMPARE(*secret, u"s3cret pass"_qs);
}

// Creates a QApplication when the test is built with Qt Widgets, and no dialog can be made without
// one.
QTEST_MAIN(TestDialogService)
#include "tst_dialogservice.moc"
