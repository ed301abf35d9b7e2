#pragma once
// What a publish needs of its destination, whatever carries the files there: a folder of this
// machine (LocalFolderTransport) or a folder on an SSH server (SftpTransport). Paths are from
// the destination's folder, with "/" between names ("" is that folder itself); a transport
// never goes above it, and never follows a symbolic link below it.
//
// Every call that fails returns false and leaves one sentence for the user in Failure(), naming
// what failed and why (the host not found, the login refused, the disk full, the connection
// lost...); a connection that is lost fails every call after it.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>
#include <vector>

namespace Publish {

// The questions a transport may have to ask while it connects. The window asks them in its
// dialogs; the command line answers them from its options.
class Questions {
public:
    virtual ~Questions() = default;
    // The server's key is not known yet: whether to trust it, and remember it, after the user
    // has compared its fingerprint ("SHA256:..."). host: as the known hosts name it.
    virtual bool TrustNewHostKey(const QString& host, const QString& keyType, const QString& fingerprint) = 0;
    // The passphrase of the key file keyFile, or nothing when the user declines. again: an
    // earlier answer was wrong.
    virtual std::optional<QString> Passphrase(const QString& keyFile, bool again) = 0;
    // The password of account ("user@host"), or nothing when the user declines.
    virtual std::optional<QString> Password(const QString& account, bool again) = 0;
};

class Transport {
public:
    virtual ~Transport() = default;

    enum class Kind { File, Folder, Link, Other };
    struct Entry {
        QString Name;
        Kind Type = Kind::Other;
        qint64 Size = 0;
    };

    // Reaches the destination and makes sure its folder is there and is a folder. questions:
    // asked while connecting, may be null (then nothing is asked, and what would need an answer
    // fails). Nothing is written.
    virtual bool Open(Questions* questions) = 0;
    virtual void Close() = 0;

    // The entries of folder, without "." and "..": each as it is, a link as a link. *missing is
    // set when the folder is not there (which is no failure).
    virtual bool List(const QString& folder, std::vector<Entry>& entries, bool* missing) = 0;
    // The content of file, at most maxBytes (more is a failure).
    virtual bool Read(const QString& file, qint64 maxBytes, QByteArray& content) = 0;
    // The SHA-256 of file's content, read whole.
    virtual bool Digest(const QString& file, QByteArray& sha256) = 0;
    virtual bool MakeFolder(const QString& folder) = 0;
    // Writes a new file at file (which must not be there), from the local file source or, when
    // source is empty, from content; sent tells how many bytes have gone, after each piece.
    // A new file left incomplete by a failure is removed where the destination still answers.
    virtual bool Write(const QString& file, const QString& source, const QByteArray& content,
                       const std::function<void(qint64 sent)>& sent) = 0;
    // Puts from in the place of to, replacing what stands there: in one step where the
    // destination can (a folder of this machine; an OpenSSH server); elsewhere by moving the old
    // file aside to aside first, then from into place, then removing aside, and moving the old
    // one back when the second step fails.
    virtual bool Replace(const QString& from, const QString& to, const QString& aside) = 0;
    // Renames from to to, which is not there.
    virtual bool Rename(const QString& from, const QString& to) = 0;
    virtual bool Remove(const QString& file) = 0;
    // Removes folder when it is empty; false (with no failure told) when it is not.
    virtual bool RemoveEmptyFolder(const QString& folder) = 0;

    // The last failure, one sentence for the user.
    virtual QString Failure() const = 0;
    // Where the files go, for messages: the folder's path, or the address.
    virtual QString Where() const = 0;
};

}  // namespace Publish
