/*
 * Does the file work of a publish inside one root folder, with std::filesystem for names and kinds
 * and QFile for contents. Callers give paths relative to the root; Full joins them, and PlainWay
 * or IsPlainFile checks the way to a target before it is opened or changed. A new file goes
 * through Write, which syncs its data, and then through Replace or Rename, which give it its final
 * name and sync the folder. Failure sentences are kept by Fail and stay until the next one, so
 * they mean something only right after a call returned false.
 */
#include "app/LocalFolderTransport.h"

#include "app/LocalFolderPlatform.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <filesystem>

namespace fs = std::filesystem;

namespace Publish {

namespace {

// Bytes copied per round in Write: 1 << 20 is 1,048,576, so a source of 2,500,000 bytes is told to
// sent as 1,048,576, then 2,097,152, then 2,500,000.
constexpr qint64 Piece = 1 << 20;

QString Shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

}  // namespace

LocalFolderTransport::LocalFolderTransport(const QString& folder)
    : m_root(QDir::cleanPath(QDir::fromNativeSeparators(folder)))
{
    // cleanPath drops a slash at the end, except for the root "/" itself, so one is added only
    // where it is missing; Full relies on it.
    if (!m_root.endsWith(u'/'))
        m_root += u'/';
}

QString LocalFolderTransport::Where() const
{
    return Shown(m_root);
}

QString LocalFolderTransport::Full(const QString& path) const
{
    // Plain joining: path must not start with a slash. "img/a.jpg" under "/srv/www/" gives
    // "/srv/www/img/a.jpg".
    return path.isEmpty() ? m_root : m_root + path;
}

bool LocalFolderTransport::Fail(const QString& sentence)
{
    m_failure = sentence;
    return false;
}

bool LocalFolderTransport::Open(Questions* questions)
{
    Q_UNUSED(questions);
    std::error_code error;
    // status follows links, so the root itself may be a link to a folder; below it PlainWay
    // accepts none. A missing path can set error too, so its type is tested first to get its own
    // sentence.
    const fs::file_status status = fs::status(LocalFolder::NativePath(m_root), error);
    if (status.type() == fs::file_type::not_found)
        return Fail(QCoreApplication::translate("LocalFolderTransport", "公開先のフォルダーがありません。\n%1\n先にフォルダーを作っておいてください。").arg(Shown(m_root)));
    if (error)
        return Fail(QCoreApplication::translate("LocalFolderTransport", "公開先のフォルダーを調べられません。\n%1\n%2").arg(Shown(m_root), LocalFolder::Reason(error)));
    if (status.type() != fs::file_type::directory)
        return Fail(QCoreApplication::translate("LocalFolderTransport", "公開先はフォルダーではありません。\n%1").arg(Shown(m_root)));
    return true;
}

// Nothing is held between calls: each method opens and closes its own files.
void LocalFolderTransport::Close()
{
}

bool LocalFolderTransport::PlainWay(const QString& path)
{
    const QStringList names = path.split(u'/');
    QString way;
    // The last name is left out: "img/2024/a.jpg" checks "img" and "img/2024". A path ending in a
    // slash has an empty last name, so "img/" checks "img" too. A name that does not exist fails
    // like a link does.
    for (qsizetype i = 0; i + 1 < names.size(); ++i) {
        way += names.at(i);
        std::error_code error;
        const fs::file_status status = fs::symlink_status(LocalFolder::NativePath(Full(way)), error);
        if (status.type() != fs::file_type::directory)
            return Fail(QCoreApplication::translate("LocalFolderTransport", "公開先の「%1」はフォルダーではないか、シンボリックリンクです。").arg(Shown(Full(way))));
        // Added only after the check: on POSIX systems a link named with a slash at its end would
        // be followed and pass for a folder.
        way += u'/';
    }
    return true;
}

bool LocalFolderTransport::IsPlainFile(const QString& path)
{
    if (!PlainWay(path))
        return false;
    std::error_code error;
    const fs::file_status status = fs::symlink_status(LocalFolder::NativePath(Full(path)), error);
    if (status.type() != fs::file_type::regular)
        return Fail(QCoreApplication::translate("LocalFolderTransport", "公開先の「%1」は普通のファイルではありません。").arg(Shown(Full(path))));
    return true;
}

bool LocalFolderTransport::List(const QString& folder, std::vector<Entry>& entries, bool* missing)
{
    entries.clear();
    if (missing)
        *missing = false;
    if (!folder.isEmpty() && !PlainWay(folder + u'/'))
        return false;
    std::error_code error;
    const fs::path where = LocalFolder::NativePath(Full(folder));
    if (!folder.isEmpty()) {
        const fs::file_status status = fs::symlink_status(where, error);
        if (status.type() == fs::file_type::not_found) {
            if (missing)
                *missing = true;
            return true;
        }
        if (status.type() != fs::file_type::directory)
            return Fail(QCoreApplication::translate("LocalFolderTransport", "公開先の「%1」はフォルダーではありません。").arg(Shown(Full(folder))));
    }
    fs::directory_iterator it(where, error);
    if (error)
        return Fail(QCoreApplication::translate("LocalFolderTransport", "公開先のフォルダーを読めません。\n%1\n%2").arg(Shown(Full(folder)), LocalFolder::Reason(error)));
    // A failed increment ends the loop, so error is looked at again after it; entries then holds
    // only the part read so far.
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error)
            break;
        Entry entry;
        entry.Name = LocalFolder::PathText(it->path().filename());
        // Kept apart from error, so that one entry whose status can't be read becomes Kind::Other
        // instead of ending the listing.
        std::error_code statusError;
        const fs::file_status status = it->symlink_status(statusError);
        switch (status.type()) {
        case fs::file_type::regular:
            entry.Type = Kind::File;
            entry.Size = qint64(it->file_size(statusError));
            break;
        case fs::file_type::directory:
            entry.Type = Kind::Folder;
            break;
        case fs::file_type::symlink:
            entry.Type = Kind::Link;
            break;
        default:
            entry.Type = Kind::Other;
            break;
        }
        entries.push_back(entry);
    }
    if (error)
        return Fail(QCoreApplication::translate("LocalFolderTransport", "公開先のフォルダーを読めません。\n%1\n%2").arg(Shown(Full(folder)), LocalFolder::Reason(error)));
    return true;
}

bool LocalFolderTransport::Read(const QString& file, qint64 maxBytes, QByteArray& content)
{
    if (!IsPlainFile(file))
        return false;
    QFile in(Full(file));
    if (!in.open(QIODevice::ReadOnly))
        return Fail(QCoreApplication::translate("LocalFolderTransport", "公開先のファイルを読めません。\n%1\n%2").arg(Shown(Full(file)), in.errorString()));
    if (in.size() > maxBytes)
        return Fail(QCoreApplication::translate("LocalFolderTransport", "公開先のファイルが大きすぎます。\n%1").arg(Shown(Full(file))));
    // One byte more than allowed is asked for, to notice a file that grew after the size check:
    // with maxBytes 1000, getting 1001 bytes is a failure and 1000 is not.
    content = in.read(maxBytes + 1);
    if (in.error() != QFileDevice::NoError || content.size() > maxBytes)
        return Fail(QCoreApplication::translate("LocalFolderTransport", "公開先のファイルを読めません。\n%1\n%2").arg(Shown(Full(file)), in.errorString()));
    return true;
}

bool LocalFolderTransport::Digest(const QString& file, QByteArray& sha256)
{
    if (!IsPlainFile(file))
        return false;
    QFile in(Full(file));
    if (!in.open(QIODevice::ReadOnly))
        return Fail(QCoreApplication::translate("LocalFolderTransport", "公開先のファイルを読めません。\n%1\n%2").arg(Shown(Full(file)), in.errorString()));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Reads in to its end in pieces, so the file is never held whole in memory; the result is the
    // 32 raw bytes, not hex text.
    if (!hash.addData(&in))
        return Fail(QCoreApplication::translate("LocalFolderTransport", "公開先のファイルを読めません。\n%1\n%2").arg(Shown(Full(file)), in.errorString()));
    sha256 = hash.result();
    return true;
}

bool LocalFolderTransport::MakeFolder(const QString& folder)
{
    if (!PlainWay(folder))
        return false;
    std::error_code error;
    // Makes the last folder of the path only; those before it must exist. create_directory also
    // returns false, without an error, for a folder that is already there, and that counts as a
    // failure here.
    if (!fs::create_directory(LocalFolder::NativePath(Full(folder)), error) || error)
        return Fail(QCoreApplication::translate("LocalFolderTransport", "公開先にフォルダーを作れません。\n%1\n%2").arg(Shown(Full(folder)), LocalFolder::Reason(error)));
    return true;
}

// Writes content when source is empty, otherwise copies the file source. Once the target has been
// created, every failure removes it again, so that a half-written file neither remains nor blocks
// the name for the next NewOnly open.
bool LocalFolderTransport::Write(const QString& file, const QString& source, const QByteArray& content,
                                 const std::function<void(qint64 sent)>& sent)
{
    if (!PlainWay(file))
        return false;
    const QString target = Full(file);
    QFile out(target);
    // A new file only: nothing that stands at the name, a link least of all, is written through.
    // Unbuffered: a write that fails is the system's, whose reason (a full disk above all) is
    // then told as such.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
        return Fail(QCoreApplication::translate("LocalFolderTransport", "公開先にファイルを作れません。\n%1\n%2").arg(Shown(target), out.errorString()));
    // Must be called right after the failed write, before close or remove can change errno. errno
    // is set to 0 before each write because a success doesn't clear it, and an old value would be
    // told as the reason.
    const auto systemReason = [&out] {
        const int error = errno;
        return error != 0 ? LocalFolder::Reason(error) : out.errorString();
    };
    const auto failed = [&](const QString& reason) {
        out.close();
        out.remove();
        return Fail(QCoreApplication::translate("LocalFolderTransport", "公開先にファイルを書き込めません。\n%1\n%2").arg(Shown(target), reason));
    };
    qint64 written = 0;
    if (source.isEmpty()) {
        errno = 0;
        if (out.write(content) != content.size())
            return failed(systemReason());
        written = content.size();
        // Empty content is still reported once, with 0; an empty source file is not reported, as
        // its first read already ends the loop.
        if (sent)
            sent(written);
    } else {
        QFile in(source);
        // Not told through failed, whose sentence blames the target: here it is the source that
        // can't be read.
        if (!in.open(QIODevice::ReadOnly)) {
            out.close();
            out.remove();
            return Fail(QCoreApplication::translate("LocalFolderTransport", "ファイルを読めません。\n%1\n%2").arg(Shown(source), in.errorString()));
        }
        QByteArray buffer(Piece, Qt::Uninitialized);
        for (;;) {
            const qint64 got = in.read(buffer.data(), buffer.size());
            if (got < 0) {
                out.close();
                out.remove();
                return Fail(QCoreApplication::translate("LocalFolderTransport", "ファイルを読めません。\n%1\n%2").arg(Shown(source), in.errorString()));
            }
            if (got == 0)
                break;
            errno = 0;
            if (out.write(buffer.constData(), got) != got)
                return failed(systemReason());
            written += got;
            if (sent)
                sent(written);
        }
    }
    // Needs the handle, so it comes before close. With the data on the disk first, the later
    // rename can't give the final name to contents that a crash would lose.
    if (const int error = LocalFolder::SyncFile(out); error != 0)
        return failed(LocalFolder::Reason(error));
    // Closing can fail by itself, so the error is checked once more afterwards.
    out.close();
    if (out.error() != QFileDevice::NoError)
        return failed(out.errorString());
    return true;
}

bool LocalFolderTransport::Replace(const QString& from, const QString& to, const QString& aside)
{
    Q_UNUSED(aside);  // a rename replaces in one step here
    if (!PlainWay(to))
        return false;
    std::error_code error;
    fs::rename(LocalFolder::NativePath(Full(from)), LocalFolder::NativePath(Full(to)), error);
    if (error)
        return Fail(QCoreApplication::translate("LocalFolderTransport", "公開先のファイルを置き換えられません。\n%1\n%2").arg(Shown(Full(to)), LocalFolder::Reason(error)));
    // The rename has already happened here: a failure means that the new file stands at its name,
    // but the name may not be on the disk yet.
    if (const int synced = LocalFolder::SyncFolder(QFileInfo(Full(to)).absolutePath()); synced != 0)
        return Fail(QCoreApplication::translate("LocalFolderTransport", "公開先のフォルダーをディスクに書き込めません。\n%1\n%2")
                        .arg(Shown(QFileInfo(Full(to)).absolutePath()), LocalFolder::Reason(synced)));
    return true;
}

bool LocalFolderTransport::Rename(const QString& from, const QString& to)
{
    if (!PlainWay(to))
        return false;
    std::error_code error;
    // Replace would overwrite what is there, so the name must be free. A link counts as taken even
    // when its target is gone, since symlink_status doesn't follow it.
    if (fs::symlink_status(LocalFolder::NativePath(Full(to)), error).type() != fs::file_type::not_found)
        return Fail(QCoreApplication::translate("LocalFolderTransport", "公開先の「%1」にはすでに何かがあります。").arg(Shown(Full(to))));
    return Replace(from, to, QString());
}

bool LocalFolderTransport::Remove(const QString& file)
{
    // fs::remove would also delete a link or an empty folder, so only a regular file gets past
    // this.
    if (!IsPlainFile(file))
        return false;
    std::error_code error;
    if (!fs::remove(LocalFolder::NativePath(Full(file)), error) || error)
        return Fail(QCoreApplication::translate("LocalFolderTransport", "公開先のファイルを削除できません。\n%1\n%2").arg(Shown(Full(file)), LocalFolder::Reason(error)));
    return true;
}

bool LocalFolderTransport::RemoveEmptyFolder(const QString& folder)
{
    // An empty path would mean the root, which is never removed.
    if (folder.isEmpty() || !PlainWay(folder))
        return false;
    std::error_code error;
    const fs::path where = LocalFolder::NativePath(Full(folder));
    // False without a new sentence when the folder is not empty or is no folder; is_empty is asked
    // only once the type is known.
    if (fs::symlink_status(where, error).type() != fs::file_type::directory || !fs::is_empty(where, error) || error)
        return false;
    return fs::remove(where, error) && !error;
}

}  // namespace Publish
