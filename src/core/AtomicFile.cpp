/*
 * Holds the part of replacing files that does not depend on the platform: the names of new files,
 * backups and journals, the messages for failed steps, and the state of a prepared replacement.
 * The work on disk goes through a Platform::FileReplacement, first Prepare, then Commit or
 * Abandon. ReplaceFile runs Prepare and Commit in one call, PreparedReplacement keeps the object
 * between the two, and CommitReplacements hands a batch to the platform together. The committed
 * flag decides who cleans up: once it is set, PreparedReplacement no longer asks the platform to
 * abandon the new file.
 */
#include "core/AtomicFile.h"
#include "core/AtomicFilePlatform.h"
#include "core/FileStatPlatform.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace Files {

namespace {

constexpr int NonceDigits = 8;
// The longest name most file systems take, in bytes of UTF-8 (which is never shorter than
// the name in UTF-16 units, the measure of the Windows file systems).
constexpr qsizetype MaxNameBytes = 255;

// fileName, cut at the end (never inside a surrogate pair) until a name of the program's own
// with the longest of the suffixes fits.
QString NamePart(const QString& fileName)
{
    // Two dots, 8 digits and the 17 characters of PartialSuffix make 27 bytes, which leaves 228
    // for the name: 100 characters of three bytes each are cut to 76.
    const qsizetype fixedBytes = 2 + NonceDigits + PartialSuffix.size();
    // The cut is measured with PartialSuffix for all three kinds of name, so it must be the
    // longest.
    static_assert(PartialSuffix.size() >= BackupSuffix.size() && PartialSuffix.size() >= JournalSuffix.size());
    QString part = fileName;
    while (!part.isEmpty() && part.toUtf8().size() + fixedBytes > MaxNameBytes) {
        part.chop(1);
        // Cutting one unit off a surrogate pair leaves its high half at the end, which has to go
        // too.
        if (!part.isEmpty() && part.back().isHighSurrogate())
            part.chop(1);
    }
    return part;
}

// Upper-case digits do not count, as OwnFileName writes none.
bool IsLowerHex(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
}

QString OwnFileName(const QString& fileName, quint32 nonce, QLatin1StringView suffix)
{
    // "index.html" with nonce 0x1a2b and PartialSuffix gives
    // ".index.html.00001a2b.quillory-partial". The number is formatted by itself, so a "%1" within
    // a file name stays as it is.
    return QLatin1Char('.') + NamePart(fileName) + QLatin1Char('.')
           + QStringLiteral("%1").arg(nonce, NonceDigits, 16, QLatin1Char('0')) + suffix;
}

bool IsOwnFileNameOf(const QString& candidate, const QString& fileName, QLatin1StringView suffix)
{
    // The name is cut as in OwnFileName, so a shortened name is still recognised. Long names that
    // differ only after the cut share one pattern.
    const QString prefix = QLatin1Char('.') + NamePart(fileName) + QLatin1Char('.');
    // The exact length keeps prefix and suffix from overlapping and leaves just the eight digits
    // between them for the loop.
    if (candidate.size() != prefix.size() + NonceDigits + suffix.size() || !candidate.startsWith(prefix)
        || !candidate.endsWith(suffix)) {
        return false;
    }
    for (qsizetype i = prefix.size(); i < prefix.size() + NonceDigits; ++i) {
        if (!IsLowerHex(candidate[i]))
            return false;
    }
    return true;
}

}  // namespace

QString ReplaceResult::Reason() const
{
    QString step;
    switch (FailedStep) {
    case ReplaceStep::None: return QString();
    case ReplaceStep::OpenFolder: step = QCoreApplication::translate("AtomicFile", "ページのフォルダを開けません"); break;
    case ReplaceStep::InspectPath: step = QCoreApplication::translate("AtomicFile", "ページのパスを調べられません"); break;
    case ReplaceStep::WriteProtected: step = QCoreApplication::translate("AtomicFile", "以前のファイルは書き込みが禁止されています"); break;
    case ReplaceStep::CreateNew: step = QCoreApplication::translate("AtomicFile", "フォルダに新しいファイルを作れません"); break;
    case ReplaceStep::Write: step = QCoreApplication::translate("AtomicFile", "新しいファイルに書き込めません"); break;
    case ReplaceStep::Sync: step = QCoreApplication::translate("AtomicFile", "新しいファイルをディスクに書き込めません"); break;
    case ReplaceStep::Close: step = QCoreApplication::translate("AtomicFile", "新しいファイルを閉じられません"); break;
    case ReplaceStep::Rename: step = QCoreApplication::translate("AtomicFile", "新しいファイルを以前のファイルと置き換えられません"); break;
    case ReplaceStep::SyncFolder: step = QCoreApplication::translate("AtomicFile", "フォルダの変更をディスクに書き込めません"); break;
    case ReplaceStep::NotRegularFile:
        step = QCoreApplication::translate("AtomicFile", "ページのパスにあるのは通常のファイルではないため、置き換えません");
        break;
    case ReplaceStep::OtherOwner:
        step = QCoreApplication::translate("AtomicFile", "ページのパスにあるファイルはほかのユーザーのものなので、置き換えません");
        break;
    case ReplaceStep::NotOwnFile:
        step = QCoreApplication::translate("AtomicFile", "ページのパスにあるファイルはこのプログラムが書いたものではないため、置き換えません");
        break;
    case ReplaceStep::Journal:
        step = QCoreApplication::translate("AtomicFile", "ページをまとめて置き換えるための記録を作れません");
        break;
    }
    return step + QStringLiteral(": ") + SystemReason;
}

PathState UntouchedPathState(const QString& path)
{
    const StatResult info = StatPath(path);
    // Only the error is looked at, so whatever stands at the path counts as kept, a folder too.
    if (info.Error == 0)
        return PathState::EarlierFileKept;
    // No file can stand at a path through a missing folder or a file, or under a name too long.
    if (info.Error == ENOENT || info.Error == ENOTDIR || info.Error == ENAMETOOLONG)
        return PathState::NothingBefore;
    // Other errors, such as a denied access, leave open whether a file stands there.
    return PathState::Unknown;
}

QString PartialFileName(const QString& fileName, quint32 nonce)
{
    return OwnFileName(fileName, nonce, PartialSuffix);
}

bool IsPartialFileNameOf(const QString& candidate, const QString& fileName)
{
    return IsOwnFileNameOf(candidate, fileName, PartialSuffix);
}

QString BackupFileName(const QString& fileName, quint32 nonce)
{
    return OwnFileName(fileName, nonce, BackupSuffix);
}

bool IsBackupFileNameOf(const QString& candidate, const QString& fileName)
{
    return IsOwnFileNameOf(candidate, fileName, BackupSuffix);
}

QString JournalFileName(const QString& firstFileName, quint32 nonce)
{
    return OwnFileName(firstFileName, nonce, JournalSuffix);
}

bool IsJournalFileNameOf(const QString& candidate, const QString& firstFileName)
{
    return IsOwnFileNameOf(candidate, firstFileName, JournalSuffix);
}

bool IsLeftoverContent(const QByteArray& head, qint64 size, const Signature& leftoverSignature)
{
    // With no start to recognise a leftover by, none is removed.
    return leftoverSignature.IsLeftover(head, size);
}

ReplaceResult ReplaceFile(const QString& path, const QByteArray& content, const Signature& signature,
                          Existing existing)
{
    const std::unique_ptr<Platform::FileReplacement> replacement = Platform::NewReplacement(path);
    const ReplaceResult result = replacement->Prepare(content, signature, existing, Leftovers::Remove);
    // Commit runs only after a Prepare that succeeded; the result of a failed one goes to the
    // caller as it is.
    if (!result.Ok())
        return result;
    return replacement->Commit(true);
}

void RemoveLeftovers(const QStringList& paths, const Signature& leftoverSignature)
{
    // The names of each folder, the folders in the order of their first path.
    std::vector<std::pair<QString, QStringList>> folders;
    // For /a/x.html, /b/y.html and /a/z.html this collects /a with x.html and z.html, then /b with
    // y.html, and so makes two looks instead of three.
    for (const QString& path : paths) {
        const QFileInfo target(path);
        // A path that ends in a slash names no file, so there is no leftover name to look for.
        if (target.fileName().isEmpty())
            continue;
        // The absolute form lets a relative and an absolute path into one folder fall into the
        // same group.
        const QString folder = target.absolutePath();
        auto found = std::find_if(folders.begin(), folders.end(),
                                  [&](const std::pair<QString, QStringList>& entry) { return entry.first == folder; });
        // insert may move the vector's elements, so found is taken anew from its result.
        if (found == folders.end())
            found = folders.insert(folders.end(), {folder, QStringList()});
        found->second << target.fileName();
    }
    for (const auto& [folder, fileNames] : folders)
        Platform::RemoveLeftoversIn(folder, fileNames, leftoverSignature);
}

// Made by a Prepare that succeeded and dropped by Abandon. After a Commit it stays, with committed
// set, whether or not the commit succeeded.
struct PreparedReplacement::Impl {
    std::unique_ptr<Platform::FileReplacement> replacement;  // prepared
    bool committed = false;
};

// The special members are defined here because unique_ptr can destroy an Impl only where the type
// is complete.
PreparedReplacement::PreparedReplacement() = default;
PreparedReplacement::PreparedReplacement(PreparedReplacement&&) noexcept = default;
PreparedReplacement& PreparedReplacement::operator=(PreparedReplacement&& other) noexcept
{
    // Without this check, assigning an object to itself would abandon the very replacement it is
    // to keep.
    if (this != &other) {
        // The replacement held so far is abandoned first, so that its new file does not stay
        // behind in the folder.
        Abandon();
        m_impl = std::move(other.m_impl);
    }
    return *this;
}

PreparedReplacement::~PreparedReplacement()
{
    Abandon();
}

ReplaceResult PreparedReplacement::Prepare(const QString& path, const QByteArray& content,
                                           const Signature& signature, Existing existing, Leftovers leftovers)
{
    // An object holds one replacement at most. The earlier one is given up even when the new
    // Prepare then fails, which leaves the object unprepared.
    Abandon();
    std::unique_ptr<Platform::FileReplacement> replacement = Platform::NewReplacement(path);
    const ReplaceResult result = replacement->Prepare(content, signature, existing, leftovers);
    if (result.Ok())
        m_impl = std::make_unique<Impl>(Impl{std::move(replacement)});
    return result;
}

bool PreparedReplacement::IsPrepared() const
{
    return m_impl && !m_impl->committed;
}

ReplaceResult PreparedReplacement::Commit(bool syncFolder)
{
    if (!IsPrepared())
        return Platform::NotPrepared();
    // Set before the call, so that after a failed Commit too, a second one answers NotPrepared and
    // the destructor does not abandon.
    m_impl->committed = true;
    return m_impl->replacement->Commit(syncFolder);
}

void PreparedReplacement::Abandon()
{
    // After a commit only the memory is released. A second call finds m_impl null and does
    // nothing.
    if (m_impl && !m_impl->committed)
        m_impl->replacement->Abandon();
    m_impl.reset();
}

ReplaceResult CommitReplacements(std::vector<PreparedReplacement>& replacements, qsizetype* failedIndex,
                                 qsizetype* inPlace)
{
    // Both results get a value before anything can return, and either pointer may be null.
    if (failedIndex)
        *failedIndex = -1;
    if (inPlace)
        *inPlace = 0;
    std::vector<Platform::FileReplacement*> prepared;
    for (qsizetype i = 0; i < qsizetype(replacements.size()); ++i) {
        if (!replacements[size_t(i)].IsPrepared()) {
            // One unprepared element gives up the whole batch before any rename: the new files of
            // the others are removed, and *inPlace stays 0.
            for (PreparedReplacement& replacement : replacements)
                replacement.Abandon();
            if (failedIndex)
                *failedIndex = i;
            return Platform::NotPrepared();
        }
        // These pointers are borrowed: the elements of replacements go on owning the objects while
        // CommitTogether runs.
        prepared.push_back(replacements[size_t(i)].m_impl->replacement.get());
    }
    // From here every new file is either renamed or removed by the platform's part.
    for (PreparedReplacement& replacement : replacements)
        replacement.m_impl->committed = true;
    qsizetype failed = -1;
    qsizetype placed = 0;
    const ReplaceResult result = Platform::CommitTogether(prepared, &failed, &placed);
    if (failedIndex)
        *failedIndex = result.Ok() ? -1 : failed;
    // When renames run one after the other and the third of three fails, *failedIndex is 2 and
    // *inPlace is 2; when the backups are put back, *inPlace is 0.
    if (inPlace)
        *inPlace = result.Ok() ? qsizetype(replacements.size()) : placed;
    return result;
}

Interrupted FinishInterruptedCommit(const QString& firstPath, const Signature& signature)
{
    const QFileInfo first(firstPath);
    // Journal names are made from the first file's name, so a path without one can have no
    // journal.
    if (first.fileName().isEmpty())
        return Interrupted::None;
    return Platform::FinishInterruptedIn(first.path(), first.fileName(), signature);
}

TargetState InspectTarget(const QString& path, const Signature& signature)
{
    return Platform::Inspect(path, signature);
}

}  // namespace Files
