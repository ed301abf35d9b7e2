/*
 * Carries out the file operations of a publish on a server over SSH and SFTP, through libssh calls
 * that wait for their answers. Opening connects, checks the host key, logs in, starts SFTP and
 * then sees that the destination is a folder; the file operations work on the SFTP session this
 * leaves, so they need an opening that succeeded. Paths are relative to the destination's folder
 * and become server paths in one place. Failures are told as a sentence in one shared string,
 * which a later failure overwrites and a success does not clear.
 */
#include "app/SftpTransport.h"

#include <libssh/libssh.h>
#include <libssh/sftp.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>

#include <functional>
#include <mutex>

namespace Publish {

namespace {

// Pieces of a file per request. OpenSSH's server takes messages of up to 256 KiB (and says
// 255 KiB of data in its limits); the protocol promises 32 KiB everywhere else. Each piece waits
// for its answer, so larger pieces go faster.
constexpr size_t OpenSshPiece = 255 * 1024;
constexpr size_t SafePiece = 32 * 1024;
constexpr size_t ReadPiece = 64 * 1024;
// How much of a local file is read at a time, before it is cut into pieces for the requests. With
// pieces of 255 KiB, a full megabyte (1,048,576 bytes) goes as four of 261,120 bytes and one of
// 4,096.
constexpr qint64 LocalPiece = 1 << 20;
// Counts the passphrase tries for one key file, and separately the password tries.
constexpr int Attempts = 3;

// Tried in this order in the key folder. A key under another name can be used only through the
// agent.
const char* const KeyNames[] = {"id_ed25519", "id_ecdsa", "id_rsa"};

void InitializeOnce()
{
    // The flag holds for the whole process, so connections opened on several threads still
    // initialize the library once.
    static std::once_flag once;
    std::call_once(once, [] { ssh_init(); });
}

// Overwrites a secret's bytes before they are let go.
void Wipe(QByteArray& secret)
{
    // clear() alone would give the memory back with its bytes still in it. The array must be the
    // only holder of them: on a shared one, fill() would detach and overwrite a copy.
    secret.fill('\0');
    secret.clear();
}

}  // namespace

// Puts paths together without looking at the disk. When SSH_AUTH_SOCK is not set, AgentSocket is
// empty, and Login then skips the agent.
SshSettings SshSettings::ForThisUser()
{
    SshSettings settings;
    settings.KeyFolder = QDir::home().filePath(QStringLiteral(".ssh"));
    settings.KnownHosts = QDir(settings.KeyFolder).filePath(QStringLiteral("known_hosts"));
    settings.GlobalKnownHosts = QStringLiteral("/etc/ssh/ssh_known_hosts");
    settings.AgentSocket = qEnvironmentVariable("SSH_AUTH_SOCK");
    return settings;
}

// The state of one connection. Session and Sftp are null while it is closed; Piece and
// OneStepReplace start at the values that suit every server, until Connect knows which one it has.
struct SftpTransport::Impl {
    Destination To;
    SshSettings Settings;
    ssh_session Session = nullptr;
    sftp_session Sftp = nullptr;
    size_t Piece = SafePiece;
    bool OneStepReplace = false;
    QString Failure;

    ~Impl() { Close(); }

    void Close()
    {
        // SFTP runs on a channel of the SSH session, so it is freed first. Both pointers go back
        // to null, so calling this again, as the destructor does after an explicit Close, does
        // nothing.
        if (Sftp) {
            sftp_free(Sftp);
            Sftp = nullptr;
        }
        if (Session) {
            if (ssh_is_connected(Session))
                ssh_disconnect(Session);
            ssh_free(Session);
            Session = nullptr;
        }
    }

    // Written as known_hosts writes it: example.org on port 22, but [example.org]:2222 on port
    // 2222.
    QString HostName() const { return To.Port == 22 ? To.Host : QStringLiteral("[%1]:%2").arg(To.Host).arg(To.Port); }

    // The path on the server of a path from the destination's folder.
    QByteArray Full(const QString& path) const
    {
        // No separator is added between the two, so RemoteFolder must end in a slash unless it is
        // empty. When both parts are empty the result is ".", the folder the login lands in.
        const QString full = To.RemoteFolder + path;
        return full.isEmpty() ? QByteArrayLiteral(".") : full.toUtf8();
    }
    static QString Shown(const QString& path) { return path.isEmpty() ? QCoreApplication::translate("SftpTransport", "(公開先のフォルダー)") : path; }

    // Returns false so that a caller can record the sentence and fail in a single return.
    bool Fail(const QString& sentence)
    {
        Failure = sentence;
        return false;
    }

    bool Connected() const { return Session && ssh_is_connected(Session); }

    QString LostSentence() const
    {
        return QCoreApplication::translate("SftpTransport", "サーバー %1 との接続が切れました。%2").arg(HostName(), QString::fromUtf8(ssh_get_error(Session)));
    }

    // The file read from the server piece by piece, each given to take; false when the file
    // cannot be read (the failure said) or take said false (having said why).
    bool ReadPieces(const QString& file, const std::function<bool(QByteArrayView)>& take)
    {
        sftp_file in = sftp_open(Sftp, Full(file).constData(), O_RDONLY, 0);
        if (!in)
            return FailRequest(QCoreApplication::translate("SftpTransport", "公開先のファイルを読めません"), file);
        QByteArray buffer(qsizetype(ReadPiece), Qt::Uninitialized);
        bool ok = true;
        for (;;) {
            // A read may bring less than was asked for without being the last one; only 0 means
            // the end of the file. So got, not the size of the buffer, says how much is passed on.
            const ssize_t got = sftp_read(in, buffer.data(), ReadPiece);
            if (got < 0) {
                ok = FailRequest(QCoreApplication::translate("SftpTransport", "公開先のファイルを読めません"), file);
                break;
            }
            // The assignment inside the condition keeps the answer of take: when take stops the
            // loop, ok is false, while the end of the file leaves it true. Both ways lead past the
            // close below.
            if (got == 0 || !(ok = take(QByteArrayView(buffer.constData(), qsizetype(got)))))
                break;
        }
        sftp_close(in);
        return ok;
    }

    // A failed SFTP request: what was being done, to which path, and the server's reason.
    bool FailRequest(const QString& what, const QString& path)
    {
        // A lost connection is looked for first, because the server's codes then say nothing about
        // the cause. Otherwise the code of the session's last request picks the sentence, and a
        // code without one falls back to libssh's own text.
        if (!Connected())
            return Fail(QStringLiteral("%1: %2\n%3").arg(what, Shown(path), LostSentence()));
        QString reason;
        switch (sftp_get_error(Sftp)) {
        case SSH_FX_PERMISSION_DENIED:
        case SSH_FX_WRITE_PROTECT:
            reason = QCoreApplication::translate("SftpTransport", "サーバーが許可しませんでした (権限がありません)。");
            break;
        case SSH_FX_NO_SUCH_FILE:
        case SSH_FX_NO_SUCH_PATH:
            reason = QCoreApplication::translate("SftpTransport", "サーバーにありません。");
            break;
        case SSH_FX_FILE_ALREADY_EXISTS:
            reason = QCoreApplication::translate("SftpTransport", "サーバーにすでにあります。");
            break;
        case SSH_FX_NO_CONNECTION:
        case SSH_FX_CONNECTION_LOST:
            reason = LostSentence();
            break;
        default:
            reason = QString::fromUtf8(ssh_get_error(Session));
            break;
        }
        return Fail(QStringLiteral("%1: %2\n%3").arg(what, Shown(path), reason));
    }

    // After a write that failed: a full disk is said as such, since the server says only
    // "failure".
    bool DiskFull(const QString& path)
    {
        // Where the server lacks this extension, or the question itself fails, the answer is false
        // and the caller gives its general message.
        if (!Connected() || !sftp_extension_supported(Sftp, "statvfs@openssh.com", "2"))
            return false;
        // The file may not exist, so its folder is asked about: img/a.jpg gives img/, and
        // index.html gives an empty path, the destination's folder.
        const QString folder = path.contains(u'/') ? path.left(path.lastIndexOf(u'/') + 1) : QString();
        sftp_statvfs_t space = sftp_statvfs(Sftp, Full(folder).constData());
        if (!space)
            return false;
        // Full means less room than one piece, or no file entries left on a file system that
        // counts them (f_files above 0). With blocks of 4,096 bytes, 63 of them available and a
        // Piece of 261,120 bytes, 258,048 bytes are left, so the disk counts as full.
        const bool full = space->f_bavail * space->f_frsize < Piece || (space->f_files > 0 && space->f_favail == 0);
        sftp_statvfs_free(space);
        return full;
    }

    bool Connect(Questions* questions);
    bool CheckHostKey(Questions* questions);
    bool Login(Questions* questions);
};

// The order matters: options before ssh_connect, the host key checked before Login gives any
// password away, SFTP only once logged in. A failure returns with the session still there, and
// Open then closes it.
bool SftpTransport::Impl::Connect(Questions* questions)
{
    InitializeOnce();
    Close();
    Session = ssh_new();
    if (!Session)
        return Fail(QCoreApplication::translate("SftpTransport", "SSH の接続を用意できません。"));
    const QByteArray host = To.Host.toUtf8();
    const QByteArray user = To.User.toUtf8();
    // Local paths are encoded as the file system wants them, unlike the host and user names, which
    // go as UTF-8.
    const QByteArray keyFolder = QFile::encodeName(Settings.KeyFolder);
    const QByteArray knownHosts = QFile::encodeName(Settings.KnownHosts);
    const QByteArray globalKnownHosts = QFile::encodeName(Settings.GlobalKnownHosts);
    const QByteArray agent = QFile::encodeName(Settings.AgentSocket);
    // ssh_options_set takes an untyped pointer and reads a fixed type through it: unsigned int for
    // the port, long for the timeout, int for the delay, bool for the configuration. Another type
    // here would compile and be misread.
    const unsigned int port = unsigned(To.Port);
    const long timeout = Settings.TimeoutSeconds;
    const int noDelay = 1;
    // No configuration file is read: what this program connects to is what the address says.
    const bool processConfig = false;
    ssh_options_set(Session, SSH_OPTIONS_HOST, host.constData());
    ssh_options_set(Session, SSH_OPTIONS_PORT, &port);
    // Left unset, the option makes libssh log in under the name of the local user.
    if (!user.isEmpty())
        ssh_options_set(Session, SSH_OPTIONS_USER, user.constData());
    ssh_options_set(Session, SSH_OPTIONS_PROCESS_CONFIG, &processConfig);
    ssh_options_set(Session, SSH_OPTIONS_SSH_DIR, keyFolder.constData());
    ssh_options_set(Session, SSH_OPTIONS_KNOWNHOSTS, knownHosts.constData());
    ssh_options_set(Session, SSH_OPTIONS_GLOBAL_KNOWNHOSTS, globalKnownHosts.constData());
    if (!agent.isEmpty())
        ssh_options_set(Session, SSH_OPTIONS_IDENTITY_AGENT, agent.constData());
    ssh_options_set(Session, SSH_OPTIONS_TIMEOUT, &timeout);
    // Every request waits for its answer: without this the small last piece of each file
    // would wait for the system's delayed acknowledgement.
    ssh_options_set(Session, SSH_OPTIONS_NODELAY, &noDelay);
    // AES-GCM first: libssh has it from OpenSSL, on the processor's AES instructions, where its
    // ChaCha20 runs at half the speed (what a server offers still decides).
    static const char Ciphers[] = "aes128-gcm@openssh.com,aes256-gcm@openssh.com,chacha20-poly1305@openssh.com,"
                                  "aes128-ctr,aes192-ctr,aes256-ctr";
    // Each direction is negotiated on its own, so both get the list.
    ssh_options_set(Session, SSH_OPTIONS_CIPHERS_C_S, Ciphers);
    ssh_options_set(Session, SSH_OPTIONS_CIPHERS_S_C, Ciphers);

    if (ssh_connect(Session) != SSH_OK) {
        const QString reason = QString::fromUtf8(ssh_get_error(Session));
        // ssh_connect returns the same code for all of these, so the kind of failure is told from
        // words in libssh's text. Text with none of them gets the general sentence, and the text
        // itself is shown in each case.
        if (reason.contains(QLatin1String("resolve"), Qt::CaseInsensitive))
            return Fail(QCoreApplication::translate("SftpTransport", "ホスト「%1」が見つかりません。アドレスのホスト名を確かめてください。\n%2").arg(To.Host, reason));
        if (reason.contains(QLatin1String("refused"), Qt::CaseInsensitive))
            return Fail(QCoreApplication::translate("SftpTransport", "ホスト %1 に接続できません: ポート %2 で SSH を受け付けていません。\n%3")
                            .arg(To.Host)
                            .arg(To.Port)
                            .arg(reason));
        if (reason.contains(QLatin1String("timeout"), Qt::CaseInsensitive) || reason.contains(QLatin1String("timed out")))
            return Fail(QCoreApplication::translate("SftpTransport", "ホスト %1 から応答がありません。\n%2").arg(HostName(), reason));
        return Fail(QCoreApplication::translate("SftpTransport", "ホスト %1 に接続できません。\n%2").arg(HostName(), reason));
    }
    if (!CheckHostKey(questions) || !Login(questions))
        return false;

    // Stored in the member at once, so that Close also frees a session whose sftp_init failed.
    Sftp = sftp_new(Session);
    if (!Sftp || sftp_init(Sftp) != SSH_OK)
        return Fail(QCoreApplication::translate("SftpTransport", "%1 で SFTP を始められません。サーバーが SFTP を受け付けていないかもしれません。\n%2")
                        .arg(HostName(), QString::fromUtf8(ssh_get_error(Session))));
    // The version is 0 for a server that does not name itself as OpenSSH, which then gets the 32
    // KiB pieces.
    Piece = ssh_get_openssh_version(Session) > 0 ? OpenSshPiece : SafePiece;
#if LIBSSH_VERSION_INT >= SSH_VERSION_INT(0, 11, 0)
    // From 0.11, libssh renames through posix-rename where the server offers it.
    OneStepReplace = sftp_extension_supported(Sftp, "posix-rename@openssh.com", "1") == 1;
#else
    // Replace then tries a plain rename first and moves the old file aside if that is refused.
    OneStepReplace = false;
#endif
    return true;
}

// Type and fingerprint are worked out before the verdict because both the refusal and the question
// show them. A key that matches the record passes silently, one that contradicts it ends the
// connection, and one not yet recorded needs the user's yes and is then written down.
bool SftpTransport::Impl::CheckHostKey(Questions* questions)
{
    ssh_key key = nullptr;
    if (ssh_get_server_publickey(Session, &key) != SSH_OK)
        return Fail(QCoreApplication::translate("SftpTransport", "ホスト %1 の鍵を受け取れません。\n%2").arg(HostName(), QString::fromUtf8(ssh_get_error(Session))));
    unsigned char* hash = nullptr;
    size_t length = 0;
    QString fingerprint;
    if (ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &length) == SSH_OK) {
        // libssh allocates both the hash and the text, and each has its own function to free it.
        char* text = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, length);
        fingerprint = QString::fromLatin1(text);
        ssh_string_free_char(text);
        ssh_clean_pubkey_hash(&hash);
    }
    const QString type = QString::fromLatin1(ssh_key_type_to_char(ssh_key_type(key)));
    ssh_key_free(key);

    const QString shownKnownHosts = QDir::toNativeSeparators(Settings.KnownHosts);
    switch (ssh_session_is_known_server(Session)) {
    case SSH_KNOWN_HOSTS_OK:
        return true;
    case SSH_KNOWN_HOSTS_CHANGED:
    // Here the host is on record, but with a key of another type. It is refused like a changed
    // key, not asked about as if the host were new.
    case SSH_KNOWN_HOSTS_OTHER:
        return Fail(QCoreApplication::translate("SftpTransport", "ホスト %1 の鍵が、以前に記録された鍵と違います。別のサーバーがなりすましている恐れがあるため、"
                                   "接続をやめました。何も送っていません。\n受け取った鍵: %2 %3\n"
                                   "サーバーの鍵が正しく変わったのを確かめたなら、%4 からこのホストの古い行を削除してください。")
                        .arg(HostName(), type, fingerprint, shownKnownHosts));
    // The first means there is no known hosts file yet, the second that the file does not list
    // this host. Both go on to the question below.
    case SSH_KNOWN_HOSTS_NOT_FOUND:
    case SSH_KNOWN_HOSTS_UNKNOWN:
        break;
    case SSH_KNOWN_HOSTS_ERROR:
    default:
        return Fail(QCoreApplication::translate("SftpTransport", "ホスト %1 の鍵を known_hosts (%2) と照らし合わせられません。\n%3")
                        .arg(HostName(), shownKnownHosts, QString::fromUtf8(ssh_get_error(Session))));
    }
    // Without questions nobody can agree, so a new host key is refused.
    if (!questions || !questions->TrustNewHostKey(HostName(), type, fingerprint)) {
        return Fail(QCoreApplication::translate("SftpTransport", "ホスト %1 の鍵 (%2 %3) はまだ知らない鍵で、信頼されなかったため接続をやめました。何も送っていません。")
                        .arg(HostName(), type, fingerprint));
    }
    // The folder of the known hosts is the user's own, as SSH makes it.
    const QString folder = QFileInfo(Settings.KnownHosts).absolutePath();
    // Only a folder made here gets these permissions (0700); one that exists keeps its own.
    if (!QFileInfo::exists(folder) && QDir().mkpath(folder))
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (ssh_session_update_known_hosts(Session) != SSH_OK)
        return Fail(QCoreApplication::translate("SftpTransport", "ホスト %1 の鍵を %2 に記録できません。\n%3")
                        .arg(HostName(), shownKnownHosts, QString::fromUtf8(ssh_get_error(Session))));
    return true;
}

// Goes from what needs nobody to what does: no authentication, the agent, the key files, then the
// password, each tried only if the server lists its method. A refusal leads on to the next one.
// The variable why keeps a reason for the final sentence; still empty at the end, it becomes the
// one about no key being accepted.
bool SftpTransport::Impl::Login(Questions* questions)
{
    const QString account = To.Account();
    // Rarely succeeds, but must come first: the list of methods asked for below is what the server
    // answers to this request.
    int result = ssh_userauth_none(Session, nullptr);
    if (result == SSH_AUTH_SUCCESS)
        return true;
    if (result == SSH_AUTH_ERROR)
        return Fail(QCoreApplication::translate("SftpTransport", "%1 にログインできません。\n%2").arg(account, QString::fromUtf8(ssh_get_error(Session))));
    const int methods = ssh_userauth_list(Session, nullptr);
    QString why;

    if ((methods & SSH_AUTH_METHOD_PUBLICKEY) && !Settings.AgentSocket.isEmpty()) {
        result = ssh_userauth_agent(Session, nullptr);
        if (result == SSH_AUTH_SUCCESS)
            return true;
        // Servers may hang up after too many refused tries, so the connection is checked after
        // each refusal. Without that, the methods that follow would fail with misleading reasons.
        if (!Connected())
            return Fail(LostSentence());
    }
    if (methods & SSH_AUTH_METHOD_PUBLICKEY) {
        for (const char* name : KeyNames) {
            const QString path = QDir(Settings.KeyFolder).filePath(QString::fromLatin1(name));
            if (!QFileInfo(path).isFile())
                continue;
            const QByteArray file = QFile::encodeName(path);
            ssh_key publicKey = nullptr;
            // The .pub file lets the server be asked about the key before the private one is
            // unlocked. Without that file no passphrase is asked for either, and the key is used
            // only if it opens without one.
            const bool havePublic = ssh_pki_import_pubkey_file((file + ".pub").constData(), &publicKey) == SSH_OK;
            if (havePublic) {
                result = ssh_userauth_try_publickey(Session, nullptr, publicKey);
                ssh_key_free(publicKey);
                if (result != SSH_AUTH_SUCCESS) {
                    if (!Connected())
                        return Fail(LostSentence());
                    continue;  // the server does not take this key: no passphrase is asked for it
                }
            }
            ssh_key privateKey = nullptr;
            // Tried without a passphrase first: a key that has none opens here, and the loop below
            // is not entered.
            int imported = ssh_pki_import_privkey_file(file.constData(), nullptr, nullptr, nullptr, &privateKey);
            // A key the server takes that cannot be read without a passphrase: asked for.
            for (int attempt = 0; imported != SSH_OK && havePublic && attempt < Attempts; ++attempt) {
                // The second argument tells the question that the answer before was wrong. No
                // answer ends the tries for this key only.
                const std::optional<QString> passphrase = questions ? questions->Passphrase(path, attempt > 0) : std::nullopt;
                if (!passphrase) {
                    why = QCoreApplication::translate("SftpTransport", "鍵 %1 のパスフレーズが入力されませんでした。").arg(QDir::toNativeSeparators(path));
                    break;
                }
                QByteArray secret = passphrase->toUtf8();
                imported = ssh_pki_import_privkey_file(file.constData(), secret.constData(), nullptr, nullptr, &privateKey);
                Wipe(secret);
                if (imported != SSH_OK)
                    why = QCoreApplication::translate("SftpTransport", "鍵 %1 のパスフレーズが違います。").arg(QDir::toNativeSeparators(path));
            }
            // A key that did not open does not end the login: the other key files and the password
            // still follow.
            if (imported != SSH_OK)
                continue;
            result = ssh_userauth_publickey(Session, nullptr, privateKey);
            ssh_key_free(privateKey);
            if (result == SSH_AUTH_SUCCESS)
                return true;
            if (!Connected())
                return Fail(LostSentence());
        }
    }
    // One loop serves both methods, and a server that offers both is given the plain password
    // method. Each try asks the user anew.
    if (methods & (SSH_AUTH_METHOD_PASSWORD | SSH_AUTH_METHOD_INTERACTIVE)) {
        for (int attempt = 0; attempt < Attempts; ++attempt) {
            const std::optional<QString> password = questions ? questions->Password(account, attempt > 0) : std::nullopt;
            if (!password) {
                // A reason already kept, such as a wrong passphrase, says more than the missing
                // password, so it stays.
                if (why.isEmpty())
                    why = questions ? QCoreApplication::translate("SftpTransport", "パスワードが入力されませんでした。")
                                    : QCoreApplication::translate("SftpTransport", "鍵で入れず、パスワードを尋ねることもできません。");
                break;
            }
            QByteArray secret = password->toUtf8();
            if (methods & SSH_AUTH_METHOD_PASSWORD) {
                result = ssh_userauth_password(Session, nullptr, secret.constData());
            } else {
                // Keyboard-interactive: the password answers every prompt that is not echoed.
                result = ssh_userauth_kbdint(Session, nullptr, nullptr);
                // A server may put its prompts in several rounds, each announced by SSH_AUTH_INFO.
                // The limit of eight keeps one that goes on asking from holding the loop; the try
                // then counts as a wrong password. A round without prompts is simply answered by
                // the call below.
                for (int round = 0; result == SSH_AUTH_INFO && round < 8; ++round) {
                    const int prompts = ssh_userauth_kbdint_getnprompts(Session);
                    for (int i = 0; i < prompts; ++i) {
                        char echo = 0;
                        ssh_userauth_kbdint_getprompt(Session, unsigned(i), &echo);
                        ssh_userauth_kbdint_setanswer(Session, unsigned(i), echo ? "" : secret.constData());
                    }
                    result = ssh_userauth_kbdint(Session, nullptr, nullptr);
                }
            }
            Wipe(secret);
            if (result == SSH_AUTH_SUCCESS)
                return true;
            if (!Connected())
                return Fail(LostSentence());
            why = QCoreApplication::translate("SftpTransport", "パスワードが違います。");
        }
    }
    if (why.isEmpty())
        why = QCoreApplication::translate("SftpTransport", "サーバーが受け入れる鍵がありません (エージェントと %1)。").arg(QDir::toNativeSeparators(Settings.KeyFolder));
    return Fail(QCoreApplication::translate("SftpTransport", "%1 にログインできませんでした。%2 何も送っていません。").arg(account, why));
}

SftpTransport::SftpTransport(const Destination& destination, const SshSettings& settings)
    : m_impl(std::make_unique<Impl>())
{
    m_impl->To = destination;
    m_impl->Settings = settings;
}

// Defined here, where Impl is a complete type, as the unique_ptr needs. Destroying Impl closes a
// connection still open.
SftpTransport::~SftpTransport() = default;

bool SftpTransport::Open(Questions* questions)
{
    Impl& d = *m_impl;
    // The sentence in Failure is a copy of its own, so it can still be read after the session is
    // freed.
    if (!d.Connect(questions)) {
        d.Close();
        return false;
    }
    // sftp_stat follows links, so a destination that is a link to a folder is accepted. When this
    // check fails, the connection stays open until Close or the destructor.
    sftp_attributes root = sftp_stat(d.Sftp, d.Full(QString()).constData());
    if (!root) {
        if (sftp_get_error(d.Sftp) == SSH_FX_NO_SUCH_FILE)
            return d.Fail(QCoreApplication::translate("SftpTransport", "公開先のフォルダー %1 が %2 にありません。先にフォルダーを作っておいてください。")
                              .arg(d.To.RemoteFolder.isEmpty() ? QCoreApplication::translate("SftpTransport", "(ログインしたフォルダー)") : d.To.RemoteFolder,
                                   d.HostName()));
        return d.FailRequest(QCoreApplication::translate("SftpTransport", "公開先のフォルダーを調べられません"), QString());
    }
    // Read before the attributes are freed in the next step.
    const bool folder = root->type == SSH_FILEXFER_TYPE_DIRECTORY;
    sftp_attributes_free(root);
    if (!folder)
        return d.Fail(QCoreApplication::translate("SftpTransport", "公開先の %1 はフォルダーではありません。").arg(d.To.RemoteFolder));
    return true;
}

void SftpTransport::Close()
{
    m_impl->Close();
}

// Has a meaning only after Open, since it depends on what the server offers.
bool SftpTransport::ReplacesInOneStep() const
{
    return m_impl->OneStepReplace;
}

QString SftpTransport::Failure() const
{
    return m_impl->Failure;
}

QString SftpTransport::Where() const
{
    return m_impl->To.Text();
}

bool SftpTransport::List(const QString& folder, std::vector<Entry>& entries, bool* missing)
{
    Impl& d = *m_impl;
    entries.clear();
    if (missing)
        *missing = false;
    sftp_dir dir = sftp_opendir(d.Sftp, d.Full(folder).constData());
    if (!dir) {
        // A folder that is not there is a success without entries; missing, if given, is what
        // tells it from an empty folder. The connection is checked as well, so that a lost one
        // does not pass for a missing folder.
        if (d.Connected() && sftp_get_error(d.Sftp) == SSH_FX_NO_SUCH_FILE) {
            if (missing)
                *missing = true;
            return true;
        }
        return d.FailRequest(QCoreApplication::translate("SftpTransport", "公開先のフォルダーを読めません"), folder);
    }
    while (sftp_attributes attributes = sftp_readdir(d.Sftp, dir)) {
        Entry entry;
        entry.Name = QString::fromUtf8(attributes->name);
        switch (attributes->type) {
        case SSH_FILEXFER_TYPE_REGULAR:
            entry.Type = Kind::File;
            break;
        case SSH_FILEXFER_TYPE_DIRECTORY:
            entry.Type = Kind::Folder;
            break;
        case SSH_FILEXFER_TYPE_SYMLINK:
            entry.Type = Kind::Link;
            break;
        default:
            entry.Type = Kind::Other;
            break;
        }
        entry.Size = qint64(attributes->size);
        sftp_attributes_free(attributes);
        if (entry.Name != u"." && entry.Name != u"..")
            entries.push_back(entry);
    }
    // sftp_readdir returns null both at the end and on an error, and only this tells them apart.
    // Without it a listing cut short would pass for a whole one, and files that are there would
    // seem absent. It has to be asked before the close frees dir.
    const bool complete = sftp_dir_eof(dir);
    sftp_closedir(dir);
    if (!complete)
        return d.FailRequest(QCoreApplication::translate("SftpTransport", "公開先のフォルダーを読めません"), folder);
    return true;
}

bool SftpTransport::Read(const QString& file, qint64 maxBytes, QByteArray& content)
{
    Impl& d = *m_impl;
    content.clear();
    // The limit is checked after a piece is added, so content may pass it by up to one piece
    // before the reading stops; exactly maxBytes is still accepted. With a limit of 100,000, a
    // large file read in full pieces stops at 131,072 bytes. After a failure content holds what
    // came so far.
    return d.ReadPieces(file, [&](QByteArrayView piece) {
        content.append(piece);
        if (content.size() <= maxBytes)
            return true;
        return d.Fail(QCoreApplication::translate("SftpTransport", "公開先のファイル %1 が大きすぎます。").arg(file));
    });
}

// The file is fetched and hashed here, so this costs a whole transfer but only one piece of
// memory. The result is the 32 raw bytes, not hexadecimal text, and sha256 is set only on success.
bool SftpTransport::Digest(const QString& file, QByteArray& sha256)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!m_impl->ReadPieces(file, [&hash](QByteArrayView piece) {
            hash.addData(piece);
            return true;
        }))
        return false;
    sha256 = hash.result();
    return true;
}

bool SftpTransport::MakeFolder(const QString& folder)
{
    Impl& d = *m_impl;
    // Makes one level only: the parent must exist, and a folder already there is a failure. The
    // mode lets a web server enter and read it, though the server's umask may narrow it.
    if (sftp_mkdir(d.Sftp, d.Full(folder).constData(), 0755) != 0)
        return d.FailRequest(QCoreApplication::translate("SftpTransport", "公開先にフォルダーを作れません"), folder);
    return true;
}

// Sends the local file source or, when source is empty, the bytes of content. After each piece,
// sent (if given) gets the running total, not the size of the piece.
bool SftpTransport::Write(const QString& file, const QString& source, const QByteArray& content,
                          const std::function<void(qint64 sent)>& sent)
{
    Impl& d = *m_impl;
    QFile in(source);
    // Opened before anything is created on the server, so an unreadable local file leaves no trace
    // there.
    if (!source.isEmpty() && !in.open(QIODevice::ReadOnly))
        return d.Fail(QCoreApplication::translate("SftpTransport", "ファイルを読めません。\n%1\n%2").arg(QDir::toNativeSeparators(source), in.errorString()));
    const QByteArray path = d.Full(file);
    // A new file only, readable by the web server as the pages' files must be.
    sftp_file out = sftp_open(d.Sftp, path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (!out)
        return d.FailRequest(QCoreApplication::translate("SftpTransport", "公開先にファイルを作れません"), file);
    // Ends a write that went wrong and returns false. With request true the reason is worked out
    // here, before the close and the removal make requests of their own; with false the caller has
    // already told it. O_EXCL ensured that this call created the file, so the removal cannot take
    // one that stood there before.
    const auto failed = [&](bool request) {
        if (request) {
            if (d.DiskFull(file))
                d.Fail(QCoreApplication::translate("SftpTransport", "公開先のディスクがいっぱいです (%1)。%2 を書き込めませんでした。").arg(d.HostName(), file));
            else
                d.FailRequest(QCoreApplication::translate("SftpTransport", "公開先にファイルを書き込めません"), file);
        }
        sftp_close(out);
        if (d.Connected())
            sftp_unlink(d.Sftp, path.constData());
        return false;
    };
    qint64 total = 0;
    QByteArray buffer;
    qsizetype offset = 0;
    for (;;) {
        // The next piece: from the content, or read from the local file a megabyte at a time.
        QByteArrayView piece;
        if (source.isEmpty()) {
            // Once nothing is left the piece is empty, which ends the loop. With a Piece of
            // 261,120, content of 600,000 bytes goes as 261,120, 261,120 and 77,760. Empty content
            // sends nothing and leaves an empty file.
            piece = QByteArrayView(content).sliced(offset, qsizetype(std::min<size_t>(d.Piece, size_t(content.size() - offset))));
            offset += piece.size();
        } else {
            if (offset >= buffer.size()) {
                buffer = in.read(LocalPiece);
                offset = 0;
                // read() returns an empty array on an error as it does at the end, so error() has
                // to be asked. Otherwise a file that could be read only in part would be taken as
                // sent whole.
                if (in.error() != QFileDevice::NoError) {
                    d.Fail(QCoreApplication::translate("SftpTransport", "ファイルを読めません。\n%1\n%2").arg(QDir::toNativeSeparators(source), in.errorString()));
                    return failed(false);
                }
            }
            piece = QByteArrayView(buffer).sliced(offset, qsizetype(std::min<size_t>(d.Piece, size_t(buffer.size() - offset))));
            offset += piece.size();
        }
        if (piece.isEmpty())
            break;
        // Anything short of the whole piece is a failure; the rest is not tried again.
        if (sftp_write(out, piece.data(), size_t(piece.size())) != ssize_t(piece.size()))
            return failed(true);
        total += piece.size();
        if (sent)
            sent(total);
    }
    // A server may report a failed write only at the close, so this answer too decides whether the
    // file is whole. The handle is gone afterwards, which is why the cleanup is written out here
    // and not left to failed, which would close it again.
    if (sftp_close(out) != SSH_NO_ERROR) {
        d.FailRequest(QCoreApplication::translate("SftpTransport", "公開先にファイルを書き込めません"), file);
        if (d.Connected())
            sftp_unlink(d.Sftp, path.constData());
        return false;
    }
    return true;
}

// Puts from in the place of to, whether or not a file stands there. The name aside is used only
// when a plain rename is refused, and must be free on the server.
bool SftpTransport::Replace(const QString& from, const QString& to, const QString& aside)
{
    Impl& d = *m_impl;
    const QByteArray source = d.Full(from);
    const QByteArray target = d.Full(to);
    if (d.OneStepReplace) {
        if (sftp_rename(d.Sftp, source.constData(), target.constData()) != 0)
            return d.FailRequest(QCoreApplication::translate("SftpTransport", "公開先のファイルを置き換えられません"), to);
        return true;
    }
    // A server that renames over a file does it here in one step; OpenSSH's refuses while the
    // old file stands, which is then moved aside for the moment the new one takes its name.
    if (sftp_rename(d.Sftp, source.constData(), target.constData()) == 0)
        return true;
    // Any other refusal is taken to mean that the old file is in the way; if it was something
    // else, the renames below fail and tell it.
    if (!d.Connected())
        return d.FailRequest(QCoreApplication::translate("SftpTransport", "公開先のファイルを置き換えられません"), to);
    const QByteArray moved = d.Full(aside);
    // From here until the next rename succeeds, nothing stands at the target's name.
    if (sftp_rename(d.Sftp, target.constData(), moved.constData()) != 0)
        return d.FailRequest(QCoreApplication::translate("SftpTransport", "公開先のファイルを置き換えられません"), to);
    // The reason is recorded before the old file is moved back, so that it tells of this rename
    // and not of the one that puts things right.
    if (sftp_rename(d.Sftp, source.constData(), target.constData()) != 0) {
        d.FailRequest(QCoreApplication::translate("SftpTransport", "公開先のファイルを置き換えられません"), to);
        // The old file back in its place; when even that fails, the next publish puts it back.
        if (d.Connected())
            sftp_rename(d.Sftp, moved.constData(), target.constData());
        return false;
    }
    // An old file left aside goes with the next publish.
    sftp_unlink(d.Sftp, moved.constData());
    return true;
}

// Unlike Replace, this has no second way, so to should be a free name. If a file stands there, a
// plain rename on OpenSSH's server refuses, while posix-rename replaces the file.
bool SftpTransport::Rename(const QString& from, const QString& to)
{
    Impl& d = *m_impl;
    if (sftp_rename(d.Sftp, d.Full(from).constData(), d.Full(to).constData()) != 0)
        return d.FailRequest(QCoreApplication::translate("SftpTransport", "公開先のファイルの名前を変えられません"), to);
    return true;
}

// For files only, and a file that is already gone counts as a failure.
bool SftpTransport::Remove(const QString& file)
{
    Impl& d = *m_impl;
    if (sftp_unlink(d.Sftp, d.Full(file).constData()) != 0)
        return d.FailRequest(QCoreApplication::translate("SftpTransport", "公開先のファイルを削除できません"), file);
    return true;
}

bool SftpTransport::RemoveEmptyFolder(const QString& folder)
{
    Impl& d = *m_impl;
    // An empty path would name the destination's own folder, which must stay.
    if (folder.isEmpty())
        return false;
    // The server refuses to remove a folder that still holds something, so trying is the check.
    // That refusal is an ordinary answer, so Failure is left alone.
    return sftp_rmdir(d.Sftp, d.Full(folder).constData()) == 0;
}

}  // namespace Publish
