/*
 * Asks where the album is to be published and hands the answer back as text. The input line holds
 * the state: typing changes it, the folder button writes into it, and each change runs Check,
 * which parses the text, shows the parser's complaint and opens or closes OK. Callers go through
 * Ask, which gives the trimmed text after OK and nothing after a cancel.
 */
#include "ui/PublishDialog.h"

#include "app/PublishDestination.h"
#include "platform/DialogService.h"
#include "ui/widgets/KeyButton.h"
#include "ui/widgets/Labels.h"

#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

PublishDialog::PublishDialog(const QString& destination, QWidget* owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("PublishDialog"));
    setWindowTitle(tr("公開先"));

    auto* grid = new QGridLayout(this);
    auto* caption = NewCaption(Indexed("LBL", 0), tr("公開先(&T):"), this);
    m_line = new QLineEdit(destination, this);
    m_line->setObjectName(QStringLiteral("PublishTo"));
    m_line->setAccessibleName(tr("公開先"));
    m_line->setPlaceholderText(QStringLiteral("sftp://user@example.jp/home/user/public_html/album/"));
    // Wide enough for an address to be read whole while it is typed.
    m_line->setMinimumWidth(m_line->fontMetrics().averageCharWidth() * 56);
    // The &T in the caption is a shortcut that needs a buddy: Alt+T then moves the focus into the
    // line.
    caption->setBuddy(m_line);
    m_folder = new KeyButton(tr("フォルダー..."), QStringLiteral("PublishFolder"), this);
    m_folder->setAccessibleName(tr("公開先のフォルダーを選ぶ"));

    auto* help = NewCaption(Indexed("LBL", 1),
                            tr("SSH のサーバーなら SFTP のアドレス (sftp://ユーザー名@ホスト名/フォルダー/、"
                                           "ログインしたフォルダーからなら sftp://ホスト名/~/フォルダー/) を、"
                                           "このコンピューターのフォルダー (web のフォルダーや同期するフォルダー) なら"
                                           "その場所を指定します。\nパスワードはここには書きません。必要なときに尋ね、"
                                           "どこにも保存しません。"),
                            this);
    help->setWordWrap(true);
    m_problem = new QLabel(this);
    m_problem->setObjectName(QStringLiteral("PublishProblem"));
    m_problem->setWordWrap(true);
    m_problem->setAccessibleName(tr("公開先の問題"));
    QPalette warning = m_problem->palette();
    warning.setColor(QPalette::WindowText, QColor(0xB0, 0x00, 0x20));
    m_problem->setPalette(warning);

    m_ok = new KeyButton(QStringLiteral("OK"), Indexed("BTN", 0), this);
    m_cancel = new KeyButton(tr("キャンセル"), Indexed("BTN", 1), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);

    grid->addWidget(caption, 0, 0);
    grid->addWidget(m_line, 0, 1);
    grid->addWidget(m_folder, 0, 2);
    grid->addWidget(help, 1, 0, 1, 3);
    grid->addWidget(m_problem, 2, 0, 1, 3);
    grid->addLayout(buttons, 3, 0, 1, 3);
    grid->setColumnStretch(1, 1);

    connect(m_line, &QLineEdit::textChanged, this, &PublishDialog::Check);
    connect(m_folder, &QPushButton::clicked, this, &PublishDialog::ChooseFolder);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The starting text went into the line before textChanged was connected, so no signal has
    // checked it. Without this call OK would not reflect that text until the first edit.
    Check();
}

QString PublishDialog::Destination() const
{
    // Check and Ask both read the line through here, so the text that was parsed is also the text
    // that is returned.
    return m_line->text().trimmed();
}

void PublishDialog::Check()
{
    const QString text = Destination();
    const Publish::ParsedDestination parsed = Publish::ParseDestination(text);
    // An empty line is no mistake yet: it says nothing until something is typed.
    m_problem->setText(parsed.Ok || text.isEmpty() ? QString() : parsed.Problem);
    m_ok->setEnabled(parsed.Ok);
}

void PublishDialog::ChooseFolder()
{
    const Publish::ParsedDestination parsed = Publish::ParseDestination(Destination());
    FolderQuestion question;
    question.caption = tr("公開先のフォルダー");
    // A folder already in the line is where the chooser starts; an SFTP address or a line that
    // does not parse leaves the question's folder as it was made.
    if (parsed.Ok && parsed.Value.Type == Publish::Destination::Kind::Folder)
        question.folder = parsed.Value.Folder;
    // Setting the text fires textChanged, so a chosen folder goes through Check like a typed one.
    // A cancel leaves the line alone.
    if (const std::optional<QString> folder = DialogService::Current().ChooseFolder(this, question))
        m_line->setText(QDir::toNativeSeparators(*folder));
}

std::optional<QString> PublishDialog::Ask(QWidget* owner, const QString& destination)
{
    PublishDialog dialog(destination, owner);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Destination();
}
