/*
 * Runs a real sshd as a child process and has ssh-keygen make the keys it and its clients use.
 * Make writes the server's files once, whichever of Start and AddClientAt comes first; Start then
 * picks a port, launches the server and polls until it sends its SSH banner. Stop kills the
 * sessions and the server but keeps the port, the files and the collected output, so a later Start
 * serves the same address with the same key. Known hosts and addresses contain the port, so they
 * are of use only after a first Start.
 */
#include "SshServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// sshd runs itself anew for connections and insists on being started by an absolute path;
// ssh-keygen has no such need and is looked up in PATH.
const QString Sshd = QStringLiteral("/usr/sbin/sshd");
const QString KeyGen = QStringLiteral("ssh-keygen");

bool WriteText(const QString& path, const QByteArray& text, bool append = false)
{
    QFile file(path);
    if (!file.open(append ? QIODevice::Append : (QIODevice::WriteOnly | QIODevice::Truncate)))
        return false;
    // QFile buffers what it is given, so write() alone can succeed with nothing on disk yet. The
    // flush brings a full disk or similar failure into the result.
    return file.write(text) == text.size() && file.flush();
}

QByteArray ReadText(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads the same as an empty one, so callers check the content
    // they get.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs a program to its end; its output, or the reason it failed in problem.
bool RunTool(const QString& program, const QStringList& arguments, QString& problem, QByteArray* output = nullptr)
{
    QProcess process;
    // Error messages go to standard error; merged, they end up in problem along with the rest.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(10000)) {
        problem = QStringLiteral("%1 did not start: %2").arg(program, process.errorString());
        return false;
    }
    process.waitForFinished(60000);
    const QByteArray out = process.readAll();
    if (output)
        *output = out;
    // A program ended by a signal shows in exitStatus, one that reports failure in exitCode, so
    // both are checked.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        problem = QStringLiteral("%1 %2 failed: %3").arg(program, arguments.join(u' '), QString::fromLocal8Bit(out));
        return false;
    }
    return true;
}

// The processes whose parent is one of pids, and theirs, found through /proc.
QList<pid_t> DescendantsOf(pid_t root)
{
    // The root is in the list only to start the search and is taken out at the end.
    QList<pid_t> found{root};
    // Passes repeat until one finds nothing new, since a child can be listed before its parent.
    // Names sort as text: with root 950, child 999 and grandchild 1000, the first pass meets 1000
    // before 999 is known and adds only 999, the second adds 1000, the third adds none and ends
    // the loop.
    for (bool grew = true; grew;) {
        grew = false;
        for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            bool number = false;
            const pid_t pid = pid_t(entry.toInt(&number));
            if (!number || found.contains(pid))
                continue;
            // "pid (name) state ppid ...": the name may hold spaces and parentheses.
            const QByteArray stat = ReadText(QStringLiteral("/proc/%1/stat").arg(pid));
            // The last parenthesis ends the name whatever the name holds. A process that ended
            // since the listing reads as empty, gives -1 here and is skipped.
            const qsizetype close = stat.lastIndexOf(')');
            if (close < 0)
                continue;
            // Skipping ") " makes the state field 0 and the parent field 1: "42 (a) b) S 7 ..."
            // leaves "S 7 ...", so the parent is 7.
            const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
            if (fields.size() > 1 && found.contains(pid_t(fields.at(1).toInt()))) {
                found << pid;
                grew = true;
            }
        }
    }
    found.removeFirst();
    return found;
}

sockaddr_in Loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A port of 127.0.0.1 that nothing listens on now.
int FreePort()
{
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return 0;
    // Binding to port 0 lets the kernel choose a free port, which getsockname then reads back. The
    // probe is closed before the server starts, so the port is not reserved. A result of 0 means
    // that no port was found.
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(probe);
    return port;
}

// Whether something on port answers as an SSH server does: with its version line.
bool Answers(int port)
{
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return false;
    const sockaddr_in address = Loopback(port);
    bool answered = false;
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        // An SSH server speaks first, so nothing needs to be sent. The poll limits the wait to 2
        // seconds for a listener that accepts and stays silent.
        pollfd wait{socket, POLLIN, 0};
        char banner[4] = {};
        answered = ::poll(&wait, 1, 2000) == 1 && ::recv(socket, banner, sizeof banner, 0) == 4
                   && QByteArray(banner, 4) == "SSH-";
    }
    ::close(socket);
    return answered;
}

}  // namespace

struct SshServer::Impl {
    QString Folder;
    // 0 until Start first picks one; Stop leaves it as it is.
    int Port = 0;
    bool Made = false;
    QString Problem;
    QByteArray Output;  // the server's own messages (-e: to standard error)
    QStringList Environment;
    // Null before the first Start and after Stop.
    std::unique_ptr<QProcess> Process;

    QString PathOf(const QString& name) const { return QDir(Folder).filePath(name); }

    // What the server has written so far; its pipe is read only when asked.
    void Collect()
    {
        if (!Process)
            return;
        // Reads on until the server has been quiet for 50 ms, so a call on a running server takes
        // at least that long. The read after the loop picks up what a server that has ended left
        // behind.
        while (Process->state() == QProcess::Running && Process->waitForReadyRead(50))
            Output += Process->readAll();
        Output += Process->readAll();
    }

    bool Make();
};

bool SshServer::Impl::Make()
{
    if (Made)
        return true;
    if (!QFileInfo(Sshd).isExecutable()) {
        Problem = QStringLiteral("%1 is not installed (Debian: openssh-server)").arg(Sshd);
        return false;
    }
    QDir().mkpath(Folder);
    // Existing keys are kept: ssh-keygen asks before it overwrites a file, and a new host key
    // would no longer match the known hosts already written.
    if (!QFileInfo::exists(PathOf(QStringLiteral("host_key")))
        && !RunTool(KeyGen, {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"), QStringLiteral("-N"), QString(),
                             QStringLiteral("-C"), QStringLiteral("test-host"), QStringLiteral("-f"), PathOf(QStringLiteral("host_key"))},
                    Problem)) {
        return false;
    }
    // A key of the same type that is not the server's, for the known hosts of a key that changed.
    if (!QFileInfo::exists(PathOf(QStringLiteral("other_host_key")))
        && !RunTool(KeyGen, {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"), QStringLiteral("-N"), QString(),
                             QStringLiteral("-C"), QStringLiteral("other-host"), QStringLiteral("-f"),
                             PathOf(QStringLiteral("other_host_key"))},
                    Problem)) {
        return false;
    }
    // Only made when missing, so that the keys of clients added earlier stay authorized.
    if (!QFileInfo::exists(PathOf(QStringLiteral("authorized_keys"))))
        WriteText(PathOf(QStringLiteral("authorized_keys")), QByteArray());
    // The port is left out because Start passes it on the command line and may try several.
    // StrictModes is off since sshd would otherwise refuse keys below a folder that others can
    // write to, as temporary folders may be. internal-sftp runs inside sshd and needs no separate
    // sftp-server program. The three paths go into one arg() call, so a "%1" within a path is not
    // replaced in turn.
    const QByteArray config = QStringLiteral(
                                  "ListenAddress 127.0.0.1\n"
                                  "HostKey %1\n"
                                  "PidFile %2\n"
                                  "AuthorizedKeysFile %3\n"
                                  "StrictModes no\n"
                                  "UsePAM no\n"
                                  "UseDNS no\n"
                                  "PubkeyAuthentication yes\n"
                                  "PasswordAuthentication yes\n"
                                  "KbdInteractiveAuthentication no\n"
                                  "PermitEmptyPasswords no\n"
                                  "MaxAuthTries 20\n"
                                  "MaxSessions 20\n"
                                  "PrintMotd no\n"
                                  "LogLevel VERBOSE\n"
                                  "Subsystem sftp internal-sftp\n")
                                  .arg(PathOf(QStringLiteral("host_key")), PathOf(QStringLiteral("sshd.pid")),
                                       PathOf(QStringLiteral("authorized_keys")))
                                  .toUtf8();
    if (!WriteText(PathOf(QStringLiteral("sshd_config")), config)) {
        Problem = QStringLiteral("cannot write %1").arg(PathOf(QStringLiteral("sshd_config")));
        return false;
    }
    // The server refuses to start as root without its privilege separation folder, which a
    // fresh container lacks.
    if (::geteuid() == 0 && !QFileInfo(QStringLiteral("/run/sshd")).isDir() && ::mkdir("/run/sshd", 0755) != 0) {
        Problem = QStringLiteral("/run/sshd is missing and cannot be made");
        return false;
    }
    // Set only at the end, so that after a failure the next call goes through the steps again and
    // makes what is still absent.
    Made = true;
    return true;
}

SshServer::SshServer(const QString& folder) : m_impl(std::make_unique<Impl>())
{
    m_impl->Folder = folder;
}

SshServer::~SshServer()
{
    Stop();
}

bool SshServer::Start()
{
    Impl& d = *m_impl;
    if (Running())
        return true;
    if (!d.Make())
        return false;
    // A port found free may be taken by the time the server binds it: then another one.
    const bool keepPort = d.Port != 0;
    // Only a first choice of port is repeated. A kept port is already in the clients' known hosts
    // and addresses, so it is never exchanged for another.
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (!keepPort)
            d.Port = FreePort();
        d.Process = std::make_unique<QProcess>();
        d.Process->setProcessChannelMode(QProcess::MergedChannels);
        if (!d.Environment.isEmpty())
            d.Process->setEnvironment(QProcess::systemEnvironment() + d.Environment);
        // -D keeps sshd in the foreground: the process started here is then the server itself, and
        // Running() and Stop() can go by its state and pid. Without it sshd would fork away and
        // its first process would end at once.
        d.Process->start(Sshd, {QStringLiteral("-D"), QStringLiteral("-e"), QStringLiteral("-f"), d.PathOf(QStringLiteral("sshd_config")),
                                QStringLiteral("-p"), QString::number(d.Port)});
        if (!d.Process->waitForStarted(10000)) {
            d.Problem = QStringLiteral("sshd did not start: %1").arg(d.Process->errorString());
            d.Process.reset();
            return false;
        }
        // A started process does not listen yet, so the port is tried every 20 ms or so, for up to
        // 15 seconds.
        const QDeadlineTimer deadline(15000);
        while (!deadline.hasExpired()) {
            if (d.Process->state() != QProcess::Running)
                break;
            if (Answers(d.Port))
                return true;
            QThread::msleep(20);
        }
        // Gives a server that is just failing a moment to end, so that its last messages are there
        // for Collect.
        d.Process->waitForFinished(100);
        d.Collect();
        const bool taken = d.Output.contains("Address already in use");
        // The output is filled in last, so a percent sign in it is not taken for a placeholder.
        d.Problem = QStringLiteral("sshd did not answer on port %1:\n%2").arg(d.Port).arg(QString::fromLocal8Bit(d.Output));
        Stop();
        // Another attempt helps only if the port was taken between the probe and the bind; a bad
        // configuration, say, would fail the same way again.
        if (!taken || keepPort)
            return false;
    }
    return false;
}

void SshServer::Stop()
{
    Impl& d = *m_impl;
    if (!d.Process)
        return;
    if (d.Process->state() != QProcess::NotRunning) {
        // The descendants are looked up while the server still lives: once it is dead, its
        // children get another parent and a search from its pid would miss them.
        const pid_t server = pid_t(d.Process->processId());
        // The sessions first: each runs in a session of its own, out of the server's group.
        for (const pid_t session : DescendantsOf(server))
            ::kill(session, SIGKILL);
        ::kill(server, SIGKILL);
        // Waits until the end of the server has been seen, so that the same port can be bound by a
        // following Start.
        d.Process->waitForFinished(10000);
    }
    // The pipe goes away with the process, so its last output is saved first; Log() can still show
    // it after a stop.
    d.Collect();
    d.Process.reset();
}

void SshServer::SetEnvironment(const QStringList& variables)
{
    // Replaces the whole list set before. A server already running keeps the environment it was
    // started with.
    m_impl->Environment = variables;
}

bool SshServer::Running() const
{
    return m_impl->Process && m_impl->Process->state() == QProcess::Running;
}

int SshServer::Port() const
{
    return m_impl->Port;
}

QString SshServer::User() const
{
    const passwd* user = ::getpwuid(::geteuid());
    return user ? QString::fromLocal8Bit(user->pw_name) : QString();
}

QString SshServer::Address(const QString& folder) const
{
    // cleanPath drops a trailing slash except for the root, so one is added only where needed:
    // "/a/b" and "/a/b/" both end as "/a/b/", and "/" stays "/".
    QString path = QDir::cleanPath(folder);
    if (!path.endsWith(u'/'))
        path += u'/';
    return QStringLiteral("sftp://%1@127.0.0.1:%2%3").arg(User()).arg(m_impl->Port).arg(path);
}

QString SshServer::AddClient(const QString& name, const QString& passphrase, bool withKey)
{
    return AddClientAt(m_impl->PathOf(QStringLiteral("clients/") + name), passphrase, withKey);
}

QString SshServer::AddClientAt(const QString& client, const QString& passphrase, bool withKey)
{
    Impl& d = *m_impl;
    // Clients may be added before Start: this makes the server's folder and authorized_keys if
    // they are not there yet.
    if (!d.Make())
        return QString();
    QDir().mkpath(client);
    ::chmod(QFile::encodeName(client).constData(), 0700);
    if (!withKey)
        return client;
    const QString key = QDir(client).filePath(QStringLiteral("id_ed25519"));
    // The folder must not hold an id_ed25519 yet: ssh-keygen would ask whether to overwrite it,
    // and nothing here answers.
    if (!RunTool(KeyGen, {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"), QStringLiteral("-N"), passphrase,
                          QStringLiteral("-C"), QFileInfo(client).fileName(), QStringLiteral("-f"), key},
                 d.Problem)) {
        return QString();
    }
    // Appended, so earlier clients keep their access. sshd reads this file at each login, so a
    // running server accepts the new key without a restart.
    if (!WriteText(d.PathOf(QStringLiteral("authorized_keys")), ReadText(key + QStringLiteral(".pub")), true)) {
        d.Problem = QStringLiteral("cannot add to authorized_keys");
        return QString();
    }
    return client;
}

bool SshServer::TrustHostKey(const QString& client, bool another)
{
    Impl& d = *m_impl;
    const QList<QByteArray> key =
        ReadText(d.PathOf(another ? QStringLiteral("other_host_key.pub") : QStringLiteral("host_key.pub"))).trimmed().split(' ');
    // A public key file reads "type key comment". A missing file splits into a single empty field
    // and is refused here.
    if (key.size() < 2)
        return false;
    // Known hosts name a server on a port other than 22 as "[host]:port", so the port must be set
    // by Start before this is called. The key's comment is left out.
    const QByteArray line = QStringLiteral("[127.0.0.1]:%1 ").arg(d.Port).toUtf8() + key.at(0) + ' ' + key.at(1) + '\n';
    // The file is overwritten, so a second call with another set replaces the right key with the
    // wrong one instead of adding to it.
    return WriteText(QDir(client).filePath(QStringLiteral("known_hosts")), line);
}

QString SshServer::HostKeyFingerprint() const
{
    // A local text, so that a failure here leaves what Problem() reports untouched.
    QString problem;
    QByteArray output;
    if (!RunTool(KeyGen, {QStringLiteral("-l"), QStringLiteral("-E"), QStringLiteral("sha256"), QStringLiteral("-f"),
                          m_impl->PathOf(QStringLiteral("host_key.pub"))},
                 problem, &output)) {
        return QString();
    }
    // "256 SHA256:... test-host (ED25519)"
    const QList<QByteArray> fields = output.trimmed().split(' ');
    return fields.size() > 1 ? QString::fromLatin1(fields.at(1)) : QString();
}

QString SshServer::HostKeyType() const
{
    return QString::fromLatin1(ReadText(m_impl->PathOf(QStringLiteral("host_key.pub"))).split(' ').value(0));
}

QString SshServer::Problem() const
{
    return m_impl->Problem;
}

QString SshServer::Log() const
{
    // Reading the pipe changes Impl, which a const method may do through the pointer.
    m_impl->Collect();
    return QString::fromLocal8Bit(m_impl->Output);
}
