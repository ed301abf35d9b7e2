// The prompt service: the real message boxes it shows, and its scripted stand-in for tests.

#include "modal_support.h"

#include "platform/UserPrompts.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>

using UserPrompts::Answer;
using UserPrompts::ShownPrompt;

namespace {

struct SeenBox {
    bool seen = false;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QString title;
    QString text;
    QWidget* parent = nullptr;
};

// Records the next message box and presses one of its buttons.
void PressOnNextBox(SeenBox& seen, QMessageBox::StandardButton press)
{
    ModalSupport::OnNextModal([&seen, press](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box)
            return;
        seen.seen = true;
        seen.icon = box->icon();
        seen.buttons = box->standardButtons();
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.parent = box->parentWidget();
        if (QAbstractButton* button = box->button(press))
            button->click();
        else
            box->reject();
    });
}

}  // namespace

class TestUserPrompts : public QObject {
    Q_OBJECT

private slots:
    void cleanup();

    void realQuestion_data();
    void realQuestion();
    void realMessages_data();
    void realMessages();
    void scriptedRecordsAndAnswers();
    void scriptedQuestionWithoutAnswerIsNo();
};

void TestUserPrompts::cleanup()
{
    UserPrompts::SetScriptedForTesting(false);
    QVERIFY(ModalSupport::NoWindowLeft());
}

void TestUserPrompts::realQuestion_data()
{
    QTest::addColumn<int>("press");
    QTest::addColumn<int>("answer");
    QTest::newRow("yes") << int(QMessageBox::Yes) << int(Answer::Yes);
    QTest::newRow("no") << int(QMessageBox::No) << int(Answer::No);
}

void TestUserPrompts::realQuestion()
{
    QFETCH(int, press);
    QFETCH(int, answer);

    QWidget owner;
    SeenBox seen;
    PressOnNextBox(seen, QMessageBox::StandardButton(press));
    const Answer given = UserPrompts::AskYesNo(&owner, QStringLiteral("確認"),
                                               QStringLiteral("リストを消去しますか？"));
    QVERIFY(seen.seen);
    QCOMPARE(int(given), answer);
    QCOMPARE(seen.icon, QMessageBox::NoIcon);
    QCOMPARE(seen.buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(seen.title, QStringLiteral("確認"));
    QCOMPARE(seen.text, QStringLiteral("リストを消去しますか？"));
    QCOMPARE(seen.parent, &owner);
}

void TestUserPrompts::realMessages_data()
{
    QTest::addColumn<bool>("error");
    QTest::addColumn<int>("icon");
    QTest::newRow("error") << true << int(QMessageBox::Critical);
    QTest::newRow("information") << false << int(QMessageBox::Information);
}

void TestUserPrompts::realMessages()
{
    QFETCH(bool, error);
    QFETCH(int, icon);

    SeenBox seen;
    PressOnNextBox(seen, QMessageBox::Ok);
    if (error)
        UserPrompts::ShowError(nullptr, QStringLiteral("システムエラー"), QStringLiteral("13:Permission denied"));
    else
        UserPrompts::ShowInformation(nullptr, QStringLiteral("Quillory"), QStringLiteral("作成しました"));
    QVERIFY(seen.seen);
    QCOMPARE(int(seen.icon), icon);
    QCOMPARE(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(seen.title, error ? QStringLiteral("システムエラー") : QStringLiteral("Quillory"));
}

void TestUserPrompts::scriptedRecordsAndAnswers()
{
    UserPrompts::SetScriptedForTesting(true);
    UserPrompts::AnswerNextQuestionForTesting(Answer::Yes);
    UserPrompts::AnswerNextQuestionForTesting(Answer::No);

    QCOMPARE(UserPrompts::AskYesNo(nullptr, "t1", "q1"), Answer::Yes);
    UserPrompts::ShowError(nullptr, "t2", "e");
    QCOMPARE(UserPrompts::AskYesNo(nullptr, "t3", "q2"), Answer::No);
    UserPrompts::ShowInformation(nullptr, "t4", "i");

    const QList<ShownPrompt> shown = UserPrompts::TakeShownPromptsForTesting();
    QCOMPARE(shown.size(), 4);
    const ShownPrompt::Kind kinds[] = {ShownPrompt::Question, ShownPrompt::Error,
                                       ShownPrompt::Question, ShownPrompt::Information};
    const char* titles[] = {"t1", "t2", "t3", "t4"};
    const char* texts[] = {"q1", "e", "q2", "i"};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(shown.at(i).kind, kinds[i]);
        QCOMPARE(shown.at(i).title, QString::fromLatin1(titles[i]));
        QCOMPARE(shown.at(i).text, QString::fromLatin1(texts[i]));
    }
    QVERIFY(UserPrompts::TakeShownPromptsForTesting().isEmpty());
}

void TestUserPrompts::scriptedQuestionWithoutAnswerIsNo()
{
    UserPrompts::SetScriptedForTesting(true);
    QCOMPARE(UserPrompts::AskYesNo(nullptr, "t", "q"), Answer::No);
    // Switching the script off and on again drops answers left over from before.
    UserPrompts::AnswerNextQuestionForTesting(Answer::Yes);
    UserPrompts::SetScriptedForTesting(true);
    QCOMPARE(UserPrompts::AskYesNo(nullptr, "t", "q"), Answer::No);
    QCOMPARE(UserPrompts::TakeShownPromptsForTesting().size(), 1);
}

QTEST_MAIN(TestUserPrompts)
#include "tst_userprompts.moc"
