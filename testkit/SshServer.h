#pragma once
// Test only, POSIX systems: OpenSSH's own server (Debian's openssh-server), started for a test
// as the user who runs it, on 127.0.0.1 and a free port, with a host key, a configuration and
// the authorized keys made in a folder of its own. Clients are folders of the same kind as a
// user's ~/.ssh: a key made for the test (with or without a passphrase) and known hosts that
// hold the server's key only when the test puts it there. Nothing of the real ~/.ssh or the
// machine's SSH set-up is read or written. Stop() ends the server and every session it began,
// as a server that is switched off would.
//
// Run as root (as CI does), the server needs its privilege separation folder (/run/sshd); it
// is made when it is missing. Password logins are offered, but with UsePAM off no password is
// ever right for a test: they serve the case of a wrong one.
//
//     SshServer server(folder.path());
//     QVERIFY2(server.Start(), qPrintable(server.Problem()));
//     const QString client = server.AddClient("alice");
//     server.TrustHostKey(client);

#include <QString>
#include <QStringList>

#include <memory>

class SshServer {
public:
    // folder: an empty folder the server and its clients are made in.
    explicit SshServer(const QString& folder);
    ~SshServer();
    SshServer(const SshServer&) = delete;
    SshServer& operator=(const SshServer&) = delete;

    // Makes the host key and the configuration (the first time), starts the server and waits
    // until it answers. Once stopped, starts it again on the same port with the same key.
    bool Start();
    // Variables ("NAME=value") added to the server's environment from its next Start on: a
    // preload library that makes its calls fail, say.
    void SetEnvironment(const QStringList& variables);
    // Ends the server and its sessions at once; the connections of clients are cut.
    void Stop();
    bool Running() const;

    int Port() const;
    // This user's name, as clients log in.
    QString User() const;
    // "sftp://user@127.0.0.1:port/" followed by folder (an absolute path on this machine) and "/".
    QString Address(const QString& folder) const;

    // A client's SSH folder, made under the server's folder with a new ed25519 key id_ed25519
    // (and .pub) that the server authorizes; with a passphrase when one is given. withKey false
    // makes a folder without any key.
    QString AddClient(const QString& name, const QString& passphrase = QString(), bool withKey = true);
    // The same in the folder sshFolder (a test's $HOME/.ssh, say); the folder, or empty.
    QString AddClientAt(const QString& sshFolder, const QString& passphrase = QString(), bool withKey = true);
    // Writes the server's key into the client's known_hosts, as a first login that was trusted
    // would have. another: a key of the same type that is not the server's (as after a change).
    bool TrustHostKey(const QString& client, bool another = false);
    // The server's key as ssh-keygen shows it: "SHA256:...".
    QString HostKeyFingerprint() const;
    QString HostKeyType() const;  // "ssh-ed25519"

    // Why Start or AddClient failed, with the server's own output.
    QString Problem() const;
    QString Log() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
