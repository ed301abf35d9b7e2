// The common dialog object: what it hands to the dialog, how it takes the answer over, and the
// real Qt dialogs behind it.

#include "modal_support.h"

#include "platform/ColorLabel.h"
#include "platform/DialogBackend.h"
#include "platform/ScriptedDialogBackend.h"
#include "platform/UserPrompts.h"
#include "platform/clsCommonDialog.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QChar Nul(u'\0');

QString Nuls(const char16_t* text)
{
    // "|" stands for NUL in the table rows, so that they stay readable.
    return QString::fromUtf16(text).replace(QLatin1Char('|'), Nul);
}

void Touch(const QString& path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
}

QLineEdit* FileNameField(QWidget* dialog)
{
    return dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

// Clicks Open; a dialog that refuses stays open and is then cancelled, so that no test hangs.
// Returns whether the dialog refused.
bool PressOpen(QFileDialog* dialog)
{
    auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    if (QPushButton* open = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr)
        open->click();
    const bool refused = dialog->isVisible();
    if (refused)
        dialog->reject();
    return refused;
}

}  // namespace

class TestCommonDialog : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void newObjectHoldsNothing();
    void filterReachesDialogInItsForm_data();
    void filterReachesDialogInItsForm();
    void requestCarriesFlagsOwnerAndFileName();
    void resultForms_data();
    void resultForms();
    void selectionOfAnySizeIsTakenWhole();
    void cancelLeavesFileName();
    void cancelAfterChoiceResetsApiReturn();
    void colourChoiceAndCancel();
    void everyColourCallStartsWithWhiteCustomColours();
    void defaultBackendIsTheRealOne();
    void nameFilters_data();
    void nameFilters();

    void realFileDialogListsPatternsInAnyCase();
    void realFileDialogStartsWithFileName_data();
    void realFileDialogStartsWithFileName();
    void realFileDialogTakesSeveralFiles();
    void realFileDialogAcceptsNewNameWithoutAsking();
    void realFileDialogRefusesNameInMissingFolder();
    void realFileDialogRefusesMissingFileWhenItMustExist();
    void realFileDialogCancel();
    void realColourDialogStartsWhiteAndNotOnColor();
};

void TestCommonDialog::initTestCase()
{
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
}

void TestCommonDialog::cleanup()
{
    UserPrompts::SetScriptedForTesting(false);
    QVERIFY(ModalSupport::NoWindowLeft());
}

void TestCommonDialog::newObjectHoldsNothing()
{
    const clsCommonDialog dialog;
    QCOMPARE(dialog.FileName(), QString());
    QCOMPARE(dialog.Color(), ColorValue(0));
    QCOMPARE(dialog.APIReturn(), 0);
}

void TestCommonDialog::filterReachesDialogInItsForm_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("handed");

    QTest::newRow("pipe separated pair") << QStringLiteral("Text|*.txt")
                                         << QString(QStringLiteral("Text") + Nul + "*.txt" + Nul);
    QTest::newRow("NUL separated, ends in NUL") << Nuls(u"A|*.a|B|*.b|")
                                                << Nuls(u"A|*.a|B|*.b||");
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

    ScriptedDialogBackend dialogs;
    clsCommonDialog dialog;
    dialog.SetFilter(filter);
    dialog.ShowOpen();
    QCOMPARE(dialogs.OpenFileRequests().size(), 1);
    QCOMPARE(dialogs.OpenFileRequests().first().filter, handed);
}

void TestCommonDialog::requestCarriesFlagsOwnerAndFileName()
{
    ScriptedDialogBackend dialogs;
    QWidget owner;
    clsCommonDialog dialog;
    dialog.SetFlags(0x81A04);
    dialog.SetHwndOwner(&owner);
    dialog.SetFileName(QStringLiteral(" 写真 1.jpg "));
    dialog.ShowOpen();

    QCOMPARE(dialogs.OpenFileRequests().size(), 1);
    const OpenFileRequest& request = dialogs.OpenFileRequests().first();
    QCOMPARE(request.flags, 0x81A04);
    QCOMPARE(request.owner, &owner);
    QCOMPARE(request.fileName, QStringLiteral(" 写真 1.jpg "));
}

void TestCommonDialog::resultForms_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("result");

    QTest::newRow("one file: its full path")
        << QStringList{"/pics/a.jpg"} << QStringLiteral("/pics/a.jpg");
    QTest::newRow("several files: folder and names")
        << QStringList{"/pics/a.jpg", "/pics/b.png", "/pics/c.gif"}
        << Nuls(u"/pics|a.jpg|b.png|c.gif");
    QTest::newRow("several files at the root keep its separator")
        << QStringList{"/a.jpg", "/b.jpg"} << Nuls(u"/|a.jpg|b.jpg");
    QTest::newRow("blanks at both ends are cut, inner ones stay")
        << QStringList{"  /my pics/a b.jpg "} << QStringLiteral("/my pics/a b.jpg");
    QTest::newRow("Japanese names and blanks in folder")
        << QStringList{"/写真 集/夏.jpg", "/写真 集/冬 景色.png"}
        << Nuls(u"/写真 集|夏.jpg|冬 景色.png");
}

void TestCommonDialog::resultForms()
{
    QFETCH(QStringList, files);
    QFETCH(QString, result);

    ScriptedDialogBackend dialogs;
    dialogs.QueueOpenFile(files);
    clsCommonDialog dialog;
    dialog.SetFlags(0x81A04);
    dialog.SetFileName(QStringLiteral("before"));
    dialog.ShowOpen();

    QCOMPARE(dialog.APIReturn(), 1);
    QCOMPARE(dialog.FileName(), result);
    QVERIFY(!dialog.FileName().endsWith(Nul));
}

void TestCommonDialog::selectionOfAnySizeIsTakenWhole()
{
    // Far more than a thousand characters: nothing of it may be dropped.
    QStringList files;
    QString expected = QStringLiteral("/カメラ");
    for (int i = 0; i < 400; ++i) {
        const QString name = QStringLiteral("DSC_%1_長い名前の写真.JPG").arg(i, 5, 10, QLatin1Char('0'));
        files.append(QStringLiteral("/カメラ/") + name);
        expected += Nul + name;
    }
    QVERIFY(expected.size() > 4000);

    ScriptedDialogBackend dialogs;
    dialogs.QueueOpenFile(files);
    clsCommonDialog dialog;
    dialog.SetFlags(0x81A04);
    dialog.ShowOpen();
    QCOMPARE(dialog.APIReturn(), 1);
    QCOMPARE(dialog.FileName(), expected);
}

void TestCommonDialog::cancelLeavesFileName()
{
    ScriptedDialogBackend dialogs;
    dialogs.QueueOpenFileCancel();
    clsCommonDialog dialog;
    dialog.SetFileName(QStringLiteral("start.htm"));
    dialog.ShowOpen();
    QCOMPARE(dialog.APIReturn(), 0);
    QCOMPARE(dialog.FileName(), QStringLiteral("start.htm"));
    QCOMPARE(dialogs.PendingAnswers(), 0);
}

void TestCommonDialog::cancelAfterChoiceResetsApiReturn()
{
    ScriptedDialogBackend dialogs;
    dialogs.QueueOpenFile({"/pics/a.jpg"});
    dialogs.QueueOpenFileCancel();
    clsCommonDialog dialog;
    dialog.ShowOpen();
    QCOMPARE(dialog.APIReturn(), 1);
    dialog.ShowOpen();
    QCOMPARE(dialog.APIReturn(), 0);
    QCOMPARE(dialog.FileName(), QStringLiteral("/pics/a.jpg"));

    // A dialog that reports a choice but gives no file is a failure, not a choice of nothing.
    dialogs.QueueOpenFile({});
    dialog.ShowOpen();
    QCOMPARE(dialog.APIReturn(), 0);
    QCOMPARE(dialog.FileName(), QStringLiteral("/pics/a.jpg"));
}

void TestCommonDialog::colourChoiceAndCancel()
{
    ScriptedDialogBackend dialogs;
    dialogs.QueueColorCancel();
    dialogs.QueueColor(0x123456);
    dialogs.QueueColorCancel();

    clsCommonDialog dialog;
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
    ScriptedDialogBackend dialogs;
    QWidget owner;
    dialogs.QueueColor(0x0000FF);
    for (int call = 0; call < 2; ++call) {
        clsCommonDialog dialog;
        dialog.SetFlags(0);
        dialog.SetHwndOwner(&owner);
        dialog.ShowColor();
    }
    QCOMPARE(dialogs.ColorRequests().size(), 2);
    for (const ColorRequest& request : dialogs.ColorRequests()) {
        QCOMPARE(request.owner, &owner);
        QCOMPARE(request.flags, 0);
        QCOMPARE(request.customColors.size(), size_t(16));
        for (ColorValue custom : request.customColors)
            QCOMPARE(custom, ColorValue(0xFFFFFF));
    }
}

void TestCommonDialog::defaultBackendIsTheRealOne()
{
    QVERIFY(dynamic_cast<QtDialogBackend*>(&DialogBackend::Current()));
    {
        ScriptedDialogBackend dialogs;
        QCOMPARE(&DialogBackend::Current(), static_cast<DialogBackend*>(&dialogs));
    }
    QVERIFY(dynamic_cast<QtDialogBackend*>(&DialogBackend::Current()));
}

void TestCommonDialog::nameFilters_data()
{
    QTest::addColumn<QString>("dialogFilter");
    QTest::addColumn<QStringList>("nameFilters");

    QTest::newRow("two pairs, in order")
        << Nuls(u"HTML画像ﾌｧｲﾙ|*.gif;*.jpg;*.png|WIN用HTML画像ﾌｧｲﾙ|*.gif;*.jpg;*.png;*.bmp;*.ico||")
        << QStringList{"HTML画像ﾌｧｲﾙ (*.gif *.jpg *.png)",
                       "WIN用HTML画像ﾌｧｲﾙ (*.gif *.jpg *.png *.bmp *.ico)"};
    QTest::newRow("blanks and empty patterns dropped")
        << Nuls(u"Pages| *.htm ;;*.html||") << QStringList{"Pages (*.htm *.html)"};
    QTest::newRow("empty display text ends the list")
        << Nuls(u"A|*.a||B|*.b||") << QStringList{"A (*.a)"};
    QTest::newRow("display text without patterns is no pair") << Nuls(u"A") << QStringList{};
    QTest::newRow("nothing") << QString(Nul) << QStringList{};
}

void TestCommonDialog::nameFilters()
{
    QFETCH(QString, dialogFilter);
    QFETCH(QStringList, nameFilters);
    QCOMPARE(DialogBackend::NameFiltersOf(dialogFilter), nameFilters);
}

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
    ModalSupport::OnNextModal([&](QWidget* modal) {
        auto* fileDialog = qobject_cast<QFileDialog*>(modal);
        if (!fileDialog)
            return;
        shownFilter = fileDialog->selectedNameFilter();
        listed = ModalSupport::ListedNames(fileDialog, QStringLiteral("PHOTO.JPG"));
        FileNameField(fileDialog)->setText(QStringLiteral("PHOTO.JPG"));
        PressOpen(fileDialog);
    });

    clsCommonDialog dialog;
    dialog.SetFlags(0x81804);
    dialog.SetFilter(Nuls(u"HTML画像ﾌｧｲﾙ|*.gif;*.jpg;*.png|WIN用HTML画像ﾌｧｲﾙ|*.gif;*.jpg;*.png;*.bmp;*.ico|"));
    dialog.SetFileName(folder.filePath("x"));
    dialog.ShowOpen();

    QCOMPARE(shownFilter, QStringLiteral("HTML画像ﾌｧｲﾙ (*.gif *.jpg *.png)"));
    QVERIFY2(listed.contains("PHOTO.JPG"), qPrintable(listed.join(", ")));
    QVERIFY2(listed.contains("small.Gif"), qPrintable(listed.join(", ")));
    QVERIFY2(!listed.contains("notes.txt"), qPrintable(listed.join(", ")));
    QVERIFY2(!listed.contains("icon.ico"), qPrintable(listed.join(", ")));
    QCOMPARE(dialog.APIReturn(), 1);
    QCOMPARE(dialog.FileName(), folder.filePath("PHOTO.JPG"));
}

void TestCommonDialog::realFileDialogStartsWithFileName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("field");

    QTest::newRow("name in a folder") << QStringLiteral("夏の 写真.jpg") << QStringLiteral("夏の 写真.jpg");
    QTest::newRow("empty") << QString() << QString();
}

void TestCommonDialog::realFileDialogStartsWithFileName()
{
    QFETCH(QString, name);
    QFETCH(QString, field);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QString shown = QStringLiteral("(no dialog)");
    ModalSupport::OnNextModal([&](QWidget* modal) {
        if (QLineEdit* edit = modal ? FileNameField(modal) : nullptr)
            shown = edit->text();
        if (modal)
            qobject_cast<QDialog*>(modal)->reject();
    });

    clsCommonDialog dialog;
    dialog.SetFlags(0x80804);
    dialog.SetFileName(name.isEmpty() ? QString() : folder.filePath(name));
    dialog.ShowOpen();
    QCOMPARE(shown, field);
    QCOMPARE(dialog.APIReturn(), 0);
}

void TestCommonDialog::realFileDialogTakesSeveralFiles()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    Touch(folder.filePath("a.jpg"));
    Touch(folder.filePath("b c.png"));

    ModalSupport::OnNextModal([&](QWidget* modal) {
        auto* fileDialog = qobject_cast<QFileDialog*>(modal);
        if (!fileDialog)
            return;
        FileNameField(fileDialog)->setText(QStringLiteral("\"a.jpg\" \"b c.png\""));
        PressOpen(fileDialog);
    });

    clsCommonDialog dialog;
    dialog.SetFlags(0x81A04);
    dialog.SetFilter(Nuls(u"Images|*.jpg;*.png|"));
    dialog.SetFileName(folder.filePath("a.jpg"));
    dialog.ShowOpen();

    QCOMPARE(dialog.APIReturn(), 1);
    const QStringList parts = dialog.FileName().split(Nul);
    QCOMPARE(parts.size(), 3);
    QCOMPARE(parts.at(0), folder.path());
    QCOMPARE(QStringList(parts.mid(1)).join(','), QStringLiteral("a.jpg,b c.png"));
}

void TestCommonDialog::realFileDialogAcceptsNewNameWithoutAsking()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    Touch(folder.filePath("old.htm"));

    // A name that does not exist yet, then one that does: neither brings a question.
    for (const QString& name : {QStringLiteral("新しい page"), QStringLiteral("old.htm")}) {
        UserPrompts::SetScriptedForTesting(true);
        bool stillOpen = true;
        ModalSupport::OnNextModal([&](QWidget* modal) {
            auto* fileDialog = qobject_cast<QFileDialog*>(modal);
            if (!fileDialog)
                return;
            FileNameField(fileDialog)->setText(name);
            stillOpen = PressOpen(fileDialog);
        });

        clsCommonDialog dialog;
        dialog.SetFlags(0x80804);
        dialog.SetFilter(Nuls(u"HTMLﾌｧｲﾙ|*.htm;*.html|"));
        dialog.SetFileName(folder.filePath("x.htm"));
        dialog.ShowOpen();
        QVERIFY(!stillOpen);
        QCOMPARE(dialog.APIReturn(), 1);
        QCOMPARE(dialog.FileName(), folder.filePath(name));
        QVERIFY(UserPrompts::TakeShownPromptsForTesting().isEmpty());
    }
}

void TestCommonDialog::realFileDialogRefusesNameInMissingFolder()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    UserPrompts::SetScriptedForTesting(true);

    bool stillOpen = false;
    ModalSupport::OnNextModal([&](QWidget* modal) {
        auto* fileDialog = qobject_cast<QFileDialog*>(modal);
        if (!fileDialog)
            return;
        FileNameField(fileDialog)->setText(QStringLiteral("no such folder/page.htm"));
        stillOpen = PressOpen(fileDialog);
    });

    clsCommonDialog dialog;
    dialog.SetFlags(0x80804);
    dialog.SetFileName(folder.filePath("x.htm"));
    dialog.ShowOpen();

    QVERIFY(stillOpen);
    QCOMPARE(dialog.APIReturn(), 0);
    QCOMPARE(dialog.FileName(), folder.filePath("x.htm"));
    const QList<UserPrompts::ShownPrompt> shown = UserPrompts::TakeShownPromptsForTesting();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().kind, UserPrompts::ShownPrompt::Error);
    QVERIFY2(shown.first().text.contains(QStringLiteral("no such folder")), qPrintable(shown.first().text));
}

void TestCommonDialog::realFileDialogRefusesMissingFileWhenItMustExist()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());

    bool stillOpen = false;
    ModalSupport::OnNextModal([&](QWidget* modal) {
        auto* fileDialog = qobject_cast<QFileDialog*>(modal);
        if (!fileDialog)
            return;
        FileNameField(fileDialog)->setText(QStringLiteral("missing.jpg"));
        stillOpen = PressOpen(fileDialog);
    });

    clsCommonDialog dialog;
    dialog.SetFlags(0x81804);
    dialog.SetFileName(folder.filePath("x.jpg"));
    dialog.ShowOpen();

    QVERIFY(stillOpen);
    QCOMPARE(dialog.APIReturn(), 0);
    QCOMPARE(dialog.FileName(), folder.filePath("x.jpg"));
}

void TestCommonDialog::realFileDialogCancel()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    Touch(folder.filePath("a.jpg"));
    ModalSupport::OnNextModal([&](QWidget* modal) {
        if (auto* fileDialog = qobject_cast<QFileDialog*>(modal)) {
            FileNameField(fileDialog)->setText(QStringLiteral("a.jpg"));
            QTest::keyClick(fileDialog, Qt::Key_Escape);
        }
    });
    clsCommonDialog dialog;
    dialog.SetFlags(0x81804);
    dialog.SetFileName(folder.filePath("start.jpg"));
    dialog.ShowOpen();
    QCOMPARE(dialog.APIReturn(), 0);
    QCOMPARE(dialog.FileName(), folder.filePath("start.jpg"));
}

void TestCommonDialog::realColourDialogStartsWhiteAndNotOnColor()
{
    // Custom colours defined before (as a user would in an earlier dialog) are not kept.
    QColorDialog::setCustomColor(0, Qt::red);
    QColorDialog::setCustomColor(15, Qt::blue);

    clsCommonDialog dialog;
    const QColor picks[] = {QColor(0x12, 0x34, 0x56), QColor(0xAB, 0xCD, 0xEF)};
    for (const QColor& pick : picks) {
        QList<QColor> customs;
        QColor startColour;
        ModalSupport::OnNextModal([&](QWidget* modal) {
            auto* colourDialog = qobject_cast<QColorDialog*>(modal);
            if (!colourDialog)
                return;
            for (int i = 0; i < QColorDialog::customCount(); ++i)
                customs.append(QColorDialog::customColor(i));
            startColour = colourDialog->currentColor();
            QColorDialog::setCustomColor(3, Qt::green);
            colourDialog->setCurrentColor(pick);
            auto* buttons = colourDialog->findChild<QDialogButtonBox*>();
            QVERIFY(buttons);
            buttons->button(QDialogButtonBox::Ok)->click();
        });

        const ColorValue before = dialog.Color();
        dialog.ShowColor();
        QCOMPARE(customs.size(), 16);
        for (const QColor& custom : customs)
            QCOMPARE(custom, QColor(Qt::white));
        QVERIFY(startColour.isValid());
        QVERIFY(startColour != ColorLabel::ToQColor(before));
        QCOMPARE(dialog.APIReturn(), 1);
        QCOMPARE(dialog.Color(), ColorValue(pick.red() | (pick.green() << 8) | (pick.blue() << 16)));
    }
}

QTEST_MAIN(TestCommonDialog)
#include "tst_commondialog.moc"
