#include "core/AtomicFile.h"
#include "core/FileStatPlatform.h"

#include <cerrno>

namespace Files {

namespace {

const QString PartialSuffix = QStringLiteral(".quillory-partial");
constexpr int NonceDigits = 8;
// The longest name most file systems take, in bytes of UTF-8 (which is never shorter than
// the name in UTF-16 units, the measure of the Windows file systems).
constexpr qsizetype MaxNameBytes = 255;

// fileName, cut at the end (never inside a surrogate pair) until the partial file's name fits.
QString NamePart(const QString& fileName)
{
    const qsizetype fixedBytes = 2 + NonceDigits + PartialSuffix.size();
    QString part = fileName;
    while (!part.isEmpty() && part.toUtf8().size() + fixedBytes > MaxNameBytes) {
        part.chop(1);
        if (!part.isEmpty() && part.back().isHighSurrogate())
            part.chop(1);
    }
    return part;
}

bool IsLowerHex(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
}

}  // namespace

QString ReplaceResult::Reason() const
{
    QString step;
    switch (FailedStep) {
    case ReplaceStep::None: return QString();
    case ReplaceStep::OpenFolder: step = QStringLiteral("ページのフォルダを開けません"); break;
    case ReplaceStep::InspectPath: step = QStringLiteral("ページのパスを調べられません"); break;
    case ReplaceStep::WriteProtected: step = QStringLiteral("以前のファイルは書き込みが禁止されています"); break;
    case ReplaceStep::CreateNew: step = QStringLiteral("フォルダに新しいファイルを作れません"); break;
    case ReplaceStep::Write: step = QStringLiteral("新しいファイルに書き込めません"); break;
    case ReplaceStep::Sync: step = QStringLiteral("新しいファイルをディスクに書き込めません"); break;
    case ReplaceStep::Close: step = QStringLiteral("新しいファイルを閉じられません"); break;
    case ReplaceStep::Rename: step = QStringLiteral("新しいファイルを以前のファイルと置き換えられません"); break;
    case ReplaceStep::SyncFolder: step = QStringLiteral("フォルダの変更をディスクに書き込めません"); break;
    }
    return step + QStringLiteral(": ") + SystemReason;
}

PathState UntouchedPathState(const QString& path)
{
    const StatResult info = StatPath(path);
    if (info.Error == 0)
        return PathState::EarlierFileKept;
    // No file can stand at a path through a missing folder or a file, or under a name too long.
    if (info.Error == ENOENT || info.Error == ENOTDIR || info.Error == ENAMETOOLONG)
        return PathState::NothingBefore;
    return PathState::Unknown;
}

QString PartialFileName(const QString& fileName, quint32 nonce)
{
    return QLatin1Char('.') + NamePart(fileName) + QLatin1Char('.')
           + QStringLiteral("%1").arg(nonce, NonceDigits, 16, QLatin1Char('0')) + PartialSuffix;
}

bool IsPartialFileNameOf(const QString& candidate, const QString& fileName)
{
    const QString prefix = QLatin1Char('.') + NamePart(fileName) + QLatin1Char('.');
    if (candidate.size() != prefix.size() + NonceDigits + PartialSuffix.size()
        || !candidate.startsWith(prefix) || !candidate.endsWith(PartialSuffix)) {
        return false;
    }
    for (qsizetype i = prefix.size(); i < prefix.size() + NonceDigits; ++i) {
        if (!IsLowerHex(candidate[i]))
            return false;
    }
    return true;
}

bool IsLeftoverContent(const QByteArray& head, qint64 size, const QByteArray& leftoverSignature)
{
    if (leftoverSignature.isEmpty())
        return false;  // nothing to recognise a leftover by: none is removed
    if (size < leftoverSignature.size())
        return head.size() == size && leftoverSignature.startsWith(head);
    return head.startsWith(leftoverSignature);
}

}  // namespace Files
