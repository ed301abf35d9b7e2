#include "BrowserProcess.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

struct BrowserProcess::State {
    pid_t Pid = -1;
    bool Reaped = false;
    int Socket = -1;
    QByteArray Buffer;
};

namespace {

QString Reason(const char* what, int error)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(error)));
}

// Waits for pid to end, up to ms; true when it has ended (and was reaped).
bool WaitFor(pid_t pid, int ms)
{
    QDeadlineTimer deadline(ms);
    for (;;) {
        int status = 0;
        const pid_t ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == pid || (ended < 0 && errno == ECHILD))
            return true;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(10);
    }
}

// Whether a process of the group still runs. The browser's helpers that end after it are
// reparented, and stay zombies until their new parent reaps them: where /proc tells each
// process's group and state, those are not counted.
bool GroupRuns(pid_t group)
{
    static const bool proc = QFile::exists(QStringLiteral("/proc/self/stat"));
    if (!proc)
        return !(::kill(-group, 0) < 0 && errno == ESRCH);
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool number = false;
        entry.toInt(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid pgrp ...": the name may hold anything but ends at the last ')'.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 2 && fields[2].toInt() == group && fields[0] != "Z" && fields[0] != "X")
            return true;
    }
    return false;
}

// Waits up to ms for every process of the group to be gone; true when it is.
bool GroupGone(pid_t group, int ms)
{
    QDeadlineTimer deadline(ms);
    for (;;) {
        if (!GroupRuns(group))
            return true;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(10);
    }
}

}  // namespace

BrowserProcess::BrowserProcess()
    : m_state(std::make_unique<State>())
{
}

BrowserProcess::~BrowserProcess()
{
    Stop(0);
}

bool BrowserProcess::Started() const
{
    return m_state->Pid > 0;
}

bool BrowserProcess::Start(const QString& program, const QStringList& arguments,
                           const QString& logFile, const QString& home, QString* error)
{
    if (Started()) {
        *error = QStringLiteral("the browser is already started");
        return false;
    }
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) < 0) {
        *error = Reason("socketpair", errno);
        return false;
    }
    // The browser's end is moved above the descriptors it is given as (3 and 4), so that putting
    // it there never overwrites it first.
    const int browserEnd = ::fcntl(ends[1], F_DUPFD_CLOEXEC, 10);
    const int dupError = errno;
    ::close(ends[1]);
    if (browserEnd < 0) {
        ::close(ends[0]);
        *error = Reason("fcntl", dupError);
        return false;
    }

    const QByteArray programName = QFile::encodeName(program);
    const QByteArray log = QFile::encodeName(logFile);
    std::vector<QByteArray> argumentBytes {programName};
    for (const QString& argument : arguments)
        argumentBytes.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& argument : argumentBytes)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    // The environment as it is, but for the folders where a browser keeps its files.
    const QByteArray homeBytes = QFile::encodeName(home);
    const char* const moved[] = {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"};
    std::vector<QByteArray> environmentBytes;
    for (char** entry = environ; *entry; ++entry) {
        const QByteArray variable(*entry);
        bool keep = true;
        for (const char* name : moved)
            keep = keep && !variable.startsWith(QByteArray(name) + '=');
        if (keep)
            environmentBytes.push_back(variable);
    }
    for (const char* name : moved)
        environmentBytes.push_back(QByteArray(name) + '=' + homeBytes);
    std::vector<char*> envp;
    for (QByteArray& variable : environmentBytes)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_adddup2(&actions, browserEnd, 3);
    posix_spawn_file_actions_adddup2(&actions, browserEnd, 4);

    // A group of its own, and signals as a freshly started program has them: the test's own
    // handlers and blocked signals are none of the browser's business.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    const int spawned = ::posix_spawnp(&pid, programName.constData(), &actions, &attributes,
                                       argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(browserEnd);
    if (spawned != 0) {
        ::close(ends[0]);
        *error = QStringLiteral("%1 could not be started: %2")
                     .arg(program, QString::fromLocal8Bit(std::strerror(spawned)));
        return false;
    }
    m_state->Pid = pid;
    m_state->Reaped = false;
    m_state->Socket = ends[0];
    m_state->Buffer.clear();
    return true;
}

bool BrowserProcess::Send(const QByteArray& message, QDeadlineTimer deadline, QString* error)
{
    if (m_state->Socket < 0) {
        *error = QStringLiteral("the browser is not running");
        return false;
    }
    const QByteArray bytes = message + '\0';
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        pollfd writable {m_state->Socket, POLLOUT, 0};
        const int ready = ::poll(&writable, 1, int(qMax<qint64>(deadline.remainingTime(), 0)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            *error = ready == 0 ? QStringLiteral("the browser took no message for too long")
                                : Reason("poll", errno);
            return false;
        }
        const ssize_t written = ::send(m_state->Socket, bytes.constData() + sent,
                                       size_t(bytes.size() - sent), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (written < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            *error = Reason("the browser's pipe", errno);
            return false;
        }
        sent += written;
    }
    return true;
}

std::optional<QByteArray> BrowserProcess::Receive(QDeadlineTimer deadline, QString* error)
{
    if (m_state->Socket < 0) {
        *error = QStringLiteral("the browser is not running");
        return std::nullopt;
    }
    for (;;) {
        if (const qsizetype end = m_state->Buffer.indexOf('\0'); end >= 0) {
            QByteArray message = m_state->Buffer.left(end);
            m_state->Buffer.remove(0, end + 1);
            return message;
        }
        pollfd readable {m_state->Socket, POLLIN, 0};
        const int ready = ::poll(&readable, 1, int(qMax<qint64>(deadline.remainingTime(), 0)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            *error = ready == 0 ? QStringLiteral("no answer from the browser in time")
                                : Reason("poll", errno);
            return std::nullopt;
        }
        char chunk[65536];
        const ssize_t got = ::recv(m_state->Socket, chunk, sizeof chunk, MSG_DONTWAIT);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0) {
            *error = got == 0 ? QStringLiteral("the browser ended") : Reason("the browser's pipe", errno);
            return std::nullopt;
        }
        m_state->Buffer.append(chunk, got);
    }
}

bool BrowserProcess::Stop(int graceMs)
{
    if (m_state->Socket >= 0) {
        ::close(m_state->Socket);
        m_state->Socket = -1;
    }
    const pid_t pid = m_state->Pid;
    if (pid <= 0)
        return true;
    if (!m_state->Reaped) {
        if (!WaitFor(pid, graceMs)) {
            ::kill(-pid, SIGKILL);
            WaitFor(pid, 5000);
        }
        m_state->Reaped = true;
    }
    // The browser's helpers follow it out by themselves; those that linger are killed. The group
    // keeps its id while any of them is left (zombies too), so this reaches no one else.
    if (!GroupGone(pid, 2000)) {
        ::kill(-pid, SIGKILL);
        if (!GroupGone(pid, 5000))
            return false;
    }
    m_state->Pid = -1;
    return true;
}
