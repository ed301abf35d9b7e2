// The program's own folder on Windows: reached by its path, with every step checked. A reparse
// point (a symbolic link or a junction) at the folder's name or at a file's name is never gone
// through: the folder is refused, a file left alone. The folder's identity (volume and file
// index) is taken when it is opened, and it is removed only while it still has it. Windows
// keeps no owner that the program could compare as POSIX does: that check is left out here.

#include "core/OwnFolder.h"

#include <QDir>
#include <QRandomGenerator>

#include <utility>

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <string>

namespace Files {

namespace {

// Bounds the search for a free temporary name in WriteAside, so a folder where each try collides
// ends in an error and not in an endless loop.
constexpr int MaxNameTries = 16;

std::wstring Native(const QString& path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

// GetLastError()'s value as the callers take it: a full disk as ENOSPC, the rest unchanged.
int LastError()
{
    // Read first, since a later Windows call may overwrite the thread's last error. For the same
    // reason callers take LastError() before they close or discard anything.
    const DWORD error = GetLastError();
    if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL)
        return ENOSPC;
    return int(error);
}

// Two folders count as the same only when the three numbers agree and both were Known; zeros with
// Known false say nothing about the folder.
struct Identity {
    bool Known = false;
    DWORD Volume = 0;
    DWORD High = 0;
    DWORD Low = 0;
};

// The identity of the folder at path, itself when it is a reparse point.
Identity IdentityOf(const std::wstring& path)
{
    Identity identity;
    // FILE_FLAG_BACKUP_SEMANTICS is needed for CreateFileW to open a folder at all. Only
    // attributes are asked for and all sharing is allowed, so other users of the folder are not
    // held up.
    const HANDLE handle = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return identity;
    BY_HANDLE_FILE_INFORMATION info {};
    if (GetFileInformationByHandle(handle, &info)) {
        identity.Known = true;
        identity.Volume = info.dwVolumeSerialNumber;
        identity.High = info.nFileIndexHigh;
        identity.Low = info.nFileIndexLow;
    }
    CloseHandle(handle);
    return identity;
}

// Also false for INVALID_FILE_ATTRIBUTES, so callers can pass GetFileAttributesW's result straight
// in and a missing file is turned down with the rest.
bool IsPlainFile(DWORD attributes)
{
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !(attributes & FILE_ATTRIBUTE_REPARSE_POINT) && !(attributes & FILE_ATTRIBUTE_DEVICE);
}

}  // namespace

// Starts as Failed, so a folder counts as open only once Open has passed its last check. Error is
// 0 while the folder is open, and stays 0 after RemoveIfEmpty has removed it.
struct OwnFolder::Impl {
    OwnFolder::State State = OwnFolder::State::Failed;
    int Error = 0;
    QString Path;  // with its trailing separator
    QString ParentPath;
    bool Created = false;
    Identity Id;

    std::wstring FileOf(const QString& name) const { return Native(Path + name); }
};

// Defaulted here and not in the header, because destroying or moving m_impl needs the complete
// Impl. A default-made or moved-from folder has no Impl; the accessors below answer for that case.
OwnFolder::OwnFolder() = default;
OwnFolder::~OwnFolder() = default;
OwnFolder::OwnFolder(OwnFolder&& other) noexcept = default;
OwnFolder& OwnFolder::operator=(OwnFolder&& other) noexcept = default;

// Each way out returns a folder with an Impl, so the caller learns the outcome from Status() and
// Error(). With create, a folder that already stands is accepted and Created() stays false.
OwnFolder OwnFolder::Open(const QString& parent, const QString& name, bool create)
{
    OwnFolder folder;
    folder.m_impl = std::make_unique<Impl>();
    Impl& d = *folder.m_impl;
    // The separator is added only where parent lacks one: "C:\Album" and "x" give "C:\Album\x\",
    // and "C:\" and "x" give "C:\x\" without a doubled backslash.
    const bool separated = parent.endsWith(QLatin1Char('/')) || parent.endsWith(QLatin1Char('\\'));
    d.ParentPath = parent;
    d.Path = parent + (separated ? QString() : QStringLiteral("\\")) + name + QLatin1Char('\\');
    const auto fail = [&d](State state, int error) {
        d.State = state;
        d.Error = error;
    };
    // The name must be one plain component. A separator or ".." would lead out of parent, "."
    // would be parent itself, and a colon can name a drive or a file's alternate stream.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QLatin1Char(':')) || name == QLatin1String(".") || name == QLatin1String("..")) {
        fail(State::Failed, ERROR_INVALID_NAME);
        return folder;
    }
    const DWORD parentAttributes = GetFileAttributesW(Native(parent).c_str());
    if (parentAttributes == INVALID_FILE_ATTRIBUTES) {
        fail(State::ParentMissing, LastError());
        return folder;
    }
    if (!(parentAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        fail(State::ParentMissing, ERROR_DIRECTORY);
        return folder;
    }
    const std::wstring own = Native(d.Path);
    if (create) {
        // ERROR_ALREADY_EXISTS is no failure here: what stands at the name is judged by its
        // attributes below, just as when create is false.
        if (CreateDirectoryW(own.c_str(), nullptr))
            d.Created = true;
        else if (GetLastError() != ERROR_ALREADY_EXISTS) {
            fail(State::Failed, LastError());
            return folder;
        }
    }
    const DWORD attributes = GetFileAttributesW(own.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        // Kept in a variable because it is used twice: to tell a folder that is not there
        // (Missing) from one that could not be looked at (Failed), and as the reported error.
        const DWORD error = GetLastError();
        fail(error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? State::Missing : State::Failed, int(error));
        return folder;
    }
    // A junction carries the directory attribute as well, so the directory test below would not
    // tell it from a real folder.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        fail(State::SymbolicLink, ERROR_CANT_ACCESS_FILE);
        return folder;
    }
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        fail(State::NotAFolder, ERROR_DIRECTORY);
        return folder;
    }
    // A failure to read the identity does not fail Open. Id.Known stays false, and RemoveIfEmpty
    // then refuses to remove the folder.
    d.Id = IdentityOf(own);
    d.State = State::Open;
    d.Error = 0;
    return folder;
}

OwnFolder::State OwnFolder::Status() const
{
    return m_impl ? m_impl->State : State::Failed;
}

int OwnFolder::Error() const
{
    return m_impl ? m_impl->Error : int(ERROR_INVALID_HANDLE);
}

QString OwnFolder::Path() const
{
    return m_impl ? m_impl->Path : QString();
}

bool OwnFolder::Created() const
{
    return m_impl && m_impl->Created;
}

// Returns exactly the last count bytes or an empty array, never a shorter piece: a file smaller
// than count, a failed call and a short read all give the empty array.
QByteArray OwnFolder::Tail(const QString& name, qint64 count) const
{
    if (!IsOpen() || count <= 0)
        return QByteArray();
    const std::wstring path = m_impl->FileOf(name);
    if (!IsPlainFile(GetFileAttributesW(path.c_str())))
        return QByteArray();
    // FILE_FLAG_OPEN_REPARSE_POINT covers the time since the attribute check: a link put at the
    // name meanwhile is opened itself, and its target is not read.
    const HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return QByteArray();
    QByteArray tail;
    LARGE_INTEGER size {};
    if (GetFileType(handle) == FILE_TYPE_DISK && GetFileSizeEx(handle, &size) && size.QuadPart >= count) {
        LARGE_INTEGER at {};
        // With a size of 1000 and a count of 100, reading starts at 900. The size test above keeps
        // this from going negative.
        at.QuadPart = size.QuadPart - count;
        tail.resize(qsizetype(count));
        DWORD got = 0;
        if (!SetFilePointerEx(handle, at, nullptr, FILE_BEGIN) ||
            !ReadFile(handle, tail.data(), DWORD(count), &got, nullptr) || qint64(got) != count)
            tail.clear();
    }
    CloseHandle(handle);
    return tail;
}

// The content goes to a temporary file in the same folder, which is then renamed over the name.
// Until the rename the old file stays untouched, so a failed or abandoned write leaves it as it
// was.
OwnFolder::WriteResult OwnFolder::Write(const QString& name, const QByteArray& content, bool sync,
                                        const std::function<bool()>& abandon) const
{
    QString temporary;
    WriteResult result = WriteAside(name, content, sync, &temporary);
    if (!result.Ok())
        return result;
    // Asked as late as possible, after the slow writing and before the target is touched. An
    // abandoned write carries no Error, only the Abandoned mark.
    if (abandon && abandon()) {
        Discard(temporary);
        result.Abandoned = true;
        return result;
    }
    const std::wstring target = m_impl->FileOf(name);
    // A link at the name is replaced itself, not followed.
    if (!MoveFileExW(m_impl->FileOf(temporary).c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | (sync ? MOVEFILE_WRITE_THROUGH : 0))) {
        result.Error = LastError();
        Discard(temporary);
    }
    return result;
}

// Writes the content under a fresh temporary name and sets *temporary only on success. From then
// on the caller owns that file and must rename or discard it; on failure it is discarded here.
OwnFolder::WriteResult OwnFolder::WriteAside(const QString& name, const QByteArray& content, bool sync,
                                             QString* temporary) const
{
    WriteResult result;
    if (!IsOpen()) {
        // A folder removed by RemoveIfEmpty is no longer open although its Error is 0.
        // ERROR_INVALID_HANDLE stands in, since 0 would read as success.
        result.Error = Error() != 0 ? Error() : int(ERROR_INVALID_HANDLE);
        return result;
    }
    QString candidate;
    HANDLE handle = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < MaxNameTries && handle == INVALID_HANDLE_VALUE; ++attempt) {
        // The random number is padded to eight hexadecimal digits: for "index.html" and 0xBEEF the
        // name is ".index.html.0000beef.part".
        candidate = QLatin1Char('.') + name + QLatin1Char('.') +
                    QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')) +
                    QStringLiteral(".part");
        // CREATE_NEW fails on any name that stands, a link too.
        handle = CreateFileW(m_impl->FileOf(candidate).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        // Only a name collision is worth another try; any other error, such as a denied access,
        // would come back with each new name.
        if (handle == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    if (handle == INVALID_HANDLE_VALUE) {
        result.Error = LastError();
        return result;
    }
    int error = 0;
    const char* data = content.constData();
    qint64 left = content.size();
    while (left > 0) {
        DWORD written = 0;
        // WriteFile takes a 32-bit count, so large content goes out in pieces of at most 64 MiB:
        // 150 MiB is written as 64, 64 and 22.
        const DWORD chunk = DWORD(std::min<qint64>(left, 64 * 1024 * 1024));
        if (!WriteFile(handle, data, chunk, &written, nullptr)) {
            error = LastError();
            break;
        }
        // A successful call that wrote nothing is taken as a full disk; without this test the loop
        // would never end.
        if (written == 0) {
            error = ENOSPC;
            break;
        }
        data += written;
        left -= written;
    }
    if (error == 0 && sync && !FlushFileBuffers(handle))
        error = LastError();
    // The handle is closed even after an error, and the first error is the one kept. It must be
    // closed before Discard: it was opened without sharing, so the file could not be deleted while
    // it is open.
    if (!CloseHandle(handle) && error == 0)
        error = LastError();
    if (error != 0) {
        Discard(candidate);
        result.Error = error;
        return result;
    }
    *temporary = candidate;
    return result;
}

OwnFolder::NewFile::~NewFile()
{
    Discard();
}

// The source is emptied, so its destructor does not delete the temporary file that now belongs to
// this object.
OwnFolder::NewFile::NewFile(NewFile&& other) noexcept
    : m_folder(std::exchange(other.m_folder, nullptr)), m_descriptor(std::exchange(other.m_descriptor, -1)),
      m_temporary(std::move(other.m_temporary))
{
    other.m_temporary.clear();
}

OwnFolder::NewFile& OwnFolder::NewFile::operator=(NewFile&& other) noexcept
{
    if (this != &other) {
        // The file held so far is deleted before the other's is taken over; otherwise its
        // temporary would stay in the folder with no owner.
        Discard();
        m_folder = std::exchange(other.m_folder, nullptr);
        m_descriptor = std::exchange(other.m_descriptor, -1);
        m_temporary = std::move(other.m_temporary);
        other.m_temporary.clear();
    }
    return *this;
}

// Deletes the temporary file if one is still held, then forgets it, so a second call or the
// destructor does nothing more.
void OwnFolder::NewFile::Discard()
{
    if (m_folder && !m_temporary.isEmpty())
        m_folder->Discard(m_temporary);
    m_folder = nullptr;
    m_descriptor = -1;
    m_temporary.clear();
}

// Windows has no unnamed files: the new file has its temporary name from the start.
OwnFolder::WriteResult OwnFolder::WriteNew(const QString& name, const QByteArray& content, bool sync,
                                           NewFile* file, bool) const
{
    *file = NewFile();
    QString temporary;
    const WriteResult result = WriteAside(name, content, sync, &temporary);
    // Filled only on success, so a failed write leaves the file empty. It keeps the address of
    // this folder, which must therefore outlive it and not be moved meanwhile.
    if (result.Ok()) {
        file->m_folder = this;
        file->m_temporary = temporary;
    }
    return result;
}

int OwnFolder::PutInPlace(NewFile& file, const QString& name) const
{
    if (file.IsEmpty())
        return int(ERROR_INVALID_HANDLE);
    // The name is taken out first, so that file.Discard() only resets the object and does not
    // delete the file about to be renamed. From here on this method discards it on failure.
    const QString temporary = std::exchange(file.m_temporary, QString());
    file.Discard();
    const int error = PutInPlace(temporary, name);
    if (error != 0)
        Discard(temporary);
    return error;
}

// Returns 0 or the error, and leaves the temporary file standing on failure: discarding it is up
// to the caller.
int OwnFolder::PutInPlace(const QString& temporary, const QString& name) const
{
    if (!IsOpen())
        return Error() != 0 ? Error() : int(ERROR_INVALID_HANDLE);
    // Written through: the rename is on disk when it returns, as Sync expects.
    if (!MoveFileExW(m_impl->FileOf(temporary).c_str(), m_impl->FileOf(name).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return LastError();
    return 0;
}

// A failed deletion is not reported; callers already hold the result that matters to them.
void OwnFolder::Discard(const QString& temporary) const
{
    if (IsOpen())
        DeleteFileW(m_impl->FileOf(temporary).c_str());
}

int OwnFolder::SyncFileSystem() const
{
    // No call syncs a whole volume for a program without administrator rights: each file is
    // synced by itself.
    return ENOSYS;
}

bool OwnFolder::SyncsFileSystem()
{
    return false;
}

// True only when the whole file was read and equals content; any failure gives false, so false
// does not prove that the file differs.
bool OwnFolder::Holds(const QString& name, const QByteArray& content) const
{
    if (!IsOpen())
        return false;
    const std::wstring path = m_impl->FileOf(name);
    if (!IsPlainFile(GetFileAttributesW(path.c_str())))
        return false;
    const HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    bool same = false;
    LARGE_INTEGER size {};
    // Sizes are compared first, so a file of another length is never read.
    if (GetFileType(handle) == FILE_TYPE_DISK && GetFileSizeEx(handle, &size) && size.QuadPart == content.size()) {
        QByteArray held(content.size(), Qt::Uninitialized);
        DWORD got = 0;
        // Empty content skips the read: got stays 0, which matches its size, and an empty file
        // compares equal.
        same = (content.isEmpty() || ReadFile(handle, held.data(), DWORD(held.size()), &got, nullptr))
               && qint64(got) == content.size() && held == content;
    }
    CloseHandle(handle);
    return same;
}

// Lists subfolders and links as well as files. A failed search also gives an empty list, so
// emptiness here is no proof that the folder is empty.
QStringList OwnFolder::Names() const
{
    QStringList names;
    if (!IsOpen())
        return names;
    WIN32_FIND_DATAW found {};
    const HANDLE search = FindFirstFileW(Native(m_impl->Path + QLatin1Char('*')).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        const QString name = QString::fromWCharArray(found.cFileName);
        if (name != QLatin1String(".") && name != QLatin1String(".."))
            names << name;
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

bool OwnFolder::RemoveFile(const QString& name) const
{
    if (!IsOpen())
        return false;
    const std::wstring path = m_impl->FileOf(name);
    if (!IsPlainFile(GetFileAttributesW(path.c_str())))
        return false;
    return DeleteFileW(path.c_str()) != 0;
}

int OwnFolder::Sync() const
{
    // The renames were written through (MOVEFILE_WRITE_THROUGH): nothing is left to sync.
    return IsOpen() ? 0 : (Error() != 0 ? Error() : int(ERROR_INVALID_HANDLE));
}

// Removes the folder only if it is still the one that Open saw, not another put at the same path
// since.
bool OwnFolder::RemoveIfEmpty()
{
    if (!IsOpen() || !Names().isEmpty())
        return false;
    Impl& d = *m_impl;
    const std::wstring own = Native(d.Path);
    const DWORD attributes = GetFileAttributesW(own.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
        !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    const Identity now = IdentityOf(own);
    if (!d.Id.Known || !now.Known || now.Volume != d.Id.Volume || now.High != d.Id.High || now.Low != d.Id.Low)
        return false;
    // RemoveDirectoryW itself refuses a folder that holds anything, which covers a file added
    // after Names() or a listing that failed.
    if (!RemoveDirectoryW(own.c_str()))
        return false;
    d.State = State::Missing;
    return true;
}

}  // namespace Files
