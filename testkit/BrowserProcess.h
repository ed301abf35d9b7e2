#pragma once
// Test only: a browser process that is driven over a pipe, as chromium's
// --remote-debugging-pipe takes it (it reads messages on descriptor 3 and writes them on 4,
// each ended by a NUL byte). The browser and every process it starts form a process group of
// their own, so that Stop() can make sure that none of them outlives the test.
//
// Used by BrowserCheck; every wait is bounded by a deadline.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class BrowserProcess {
public:
    BrowserProcess();
    ~BrowserProcess();
    BrowserProcess(const BrowserProcess&) = delete;
    BrowserProcess& operator=(const BrowserProcess&) = delete;

    // Starts program (looked up in PATH) with arguments, its standard output and error going to
    // logFile, and home as its home, configuration, cache and data folders, so that nothing it
    // keeps lands outside that folder. False, with error set, when it could not be started.
    bool Start(const QString& program, const QStringList& arguments, const QString& logFile,
               const QString& home, QString* error);
    bool Started() const;

    // Sends one message (the NUL is added). False, with error set, when the browser no longer
    // reads, or not before the deadline.
    bool Send(const QByteArray& message, QDeadlineTimer deadline, QString* error);
    // The next message from the browser (without its NUL); nothing, with error set, when none
    // came before the deadline or the browser closed its end.
    std::optional<QByteArray> Receive(QDeadlineTimer deadline, QString* error);

    // Waits up to graceMs for the browser to end by itself (after it was asked to close), then
    // kills what is left of its process group and waits for the group to be gone. True when
    // every process of the group has ended; also true when it was never started.
    bool Stop(int graceMs);

private:
    struct State;
    std::unique_ptr<State> m_state;
};
