// Replacing a file on Windows. The new file has a name of the pattern of PartialFileName from
// the start and is held open without sharing until it is closed, which keeps a replacement
// running at the same time from taking it for a leftover. FlushFileBuffers puts it on disk;
// MoveFileExW with MOVEFILE_WRITE_THROUGH returns only when the move is on disk too, so the
// folder needs no sync of its own. A reparse point at the path (a symbolic link, a junction) is
// never followed: it is refused, as is anything that is not a disk file. On Windows the user's
// right to write the file stands in for the owner test.
//
// Several replacements are put in place one after the other, as CommitReplacements tells for
// Windows: no journal is kept here, so a failure or a stop between two renames leaves the ones
// before it in place, and there is nothing for FinishInterruptedCommit to finish.

#include "core/AtomicFile.h"
#include "core/AtomicFilePlatform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <windows.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace Files {

namespace {

constexpr int MaxNameTries = 100;

QString SystemText(DWORD error)
{
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                            | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    const QString text = length != 0 ? QString::fromWCharArray(buffer, int(length)).trimmed()
                                     : QStringLiteral("error %1").arg(error);
    if (buffer)
        LocalFree(buffer);
    return text;
}

std::wstring Native(const QString& path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

// A handle that is closed when it goes, for those whose close has nothing to report.
class Handle {
public:
    explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : m_handle(handle) {}
    ~Handle() { Reset(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    HANDLE Get() const { return m_handle; }
    bool IsOpen() const { return m_handle != INVALID_HANDLE_VALUE; }
    void Reset(HANDLE handle = INVALID_HANDLE_VALUE)
    {
        if (IsOpen())
            CloseHandle(m_handle);
        m_handle = handle;
    }
    HANDLE Release()
    {
        const HANDLE handle = m_handle;
        m_handle = INVALID_HANDLE_VALUE;
        return handle;
    }

private:
    HANDLE m_handle;
};

bool IsMissing(DWORD error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

bool SameFile(const WIN32_FILE_ATTRIBUTE_DATA& a, const WIN32_FILE_ATTRIBUTE_DATA& b)
{
    return a.nFileSizeHigh == b.nFileSizeHigh && a.nFileSizeLow == b.nFileSizeLow
           && CompareFileTime(&a.ftLastWriteTime, &b.ftLastWriteTime) == 0;
}

// What stands at a path, looked at without following a reparse point, reading no more of a
// file than the signature's length.
TargetState InspectPath(const std::wstring& path, const Signature& signature)
{
    TargetState state;
    WIN32_FILE_ATTRIBUTE_DATA attributes {};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &attributes)) {
        state.Error = int(GetLastError());
        state.Kind = IsMissing(DWORD(state.Error)) ? Target::Missing : Target::Unknown;
        return state;
    }
    if (attributes.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) {
        state.Kind = Target::NotRegular;
        return state;
    }
    Handle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.IsOpen()) {
        // A file this user may not read: its content cannot tell it as the program's own.
        state.Kind = Target::Foreign;
        return state;
    }
    if (GetFileType(file.Get()) != FILE_TYPE_DISK) {
        state.Kind = Target::NotRegular;
        return state;
    }
    state.Kind = Target::Foreign;
    if (!signature.IsEmpty()) {
        QByteArray head(signature.Longest(), Qt::Uninitialized);
        DWORD read = 0;
        if (ReadFile(file.Get(), head.data(), DWORD(head.size()), &read, nullptr)) {
            head.truncate(qsizetype(read));
            if (signature.Begins(head))
                state.Kind = Target::Own;
        }
    }
    return state;
}

ReplaceStep Refusal(const TargetState& state, Existing existing)
{
    switch (state.Kind) {
    case Target::Missing:
    case Target::Own: return ReplaceStep::None;
    case Target::Foreign: return existing == Existing::AnyRegular ? ReplaceStep::None : ReplaceStep::NotOwnFile;
    case Target::NotRegular: return ReplaceStep::NotRegularFile;
    case Target::OtherOwner: return ReplaceStep::OtherOwner;
    case Target::Unknown: break;
    }
    return ReplaceStep::InspectPath;
}

// Removes the files of interrupted replacements of any of fileNames in the folder, by the rule
// told above PartialFileName in AtomicFile.h. A file that another replacement holds open cannot
// be opened here and is passed over; on Windows the user's right to delete the file stands in
// for the owner test. Nothing here can fail the replacement.
void RemoveLeftovers(const QString& folder, const QStringList& fileNames, const Signature& signature)
{
    WIN32_FIND_DATAW found {};
    const HANDLE find = FindFirstFileW(Native(folder + QStringLiteral("/.*") + PartialSuffix).c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        const QString name = QString::fromWCharArray(found.cFileName);
        if (std::none_of(fileNames.begin(), fileNames.end(),
                         [&](const QString& fileName) { return IsPartialFileNameOf(name, fileName); })
            || (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
            continue;
        }
        Handle candidate(CreateFileW(Native(folder + QLatin1Char('/') + name).c_str(), GENERIC_READ | DELETE,
                                     FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT,
                                     nullptr));
        LARGE_INTEGER size {};
        if (!candidate.IsOpen() || !GetFileSizeEx(candidate.Get(), &size))
            continue;
        QByteArray head(signature.Longest(), Qt::Uninitialized);
        DWORD read = 0;
        if (!ReadFile(candidate.Get(), head.data(), DWORD(head.size()), &read, nullptr))
            continue;
        head.truncate(qsizetype(read));
        if (IsLeftoverContent(head, qint64(size.QuadPart), signature)) {
            FILE_DISPOSITION_INFO dispose {};
            dispose.DeleteFile = TRUE;
            SetFileInformationByHandle(candidate.Get(), FileDispositionInfo, &dispose, sizeof dispose);
        }
    } while (FindNextFileW(find, &found));
    FindClose(find);
}

class Replacement final : public Platform::FileReplacement {
public:
    explicit Replacement(const QString& path)
    {
        const QFileInfo target(path);
        m_folderPath = target.absolutePath();
        m_fileName = target.fileName();
        m_target = Native(target.absoluteFilePath());
    }
    ~Replacement() override = default;

    ReplaceResult Prepare(const QByteArray& content, const Signature& signature, Existing existing,
                          Leftovers leftovers) override;
    // MoveFileExW with MOVEFILE_WRITE_THROUGH puts the move on disk before it returns: there
    // is no folder of its own to sync.
    ReplaceResult Commit(bool syncFolder) override;
    void Abandon() override;
    ReplaceResult SyncFolder() override { return ReplaceResult(); }
    bool SameFolderAs(const FileReplacement& other) const override
    {
        return static_cast<const Replacement&>(other).m_folderPath.compare(m_folderPath, Qt::CaseInsensitive) == 0;
    }

private:
    ReplaceResult Fail(ReplaceStep step, DWORD error);
    ReplaceResult FailUntouched(ReplaceStep step, DWORD error);
    ReplaceResult Refuse(ReplaceStep step, const TargetState& state);
    PathState StateAfterFailure() const;

    Files::Signature m_signature;
    Existing m_policy = Existing::Own;
    QString m_folderPath;
    QString m_fileName;
    std::wstring m_target;

    bool m_existed = false;
    WIN32_FILE_ATTRIBUTE_DATA m_existing {};
    Handle m_file;
    std::wstring m_partial;  // the new file's path, once it exists
};

ReplaceResult Replacement::Prepare(const QByteArray& content, const Signature& signature, Existing existing,
                                   Leftovers leftovers)
{
    if (m_fileName.isEmpty())
        return FailUntouched(ReplaceStep::InspectPath, ERROR_DIRECTORY);
    m_signature = signature;
    m_policy = existing;

    const DWORD folder = GetFileAttributesW(Native(m_folderPath).c_str());
    if (folder == INVALID_FILE_ATTRIBUTES)
        return FailUntouched(ReplaceStep::OpenFolder, GetLastError());
    if ((folder & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return FailUntouched(ReplaceStep::OpenFolder, ERROR_DIRECTORY);

    const TargetState seen = InspectPath(m_target, signature);
    if (const ReplaceStep refused = Refusal(seen, existing); refused != ReplaceStep::None)
        return Refuse(refused, seen);
    if (GetFileAttributesExW(m_target.c_str(), GetFileExInfoStandard, &m_existing)) {
        m_existed = true;
        if (m_existing.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            return FailUntouched(ReplaceStep::InspectPath, ERROR_DIRECTORY);
        if (m_existing.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
            return FailUntouched(ReplaceStep::WriteProtected, ERROR_ACCESS_DENIED);
    } else if (!IsMissing(GetLastError())) {
        return FailUntouched(ReplaceStep::InspectPath, GetLastError());
    }

    if (leftovers == Leftovers::Remove)
        RemoveLeftovers(m_folderPath, QStringList{m_fileName}, signature);

    for (int attempt = 0; attempt < MaxNameTries && !m_file.IsOpen(); ++attempt) {
        const std::wstring partial = Native(m_folderPath + QLatin1Char('/')
                                            + PartialFileName(m_fileName, QRandomGenerator::global()->generate()));
        m_file.Reset(CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                 nullptr));
        if (m_file.IsOpen())
            m_partial = partial;
        else if (GetLastError() != ERROR_FILE_EXISTS)
            return Fail(ReplaceStep::CreateNew, GetLastError());
    }
    if (!m_file.IsOpen())
        return Fail(ReplaceStep::CreateNew, ERROR_FILE_EXISTS);

    const char* data = content.constData();
    qsizetype left = content.size();
    while (left > 0) {
        const DWORD chunk = DWORD((std::min)(left, qsizetype(1) << 30));
        DWORD written = 0;
        if (!WriteFile(m_file.Get(), data, chunk, &written, nullptr))
            return Fail(ReplaceStep::Write, GetLastError());
        if (written == 0)
            return Fail(ReplaceStep::Write, ERROR_WRITE_FAULT);
        data += written;
        left -= written;
    }
    if (!FlushFileBuffers(m_file.Get()))
        return Fail(ReplaceStep::Sync, GetLastError());
    if (!CloseHandle(m_file.Release()))
        return Fail(ReplaceStep::Close, GetLastError());
    return ReplaceResult();
}

ReplaceResult Replacement::Commit(bool)
{
    // What stands at the path is looked at again right before the move.
    const TargetState seen = InspectPath(m_target, m_signature);
    if (const ReplaceStep refused = Refusal(seen, m_policy); refused != ReplaceStep::None) {
        ReplaceResult result = Refuse(refused, seen);
        Abandon();
        return result;
    }
    if (!MoveFileExW(m_partial.c_str(), m_target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return Fail(ReplaceStep::Rename, GetLastError());
    m_partial.clear();
    return ReplaceResult();
}

void Replacement::Abandon()
{
    m_file.Reset();
    if (!m_partial.empty())
        DeleteFileW(m_partial.c_str());
    m_partial.clear();
}

ReplaceResult Replacement::Fail(ReplaceStep step, DWORD error)
{
    ReplaceResult result;
    result.FailedStep = step;
    result.Error = int(error);
    result.SystemReason = SystemText(error);
    m_file.Reset();
    if (!m_partial.empty())
        DeleteFileW(m_partial.c_str());
    result.State = StateAfterFailure();
    return result;
}

ReplaceResult Replacement::Refuse(ReplaceStep step, const TargetState& state)
{
    ReplaceResult result;
    result.FailedStep = step;
    result.Error = state.Error;
    if (step == ReplaceStep::NotRegularFile)
        result.SystemReason = QCoreApplication::translate("AtomicFile", "フォルダ、リンク、デバイスのいずれかです");
    else if (step == ReplaceStep::NotOwnFile)
        result.SystemReason = QCoreApplication::translate("AtomicFile", "このプログラムのページの始まりがありません");
    else
        result.SystemReason = SystemText(DWORD(state.Error));
    result.State = state.Kind == Target::Unknown ? PathState::Unknown : PathState::EarlierFileKept;
    return result;
}

ReplaceResult Replacement::FailUntouched(ReplaceStep step, DWORD error)
{
    ReplaceResult result;
    result.FailedStep = step;
    result.Error = int(error);
    result.SystemReason = SystemText(error);
    result.State = UntouchedPathState(m_folderPath + QLatin1Char('/') + m_fileName);
    return result;
}

PathState Replacement::StateAfterFailure() const
{
    if (GetFileAttributesW(Native(m_folderPath).c_str()) == INVALID_FILE_ATTRIBUTES && IsMissing(GetLastError()))
        return PathState::FolderGone;
    WIN32_FILE_ATTRIBUTE_DATA now {};
    if (GetFileAttributesExW(m_target.c_str(), GetFileExInfoStandard, &now))
        return m_existed && SameFile(now, m_existing) ? PathState::EarlierFileKept : PathState::Unknown;
    if (IsMissing(GetLastError()))
        return m_existed ? PathState::Unknown : PathState::NothingBefore;
    return PathState::Unknown;
}

}  // namespace

namespace Platform {

std::unique_ptr<FileReplacement> NewReplacement(const QString& path)
{
    return std::make_unique<Replacement>(path);
}

ReplaceResult NotPrepared()
{
    ReplaceResult result;
    result.FailedStep = ReplaceStep::Rename;
    result.Error = int(ERROR_INVALID_FUNCTION);
    result.SystemReason = SystemText(ERROR_INVALID_FUNCTION);
    return result;
}

// One rename after the other: no journal on Windows (see the top of this file).
ReplaceResult CommitTogether(const std::vector<FileReplacement*>& replacements, qsizetype* failedIndex,
                             qsizetype* inPlace)
{
    for (size_t i = 0; i < replacements.size(); ++i) {
        const ReplaceResult result = replacements[i]->Commit(false);
        if (!result.Ok()) {
            *failedIndex = qsizetype(i);
            *inPlace = qsizetype(i);
            for (size_t j = i + 1; j < replacements.size(); ++j)
                replacements[j]->Abandon();
            return result;
        }
    }
    *inPlace = qsizetype(replacements.size());
    return ReplaceResult();
}

Interrupted FinishInterruptedIn(const QString&, const QString&, const QByteArray&)
{
    return Interrupted::None;
}

TargetState Inspect(const QString& path, const Signature& signature)
{
    if (QFileInfo(path).fileName().isEmpty()) {
        TargetState state;
        state.Kind = Target::NotRegular;
        return state;
    }
    return InspectPath(Native(QFileInfo(path).absoluteFilePath()), signature);
}

void RemoveLeftoversIn(const QString& folder, const QStringList& fileNames, const Signature& signature)
{
    RemoveLeftovers(folder, fileNames, signature);
}

}  // namespace Platform

}  // namespace Files
