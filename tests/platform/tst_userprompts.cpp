// The questions and messages: the real message boxes of the dialog service, and its scripted
// stand-in for tests.

#include "ModalDriver.h"
#include "ScriptedDialogs.h"
#include "platform/UserPrompts.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>

namespace {

using Prompt = ScriptedDialogs::Prompt;

// Filled while the box is still open, because the blocking call that showed it has returned by the
// time a test checks anything. The parent pointer is only compared with the owner.
struct SeenBox {
    bool seen = false;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QString title;
    QString text;
    QWidget* parent = nullptr;
    QStringList buttonTexts;
    bool closedByAnswer = false;  // the click or key closed it
};

// Records the next message box and answers it: with a click on the button whose text is
// buttonText, or on button, or, when key is not 0, with that key as a user would press it.
void AnswerNextBox(SeenBox& seen, QMessageBox::StandardButton button, int key = 0,
                   const QString& buttonText = QString())
{
    // The handler runs later, inside the call that shows the box, when AnswerNextBox has long
    // returned. So button, key and buttonText are captured by value, while seen is a reference and
    // must outlive that call.
    ModalDriver::OnNext<QMessageBox>([&seen, button, key, buttonText](QMessageBox* box) {
        seen.seen = true;
        seen.icon = box->icon();
        seen.buttons = box->standardButtons();
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.parent = box->parentWidget();
        // Null for NoButton or a button the box does not have. Then only a matching text can still
        // supply something to click.
        QAbstractButton* pressed = box->button(button);
        for (QAbstractButton* each : box->buttons()) {
            seen.buttonTexts.append(each->text());
            // The whole text must match, mnemonic mark included, so "保存(&S)" does not hit
            // "保存しない(&N)". The loop runs on after a match because it also collects the texts of
            // the buttons.
            if (!buttonText.isEmpty() && each->text() == buttonText)
                pressed = each;
        }
        // The key goes to the box itself, not to a button, so Return and Escape show which answers
        // the box ties to them. A key takes precedence over a button.
        if (key != 0)
            QTest::keyClick(box, Qt::Key(key));
        else if (pressed)
            pressed->click();
        // A box still open has ignored what it was given; the driver then closes it.
        seen.closedByAnswer = !box->isVisible();
    });
}

}  // namespace

// The real tests schedule the answer first and then make the blocking call. The scripted ones put
// a ScriptedDialogs on the stack, which answers and records the calls for as long as it is in
// scope.
class TestUserPrompts : public QObject {
    Q_OBJECT

private slots:
    void cleanup();

    void realQuestion_data();
    void realQuestion();
    void realMessages_data();
    void realMessages();
    void realSaveChangesQuestion_data();
    void realSaveChangesQuestion();
    void scriptedRecordsAndAnswers();
    void scriptedQuestionWithoutAnswerIsNo();
    void scriptedSaveChangesQuestion();
    void scriptedFileAndColourAnswers();
};

void TestUserPrompts::cleanup()
{
    // Runs after every test function and every data row, so a dialog left open is reported against
    // the row that left it.
    QVERIFY(ModalDriver::NoWindowLeft());
}

void TestUserPrompts::realQuestion_data()
{
    // A row sets either press or key and leaves the other 0. As a StandardButton, 0 is NoButton,
    // so the key rows click nothing.
    QTest::addColumn<int>("press");
    QTest::addColumn<int>("key");
    QTest::addColumn<Answer>("answer");
    QTest::newRow("yes") << int(QMessageBox::Yes) << 0 << Answer::Yes;
    QTest::newRow("no") << int(QMessageBox::No) << 0 << Answer::No;
    QTest::newRow("Return takes the default, yes") << 0 << int(Qt::Key_Return) << Answer::Yes;
    // Dismissing the question must count as a no, since a caller gets only Yes or No back.
    QTest::newRow("Escape answers no") << 0 << int(Qt::Key_Escape) << Answer::No;
}

void TestUserPrompts::realQuestion()
{
    QFETCH(int, press);
    QFETCH(int, key);
    QFETCH(Answer, answer);

    QWidget owner;
    SeenBox seen;
    // Must come before AskYesNo, which does not return until the box is closed.
    AnswerNextBox(seen, QMessageBox::StandardButton(press), key);
    const Answer given = UserPrompts::AskYesNo(&owner, QStringLiteral("確認"),
                                               QStringLiteral("リストを消去しますか？"));
    // Checked first because the fields below mean nothing without a box: NoIcon, for one, is also
    // what an untouched SeenBox holds.
    QVERIFY(seen.seen);
    // Were this false, the driver would have closed the box, and given would not come from the
    // click or key under test.
    QVERIFY(seen.closedByAnswer);
    QCOMPARE(given, answer);
    QCOMPARE(seen.icon, QMessageBox::NoIcon);
    QCOMPARE(seen.buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(seen.title, QStringLiteral("確認"));
    QCOMPARE(seen.text, QStringLiteral("リストを消去しますか？"));
    QCOMPARE(seen.parent, &owner);
}

void TestUserPrompts::realMessages_data()
{
    // error chooses which of the two functions is called; the icon travels as an int and is
    // compared as one.
    QTest::addColumn<bool>("error");
    QTest::addColumn<int>("icon");
    QTest::newRow("error") << true << int(QMessageBox::Critical);
    QTest::newRow("information") << false << int(QMessageBox::Information);
}

void TestUserPrompts::realMessages()
{
    QFETCH(bool, error);
    QFETCH(int, icon);

    QWidget owner;
    SeenBox seen;
    AnswerNextBox(seen, QMessageBox::Ok);
    if (error)
        UserPrompts::ShowError(&owner, QStringLiteral("システムエラー"), QStringLiteral("13:Permission denied"));
    else
        UserPrompts::ShowInformation(&owner, QStringLiteral("Quillory"), QStringLiteral("作成しました"));
    QVERIFY(seen.seen);
    QVERIFY(seen.closedByAnswer);
    QCOMPARE(int(seen.icon), icon);
    // The explicit StandardButtons gives both sides of the comparison the same type; a single Ok
    // is a plain enum value.
    QCOMPARE(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(seen.title, error ? QStringLiteral("システムエラー") : QStringLiteral("Quillory"));
    QCOMPARE(seen.text, error ? QStringLiteral("13:Permission denied") : QStringLiteral("作成しました"));
    QCOMPARE(seen.parent, &owner);
}

void TestUserPrompts::realSaveChangesQuestion_data()
{
    // These buttons are found by their text, not by a standard button value. The key rows leave
    // click empty, which turns the text search off.
    QTest::addColumn<QString>("click");
    QTest::addColumn<int>("key");
    QTest::addColumn<SaveChoice>("choice");
    QTest::newRow("保存") << QStringLiteral("保存(&S)") << 0 << SaveChoice::Save;
    QTest::newRow("保存しない") << QStringLiteral("保存しない(&N)") << 0 << SaveChoice::Discard;
    QTest::newRow("キャンセル") << QStringLiteral("キャンセル") << 0 << SaveChoice::Cancel;
    QTest::newRow("Return takes the default, save") << QString() << int(Qt::Key_Return) << SaveChoice::Save;
    QTest::newRow("Escape cancels") << QString() << int(Qt::Key_Escape) << SaveChoice::Cancel;
}

void TestUserPrompts::realSaveChangesQuestion()
{
    QFETCH(QString, click);
    QFETCH(int, key);
    QFETCH(SaveChoice, choice);

    QWidget owner;
    SeenBox seen;
    // With NoButton nothing is preselected. If no button carries the text in click, nothing is
    // pressed, the box stays open and closedByAnswer ends up false.
    AnswerNextBox(seen, QMessageBox::NoButton, key, click);
    const SaveChoice given = UserPrompts::AskSaveChanges(&owner, QStringLiteral("Quillory"),
                                                         QStringLiteral("変更を保存しますか？"));
    QVERIFY(seen.seen);
    QVERIFY(seen.closedByAnswer);
    QCOMPARE(given, choice);
    QCOMPARE(seen.icon, QMessageBox::Question);
    QCOMPARE(seen.title, QStringLiteral("Quillory"));
    QCOMPARE(seen.text, QStringLiteral("変更を保存しますか？"));
    QCOMPARE(seen.parent, &owner);
    // Both lists are sorted so that the check covers which buttons there are, not the order in
    // which the box lists them.
    seen.buttonTexts.sort();
    QStringList expected{QStringLiteral("保存(&S)"), QStringLiteral("保存しない(&N)"), QStringLiteral("キャンセル")};
    expected.sort();
    QCOMPARE(seen.buttonTexts, expected);
}

void TestUserPrompts::scriptedRecordsAndAnswers()
{
    ScriptedDialogs dialogs;
    // Answers are used up in the order queued: Yes goes to q1 and No to q2. The error and the
    // information shown between them take none.
    dialogs.QueueAnswer(Answer::Yes);
    dialogs.QueueAnswer(Answer::No);

    QCOMPARE(UserPrompts::AskYesNo(nullptr, "t1", "q1"), Answer::Yes);
    UserPrompts::ShowError(nullptr, "t2", "e");
    QCOMPARE(UserPrompts::AskYesNo(nullptr, "t3", "q2"), Answer::No);
    UserPrompts::ShowInformation(nullptr, "t4", "i");
    // Prompts leaves the record as it is, while TakePrompts hands it over and empties it: 4 here,
    // 4 taken below, then none.
    QCOMPARE(dialogs.Prompts().size(), 4);

    const QList<Prompt> shown = dialogs.TakePrompts();
    QCOMPARE(shown.size(), 4);
    const Prompt::Kind kinds[] = {Prompt::Question, Prompt::Error, Prompt::Question, Prompt::Information};
    const char* titles[] = {"t1", "t2", "t3", "t4"};
    const char* texts[] = {"q1", "e", "q2", "i"};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(shown.at(i).kind, kinds[i]);
        QCOMPARE(shown.at(i).title, QString::fromLatin1(titles[i]));
        QCOMPARE(shown.at(i).text, QString::fromLatin1(texts[i]));
    }
    QVERIFY(dialogs.TakePrompts().isEmpty());
    QVERIFY(dialogs.Prompts().isEmpty());
}

void TestUserPrompts::scriptedQuestionWithoutAnswerIsNo()
{
    {
        ScriptedDialogs dialogs;
        QCOMPARE(UserPrompts::AskYesNo(nullptr, "t", "q"), Answer::No);
        // An answer left over is dropped with the stand-in.
        dialogs.QueueAnswer(Answer::Yes);
        QCOMPARE(dialogs.PendingAnswers(), 1);
    }
    // The first service must be gone by now, hence the inner block. Had its unused Yes survived,
    // this question would get Yes instead of No.
    ScriptedDialogs dialogs;
    QCOMPARE(UserPrompts::AskYesNo(nullptr, "t", "q"), Answer::No);
    // Only the question just asked is on record; the one put to the first service did not carry
    // over.
    QCOMPARE(dialogs.TakePrompts().size(), 1);
}

void TestUserPrompts::scriptedSaveChangesQuestion()
{
    ScriptedDialogs dialogs;
    dialogs.QueueSaveChoice(SaveChoice::Discard);
    QCOMPARE(UserPrompts::AskSaveChanges(nullptr, "t", "q"), SaveChoice::Discard);
    // Nothing queued: the question is cancelled, which changes nothing.
    QCOMPARE(UserPrompts::AskSaveChanges(nullptr, "t2", "q2"), SaveChoice::Cancel);
    const QList<Prompt> shown = dialogs.TakePrompts();
    // The question that found nothing queued is recorded just like the answered one.
    QCOMPARE(shown.size(), 2);
    for (const Prompt& prompt : shown)
        QCOMPARE(prompt.kind, Prompt::SaveQuestion);
    QCOMPARE(shown.at(1).title, QStringLiteral("t2"));
    QCOMPARE(shown.at(1).text, QStringLiteral("q2"));
}

void TestUserPrompts::scriptedFileAndColourAnswers()
{
    ScriptedDialogs dialogs;
    // Each call uses up one queued entry whole. SaveFile takes /a/x.htm and the rest of its list
    // is dropped, so OpenFiles gets the second list, recognisable by /b/y.htm, and the first
    // OpenFile gets the cancel.
    dialogs.QueueFiles({"/a/x.htm", "/a/y.htm"});
    dialogs.QueueFiles({"/a/x.htm", "/b/y.htm"});
    dialogs.QueueFileCancel();
    dialogs.QueueColor(Rgb{0x03, 0x02, 0x01});
    // A default colour is a real answer and must stay distinct from no answer: the second
    // ChooseColor returns Rgb{}, the third, with nothing queued, nullopt.
    dialogs.QueueColor(Rgb{});
    // Fetched while dialogs is in scope, so the calls below reach it and show up in its records.
    DialogService& service = DialogService::Current();
    QWidget owner;

    SaveFileQuestion save;
    save.fileName = QStringLiteral("start");
    save.askBeforeReplacing = true;
    // A question for one file takes the first of the files queued; one for many takes them all.
    QCOMPARE(service.SaveFile(&owner, save), std::optional<QString>(QStringLiteral("/a/x.htm")));
    OpenFilesQuestion many;
    many.fileName = QStringLiteral("start");
    QCOMPARE(service.OpenFiles(nullptr, many), std::optional<QStringList>({"/a/x.htm", "/b/y.htm"}));
    OpenFileQuestion one;
    one.fileName = QStringLiteral("start");
    QCOMPARE(service.OpenFile(nullptr, one), std::nullopt);
    // Nothing queued: a cancel.
    QCOMPARE(service.OpenFile(nullptr, one), std::nullopt);

    QCOMPARE(service.ChooseColor(&owner, ColorQuestion{Rgb{0xFF, 0xFF, 0xFF}}), std::optional<Rgb>(Rgb{0x03, 0x02, 0x01}));
    QCOMPARE(service.ChooseColor(nullptr, ColorQuestion{}), std::optional<Rgb>(Rgb{}));
    QCOMPARE(service.ChooseColor(nullptr, ColorQuestion{}), std::nullopt);

    const QList<ScriptedDialogs::FileCall>& files = dialogs.FileRequests();
    // Cancelled and unanswered calls count too: one save, one for many files and two for a single
    // file.
    QCOMPARE(files.size(), 4);
    const bool saves[] = {true, false, false, false};
    // Read together with saves: call 0 is the save, call 1 the question for many files, and calls
    // 2 and 3, false in both, ask for one file.
    const bool manys[] = {false, true, false, false};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(files.at(i).save, saves[i]);
        QCOMPARE(files.at(i).many, manys[i]);
        QCOMPARE(files.at(i).question.fileName, QStringLiteral("start"));
    }
    QCOMPARE(files.at(0).owner, &owner);
    QVERIFY(files.at(0).question.askBeforeReplacing);
    QVERIFY(!files.at(1).question.askBeforeReplacing);
    QCOMPARE(dialogs.ColorRequests().size(), 3);
    QCOMPARE(dialogs.ColorRequests().at(0).owner, &owner);
    // The outer parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    QCOMPARE(dialogs.ColorRequests().at(0).question.startColor, (Rgb{0xFF, 0xFF, 0xFF}));
    QCOMPARE(dialogs.PendingAnswers(), 0);
    // File and colour dialogs are no prompts.
    QVERIFY(dialogs.Prompts().isEmpty());
}

QTEST_MAIN(TestUserPrompts)
#include "tst_userprompts.moc"
