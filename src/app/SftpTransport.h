#pragma once
// Publishing over SSH: the files go through SFTP (libssh) to a folder on the server.
//
// The server's key is checked against the user's known hosts before anything else: a key that
// is known goes on; an unknown one is shown by its SHA-256 fingerprint and trusted (and
// remembered) only when the questions say so; a key that differs from the one remembered for
// that host is refused, and nothing is sent. The login tries the user's SSH agent, then the
// keys in the key folder (asking for a key's passphrase when the server takes the key), then a
// password, asked for. Nothing asked is ever written anywhere.
//
// Where the server offers to rename over an existing file in one step (OpenSSH's posix-rename,
// used by libssh 0.11 and later), a file is replaced in one step; elsewhere the old file is
// moved aside for the moment the new one takes its name.

#include "app/PublishDestination.h"
#include "app/PublishTransport.h"

#include <memory>

namespace Publish {

// Where the SSH files of the user are; tests point them at a folder of their own.
struct SshSettings {
    QString KeyFolder;         // the private keys id_ed25519, id_ecdsa and id_rsa, with their .pub
    QString KnownHosts;        // the known hosts the server's key is looked up in, and added to
    QString GlobalKnownHosts;  // the machine's known hosts: looked up in, never written
    QString AgentSocket;       // the SSH agent's socket; empty: no agent
    int TimeoutSeconds = 30;   // for connecting and for each answer of the server

    // ~/.ssh, ~/.ssh/known_hosts, /etc/ssh/ssh_known_hosts and SSH_AUTH_SOCK.
    static SshSettings ForThisUser();
};

class SftpTransport final : public Transport {
public:
    SftpTransport(const Destination& destination, const SshSettings& settings);
    ~SftpTransport() override;

    bool Open(Questions* questions) override;
    void Close() override;
    bool List(const QString& folder, std::vector<Entry>& entries, bool* missing) override;
    bool Read(const QString& file, qint64 maxBytes, QByteArray& content) override;
    bool Digest(const QString& file, QByteArray& sha256) override;
    bool MakeFolder(const QString& folder) override;
    bool Write(const QString& file, const QString& source, const QByteArray& content,
               const std::function<void(qint64 sent)>& sent) override;
    bool Replace(const QString& from, const QString& to, const QString& aside) override;
    bool Rename(const QString& from, const QString& to) override;
    bool Remove(const QString& file) override;
    bool RemoveEmptyFolder(const QString& folder) override;
    QString Failure() const override;
    QString Where() const override;

    // After Open: whether a file is replaced in one step.
    bool ReplacesInOneStep() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace Publish
