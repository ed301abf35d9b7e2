/*
 * Writes a publish record as sorted JSON, reads it back with a check on each field, and makes and
 * recognises the dot-names that carry a nonce and one of two suffixes. ComposeRecord writes what
 * it is given unchecked, so its paths must already satisfy IsPlainPath, and its digests be 32
 * bytes long, for ParseRecord to accept the result. ParseRecord stops at the first problem and
 * returns its sentence instead of a partial record. LeftoverName and IsPublishLeftover share one
 * name layout and have to change together.
 */
#include "app/PublishRecord.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <algorithm>
#include <cmath>

namespace Publish {

namespace {

const QString FormatName = QStringLiteral("quillory-publish");
// ParseRecord accepts versions from 1 up to this number and refuses higher ones with a message of
// their own.
constexpr int FormatVersion = 1;
// Sizes are stored as JSON numbers: integers up to 2^53 are exact.
constexpr double MaxSize = 9007199254740992.0;

// Lower case only, as toHex() in ComposeRecord writes it; 64 digits stand for the 32 bytes of a
// SHA-256.
bool IsHexDigest(const QString& text)
{
    if (text.size() != 64)
        return false;
    for (const QChar c : text) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    }
    return true;
}

// Starts from a fresh ParsedRecord, so entries read before the problem was found are dropped.
ParsedRecord Refused(const QString& problem)
{
    ParsedRecord parsed;
    parsed.Problem = problem;
    return parsed;
}

// Orders by path, then digest, which puts entries for one path side by side; both the removal of
// repeats in ComposeRecord and the duplicate check in ParseRecord compare neighbours only.
bool PathOrder(const RecordedFile& a, const RecordedFile& b)
{
    if (a.Path != b.Path)
        return a.Path < b.Path;
    return a.Sha256 < b.Sha256;
}

// Builds "." + name + "." + eight hex digits + suffix: "a.jpg" with nonce 0x1a2b gives
// ".a.jpg.00001a2b" and then the suffix. Only the name is shortened when the whole is too long, so
// the tail IsPublishLeftover looks for stays intact.
QString LeftoverName(const QString& name, quint32 nonce, QLatin1StringView suffix)
{
    const QString tail = QStringLiteral(".%1").arg(nonce, 8, 16, QLatin1Char('0')) + suffix;
    QString kept = name;
    // "." + name + tail within one name's bytes; cut at a character, never inside a pair.
    while (!kept.isEmpty() && 1 + kept.toUtf8().size() + tail.size() > MaxNameBytes) {
        kept.chop(1);
        if (!kept.isEmpty() && kept.back().isHighSurrogate())
            kept.chop(1);
    }
    return u'.' + kept + tail;
}

}  // namespace

QString SendingName(const QString& name, quint32 nonce)
{
    return LeftoverName(name, nonce, SendingSuffix);
}

QString AsideName(const QString& name, quint32 nonce)
{
    return LeftoverName(name, nonce, AsideSuffix);
}

// Both outputs may be null and are written only when the whole name matches. The original comes
// back as a null string when the name may have been cut, since the lost characters can't be
// recovered.
bool IsPublishLeftover(const QString& name, bool* aside, QString* original)
{
    const bool isAside = name.endsWith(AsideSuffix);
    if (!isAside && !name.endsWith(SendingSuffix))
        return false;
    const qsizetype suffix = isAside ? AsideSuffix.size() : SendingSuffix.size();
    // "." + at least one character + "." + 8 digits + suffix.
    if (!name.startsWith(u'.') || name.size() < 1 + 1 + 9 + suffix)
        return false;
    // Found from the end because the original name may hold dots itself: in ".a.jpg.00001a2b" plus
    // suffix this is index 6, and the five characters after the leading dot are "a.jpg".
    const qsizetype dot = name.size() - suffix - 9;
    if (name.at(dot) != u'.')
        return false;
    for (qsizetype i = dot + 1; i < dot + 9; ++i) {
        const QChar c = name.at(i);
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    }
    if (aside)
        *aside = isAside;
    if (original) {
        const QString made = name.mid(1, dot - 1);
        // A cut name fills the name's bytes to within one character: one that stops short of
        // that by more was never cut.
        const qsizetype total = name.toUtf8().size();
        *original = total + 4 <= MaxNameBytes ? made : QString();
    }
    return true;
}

bool IsPlainPath(const QString& path)
{
    if (path.isEmpty() || path.toUtf8().size() > MaxPathBytes)
        return false;
    for (const QChar c : path) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c == u'\\')
            return false;
        if (c.isSurrogate())
            return false;  // a lone half of a pair; a pair itself is checked below through UTF-8
    }
    if (QString::fromUtf8(path.toUtf8()) != path)
        return false;
    // Splitting keeps empty parts, so a leading, trailing or doubled slash ("/a", "a/", "a//b") is
    // refused along with "." and "..".
    for (const QStringView name : QStringView(path).split(u'/')) {
        if (name.isEmpty() || name == u"." || name == u".." || name.toUtf8().size() > MaxNameBytes)
            return false;
    }
    return true;
}

QByteArray ComposeRecord(const Record& record)
{
    // Sorted copies leave the caller's record alone and make the output independent of the order
    // in which files and folders were added.
    std::vector<RecordedFile> files = record.Files;
    std::sort(files.begin(), files.end(), PathOrder);
    files.erase(std::unique(files.begin(), files.end()), files.end());
    QJsonArray list;
    for (const RecordedFile& file : files) {
        list.append(QJsonObject{{"path", file.Path},
                                {"size", double(file.Size)},
                                {"sha256", QString::fromLatin1(file.Sha256.toHex())}});
    }
    QStringList folders = record.Folders;
    folders.sort();
    folders.removeDuplicates();
    const QJsonObject root{{"format", FormatName},
                           {"version", FormatVersion},
                           {"complete", record.Complete},
                           {"files", list},
                           {"folders", QJsonArray::fromStringList(folders)}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

ParsedRecord ParseRecord(const QByteArray& content)
{
    // Checked before parsing, so an oversized record costs no JSON work.
    if (content.size() > MaxRecordBytes)
        return Refused(QCoreApplication::translate("PublishRecord", "記録が大きすぎます (%1 バイト)。").arg(content.size()));
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(content, &error);
    if (error.error != QJsonParseError::NoError)
        return Refused(QCoreApplication::translate("PublishRecord", "記録を JSON として読めません (%1 バイト目)。").arg(error.offset + 1));
    const QJsonObject root = document.object();
    if (!document.isObject() || root.value(QStringLiteral("format")).toString() != FormatName)
        return Refused(QCoreApplication::translate("PublishRecord", "Quillory の公開の記録ではありません。"));
    // The version is settled before the remaining fields, so a newer record with another layout is
    // reported as newer, not as malformed. With FormatVersion 1, the values 0 and 1.5 are
    // incorrect and 2 is too new.
    const QJsonValue version = root.value(QStringLiteral("version"));
    if (!version.isDouble() || version.toDouble() != std::floor(version.toDouble()) || version.toDouble() < 1)
        return Refused(QCoreApplication::translate("PublishRecord", "記録の版 (version) が正しくありません。"));
    if (version.toDouble() > FormatVersion)
        return Refused(QCoreApplication::translate("PublishRecord", "新しい版の記録です。このプログラムが読めるのは版 %1 までです。").arg(FormatVersion));
    const QJsonValue complete = root.value(QStringLiteral("complete"));
    if (!complete.isBool())
        return Refused(QCoreApplication::translate("PublishRecord", "記録の complete が true か false ではありません。"));
    const QJsonValue filesValue = root.value(QStringLiteral("files"));
    const QJsonValue foldersValue = root.value(QStringLiteral("folders"));
    if (!filesValue.isArray() || !foldersValue.isArray())
        return Refused(QCoreApplication::translate("PublishRecord", "記録に files か folders の配列がありません。"));
    const QJsonArray files = filesValue.toArray();
    const QJsonArray folders = foldersValue.toArray();
    if (files.size() > MaxRecordFiles || folders.size() > MaxRecordFiles)
        return Refused(QCoreApplication::translate("PublishRecord", "記録のファイルが多すぎます。"));

    ParsedRecord parsed;
    Record& record = parsed.Value;
    record.Complete = complete.toBool();
    record.Files.reserve(size_t(files.size()));
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QJsonObject entry = files.at(i).toObject();
        const QString path = entry.value(QStringLiteral("path")).toString();
        const QJsonValue size = entry.value(QStringLiteral("size"));
        const QString digest = entry.value(QStringLiteral("sha256")).toString();
        if (!files.at(i).isObject() || !IsPlainPath(path) || path == RecordName)
            return Refused(QCoreApplication::translate("PublishRecord", "記録の files[%1] のパスが正しくありません。").arg(i));
        // The range and whole-number tests come before the cast to qint64 below, which then loses
        // nothing.
        if (!size.isDouble() || !(size.toDouble() >= 0 && size.toDouble() <= MaxSize)
            || size.toDouble() != std::floor(size.toDouble()))
            return Refused(QCoreApplication::translate("PublishRecord", "記録の files[%1] の大きさが正しくありません。").arg(i));
        // Needed before fromHex(), which skips invalid characters silently and would yield a
        // shorter digest.
        if (!IsHexDigest(digest))
            return Refused(QCoreApplication::translate("PublishRecord", "記録の files[%1] の sha256 が正しくありません。").arg(i));
        record.Files.push_back({path, qint64(size.toDouble()), QByteArray::fromHex(digest.toLatin1())});
    }
    for (qsizetype i = 0; i < folders.size(); ++i) {
        const QString folder = folders.at(i).toString();
        if (!folders.at(i).isString() || !IsPlainPath(folder))
            return Refused(QCoreApplication::translate("PublishRecord", "記録の folders[%1] のパスが正しくありません。").arg(i));
        record.Folders << folder;
    }
    // A complete record names each path once: two sizes or digests for one file is no record
    // this program wrote.
    std::sort(record.Files.begin(), record.Files.end(), PathOrder);
    // An incomplete record may list one path with different digests; the same path with the same
    // digest is refused in either case, even if the sizes differ.
    for (size_t i = 1; i < record.Files.size(); ++i) {
        const RecordedFile& before = record.Files[i - 1];
        const RecordedFile& file = record.Files[i];
        if (before.Path == file.Path && (record.Complete || before.Sha256 == file.Sha256))
            return Refused(QCoreApplication::translate("PublishRecord", "記録にパス「%1」が二度あります。").arg(file.Path.left(200)));
    }
    // Repeated folders are merged, not refused as repeated files are.
    record.Folders.sort();
    record.Folders.removeDuplicates();
    parsed.Ok = true;
    return parsed;
}

}  // namespace Publish
