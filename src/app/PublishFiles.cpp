#include "app/PublishFiles.h"

#include "app/PublishRecord.h"
#include "core/AtomicFile.h"
#include "core/PageWriter.h"
#include "core/Parallel.h"
#include "core/TextEncoding.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace Publish {

namespace {

// A page is read back whole; a larger file is no page of this program.
constexpr qint64 MaxPageBytes = 512ll * 1024 * 1024;
constexpr int MaxListed = 10;
// How much of a page is looked at to tell a page of the program's.
constexpr qsizetype HeadBytes = 1024;

bool IsSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

bool StartsWithAt(QStringView text, qsizetype at, QLatin1StringView word)
{
    return text.mid(at, word.size()).compare(word, Qt::CaseInsensitive) == 0;
}

// The character references of an attribute's value decoded, as a browser reads it: numeric
// ones and the few named ones a page may carry. Others stay as written.
QString DecodeReferences(QStringView value)
{
    if (!value.contains(u'&'))
        return value.toString();
    static const std::pair<QLatin1StringView, char16_t> named[] = {
        {QLatin1StringView("amp"), u'&'}, {QLatin1StringView("lt"), u'<'}, {QLatin1StringView("gt"), u'>'},
        {QLatin1StringView("quot"), u'"'}, {QLatin1StringView("apos"), u'\''}, {QLatin1StringView("nbsp"), 0xA0},
    };
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != u'&') {
            out += c;
            continue;
        }
        const qsizetype semicolon = value.indexOf(u';', i + 1);
        if (semicolon < 0 || semicolon - i > 12) {
            out += c;
            continue;
        }
        const QStringView body = value.mid(i + 1, semicolon - i - 1);
        bool done = false;
        if (body.startsWith(u'#')) {
            bool ok = false;
            const bool hex = body.size() > 1 && (body.at(1) == u'x' || body.at(1) == u'X');
            const uint code = body.mid(hex ? 2 : 1).toUInt(&ok, hex ? 16 : 10);
            if (ok && code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF)) {
                out += QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
                done = true;
            }
        } else {
            for (const auto& [name, character] : named) {
                if (body == name) {
                    out += QChar(character);
                    done = true;
                    break;
                }
            }
        }
        if (done)
            i = semicolon;
        else
            out += c;
    }
    return out;
}

// A URL's percent escapes undone as UTF-8, as a browser finds a file from a URL; a broken
// escape stays as written.
QString DecodePercents(const QString& text)
{
    if (!text.contains(u'%'))
        return text;
    return QString::fromUtf8(QByteArray::fromPercentEncoding(text.toUtf8()));
}

// One value of an attribute that names a file, classified; nothing for a web address, a
// reference within the page or an empty one.
void AddReference(std::vector<Reference>& out, QString value)
{
    value = value.trimmed();
    if (value.isEmpty() || value.startsWith(u'#') || value.startsWith(u'?'))
        return;
    // Browsers read a backslash as a slash in these URLs.
    QString url = value;
    url.replace(u'\\', u'/');
    if (url.startsWith(QLatin1String("//")))
        return;  // another host's
    // A scheme: letters, digits, "+", "-", "." before the first ":", ahead of any "/".
    const qsizetype colon = url.indexOf(u':');
    const qsizetype slash = url.indexOf(u'/');
    if (colon > 0 && (slash < 0 || colon < slash)) {
        bool scheme = url.at(0).isLetter() && url.at(0).unicode() < 0x80;
        for (qsizetype i = 1; i < colon && scheme; ++i) {
            const QChar c = url.at(i);
            scheme = c.unicode() < 0x80 && (c.isLetterOrNumber() || c == u'+' || c == u'-' || c == u'.');
        }
        if (scheme) {
            // "C:/..." is a drive and "file:" this machine's files: both absolute.
            if (colon == 1 || url.left(colon).compare(QLatin1String("file"), Qt::CaseInsensitive) == 0)
                out.push_back({Reference::Kind::Absolute, value, QString()});
            return;  // http:, https:, mailto:, data:, javascript: ... are no files here
        }
    }
    if (url.startsWith(u'/')) {
        out.push_back({Reference::Kind::Absolute, value, QString()});
        return;
    }
    const qsizetype end = std::min(url.indexOf(u'?') < 0 ? url.size() : url.indexOf(u'?'),
                                   url.indexOf(u'#') < 0 ? url.size() : url.indexOf(u'#'));
    const QString path = DecodePercents(url.left(end));
    if (path.isEmpty())
        return;
    out.push_back({Reference::Kind::Relative, value, path});
}

// The url() references of a style sheet.
void AddStyleReferences(std::vector<Reference>& out, QStringView css)
{
    qsizetype at = 0;
    while ((at = css.indexOf(QLatin1String("url("), at, Qt::CaseInsensitive)) >= 0) {
        const qsizetype start = at + 4;
        const qsizetype close = css.indexOf(u')', start);
        if (close < 0)
            return;
        QStringView inner = css.mid(start, close - start).trimmed();
        if (inner.size() >= 2 && (inner.front() == u'"' || inner.front() == u'\'') && inner.back() == inner.front())
            inner = inner.mid(1, inner.size() - 2);
        AddReference(out, inner.toString());
        at = close + 1;
    }
}

void AddSourceSet(std::vector<Reference>& out, const QString& value)
{
    // "a.jpg 1x, b.jpg 2x": each candidate's URL up to its first space.
    for (const QStringView candidate : QStringView(value).split(u',')) {
        const QStringView trimmed = candidate.trimmed();
        qsizetype space = 0;
        while (space < trimmed.size() && !IsSpace(trimmed.at(space)))
            ++space;
        AddReference(out, trimmed.left(space).toString());
    }
}

QString Listed(const QStringList& items)
{
    QStringList shown = items.mid(0, MaxListed);
    if (items.size() > MaxListed)
        shown << QCoreApplication::translate("PublishFiles", "ほか %1 件").arg(items.size() - MaxListed);
    return shown.join(u'\n');
}

bool IsHiddenPath(const QString& path)
{
    for (const QStringView name : QStringView(path).split(u'/')) {
        if (name.startsWith(u'.'))
            return true;
    }
    return false;
}

}  // namespace

std::vector<Reference> PageReferences(const QString& page)
{
    std::vector<Reference> out;
    const QStringView text(page);
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size) {
        const qsizetype open = text.indexOf(u'<', i);
        if (open < 0)
            break;
        if (StartsWithAt(text, open, QLatin1StringView("<!--"))) {
            const qsizetype end = text.indexOf(QLatin1String("-->"), open + 4);
            i = end < 0 ? size : end + 3;
            continue;
        }
        qsizetype p = open + 1;
        if (p >= size || !(text.at(p).isLetter() && text.at(p).unicode() < 0x80)) {
            i = open + 1;
            continue;
        }
        const qsizetype nameStart = p;
        while (p < size && !IsSpace(text.at(p)) && text.at(p) != u'>' && text.at(p) != u'/')
            ++p;
        const QString tag = text.mid(nameStart, p - nameStart).toString().toLower();
        // The attributes, up to the tag's end.
        while (p < size && text.at(p) != u'>') {
            while (p < size && (IsSpace(text.at(p)) || text.at(p) == u'/'))
                ++p;
            if (p >= size || text.at(p) == u'>')
                break;
            const qsizetype attributeStart = p;
            while (p < size && !IsSpace(text.at(p)) && text.at(p) != u'=' && text.at(p) != u'>')
                ++p;
            const QString attribute = text.mid(attributeStart, p - attributeStart).toString().toLower();
            while (p < size && IsSpace(text.at(p)))
                ++p;
            if (p >= size || text.at(p) != u'=')
                continue;  // an attribute without a value
            ++p;
            while (p < size && IsSpace(text.at(p)))
                ++p;
            QStringView value;
            if (p < size && (text.at(p) == u'"' || text.at(p) == u'\'')) {
                const QChar quote = text.at(p);
                const qsizetype close = text.indexOf(quote, p + 1);
                const qsizetype end = close < 0 ? size : close;
                value = text.mid(p + 1, end - p - 1);
                p = close < 0 ? size : close + 1;
            } else {
                const qsizetype valueStart = p;
                while (p < size && !IsSpace(text.at(p)) && text.at(p) != u'>')
                    ++p;
                value = text.mid(valueStart, p - valueStart);
            }
            if (attribute == u"href" || attribute == u"src" || attribute == u"background" || attribute == u"poster")
                AddReference(out, DecodeReferences(value));
            else if (attribute == u"srcset")
                AddSourceSet(out, DecodeReferences(value));
            else if (attribute == u"style")
                AddStyleReferences(out, DecodeReferences(value));
        }
        i = p < size ? p + 1 : size;
        // The content of a script is no markup; that of a style element is a style sheet.
        if (tag == u"script" || tag == u"style") {
            const QString closing = QStringLiteral("</") + tag;
            const qsizetype end = text.indexOf(closing, i, Qt::CaseInsensitive);
            const qsizetype contentEnd = end < 0 ? size : end;
            if (tag == u"style")
                AddStyleReferences(out, text.mid(i, contentEnd - i));
            i = contentEnd;
        }
    }
    return out;
}

bool IsOwnPage(const QByteArray& content)
{
    // A page of either style (the classic page, the responsive album pages and the photo pages)
    // begins as every page of its style does.
    return PageWriter::OwnPageSignature().Begins(content);
}

QString PageText(const QByteArray& content)
{
    // The classic page is code page 932, as it says; every other page of the program is UTF-8.
    if (content.startsWith(PageWriter::PageSignature()))
        return TextEncoding::FromCodePage932(content);
    return QString::fromUtf8(content);
}

QString FileSet::Problem() const
{
    if (!ReadFailure.isEmpty())
        return ReadFailure;
    QStringList parts;
    if (!Outside.isEmpty()) {
        parts << QCoreApplication::translate("PublishFiles", "ページが、ページのフォルダー (%1) の外にあるファイルを指しています:\n%2\n"
                                "公開先にはこのフォルダーの中だけが送られるため、公開するとこれらは見えなくなります。"
                                "写真などをページのフォルダーの中に置くか、サイトのほかのページへのリンクは"
                                "「URL」で web アドレスとして指定してください。")
                     .arg(QDir::toNativeSeparators(Root), Listed(Outside));
    }
    if (!Absolute.isEmpty()) {
        parts << QCoreApplication::translate("PublishFiles", "ページが、このコンピューターの絶対パスでファイルを指しています:\n%1\n"
                                "公開先ではこれらを見つけられません。")
                     .arg(Listed(Absolute));
    }
    if (!Hidden.isEmpty()) {
        parts << QCoreApplication::translate("PublishFiles", "ページが、隠しファイルか隠しフォルダーの中のファイルを指しています:\n%1\n"
                                "隠しファイルは公開しません。")
                     .arg(Listed(Hidden));
    }
    if (!Reserved.isEmpty()) {
        parts << QCoreApplication::translate("PublishFiles", "ページが、公開の記録や送信中のファイルと同じ名前のファイルを指しています:\n%1")
                     .arg(Listed(Reserved));
    }
    return parts.join(QStringLiteral("\n\n")) + QCoreApplication::translate("PublishFiles", "\n\n何も送っていません。");
}

QString FileSet::MissingMessage() const
{
    if (Missing.isEmpty())
        return QString();
    return QCoreApplication::translate("PublishFiles", "ページが指している次のファイルはないか、ファイルではないため、送っていません:\n%1")
        .arg(Listed(Missing));
}

FileSet CollectFiles(const QStringList& pages)
{
    FileSet set;
    if (pages.isEmpty())
        return set;
    const QString firstPage = QDir::cleanPath(QDir::fromNativeSeparators(pages.first()));
    set.Root = QFileInfo(firstPage).absolutePath();
    if (!set.Root.endsWith(u'/'))
        set.Root += u'/';
    QSet<QString> taken;      // paths in Root already in the set (or refused)
    QStringList toRead;       // pages of the program still to be read, by path in Root
    for (const QString& page : pages) {
        const QString path = QDir::cleanPath(QDir::fromNativeSeparators(page));
        const QString relative = path.mid(set.Root.size());
        if (!path.startsWith(set.Root) || taken.contains(relative))
            continue;
        taken.insert(relative);
        toRead << relative;
        set.Files.push_back({relative, path, path == firstPage ? 2 : 1, 0, {}});
    }
    // Pages are read one after the other; each page of the program found among the files the
    // pages use is read in turn.
    const qsizetype albumPages = toRead.size();
    for (qsizetype next = 0; next < toRead.size(); ++next) {
        const QString relative = toRead.at(next);
        const QString source = set.Root + relative;
        QFile file(source);
        if (!file.open(QIODevice::ReadOnly)) {
            set.ReadFailure = QCoreApplication::translate("PublishFiles", "ページを読めません。\n%1\n%2").arg(QDir::toNativeSeparators(source), file.errorString());
            return set;
        }
        if (file.size() > MaxPageBytes)
            continue;  // no page of ours, read as a file only
        const QByteArray content = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            set.ReadFailure = QCoreApplication::translate("PublishFiles", "ページを読めません。\n%1\n%2").arg(QDir::toNativeSeparators(source), file.errorString());
            return set;
        }
        // The album's own pages are the program's; another file is read only when it is.
        if (next >= albumPages && !IsOwnPage(content))
            continue;
        const QString pageFolder = QFileInfo(source).absolutePath() + u'/';
        const QString shownPage = relative;
        for (const Reference& reference : PageReferences(PageText(content))) {
            if (reference.Type == Reference::Kind::Absolute) {
                set.Absolute << shownPage + QStringLiteral(": ") + reference.Written;
                continue;
            }
            const QString target = QDir::cleanPath(pageFolder + reference.Path);
            if (target + u'/' == set.Root)
                continue;  // the folder itself, no file
            if (!target.startsWith(set.Root)) {
                set.Outside << shownPage + QStringLiteral(": ") + reference.Written;
                continue;
            }
            const QString inRoot = target.mid(set.Root.size());
            if (taken.contains(inRoot))
                continue;
            taken.insert(inRoot);
            if (IsHiddenPath(inRoot)) {
                set.Hidden << shownPage + QStringLiteral(": ") + reference.Written;
                continue;
            }
            if (inRoot == RecordName || IsPublishLeftover(QFileInfo(inRoot).fileName())) {
                set.Reserved << shownPage + QStringLiteral(": ") + reference.Written;
                continue;
            }
            const QFileInfo info(target);
            if (!info.isFile()) {
                set.Missing << inRoot;
                continue;
            }
            // A page of the program that a page links is sent with the pages, and read.
            QFile linked(target);
            bool ownPage = false;
            if (info.size() <= MaxPageBytes && linked.open(QIODevice::ReadOnly)) {
                const QByteArray head = linked.read(std::max<qint64>(PageWriter::PageSignature().size(), HeadBytes));
                ownPage = IsOwnPage(head);
            }
            set.Files.push_back({inRoot, target, ownPage ? 1 : 0, 0, {}});
            if (ownPage)
                toRead << inRoot;
        }
    }
    // Pictures and other files first, then the pages, the first page last; each part in the
    // order of its paths, so that what is sent does not depend on the order of references.
    std::stable_sort(set.Files.begin(), set.Files.end(), [](const LocalFile& a, const LocalFile& b) {
        return a.Rank != b.Rank ? a.Rank < b.Rank : a.Path < b.Path;
    });
    return set;
}

// ---- digests -------------------------------------------------------------------------------

DigestCache::DigestCache(const QString& file) : m_file(file)
{
    if (m_file.isEmpty())
        return;
    QFile in(m_file);
    if (!in.open(QIODevice::ReadOnly) || in.size() > MaxRecordBytes)
        return;
    const QJsonObject root = QJsonDocument::fromJson(in.readAll()).object();
    const QJsonObject files = root.value(QStringLiteral("files")).toObject();
    for (auto it = files.begin(); it != files.end(); ++it) {
        const QJsonArray values = it.value().toArray();
        const QByteArray digest = QByteArray::fromHex(values.at(3).toString().toLatin1());
        if (values.size() != 4 || digest.size() != 32)
            continue;
        m_known.insert(it.key(), {qint64(values.at(0).toDouble()), qint64(values.at(1).toDouble()),
                                  qint64(values.at(2).toDouble()), digest});
    }
}

QByteArray DigestCache::Find(const QString& path, const QFileInfo& info) const
{
    const auto it = m_known.constFind(path);
    if (it == m_known.constEnd())
        return QByteArray();
    const Entry& entry = it.value();
    // The change time moves with every write of the file and cannot be set back as the
    // modification time can (cp -p, unzip, rsync -t): both must be as they were.
    if (entry.Size != info.size() || entry.Modified != info.lastModified().toMSecsSinceEpoch()
        || entry.Changed != info.metadataChangeTime().toMSecsSinceEpoch())
        return QByteArray();
    return entry.Digest;
}

void DigestCache::Store(const QString& path, const QFileInfo& info, const QByteArray& digest)
{
    const Entry entry{info.size(), info.lastModified().toMSecsSinceEpoch(), info.metadataChangeTime().toMSecsSinceEpoch(),
                      digest};
    m_known.insert(path, entry);
    m_used.insert(path, entry);
}

void DigestCache::Save() const
{
    if (m_file.isEmpty())
        return;
    QJsonObject files;
    for (auto it = m_used.begin(); it != m_used.end(); ++it) {
        const Entry& entry = it.value();
        files.insert(it.key(), QJsonArray{double(entry.Size), double(entry.Modified), double(entry.Changed),
                                          QString::fromLatin1(entry.Digest.toHex())});
    }
    const QByteArray content =
        QJsonDocument(QJsonObject{{"format", "quillory-digests"}, {"files", files}}).toJson(QJsonDocument::Compact);
    QDir().mkpath(QFileInfo(m_file).absolutePath());
    Files::ReplaceFile(m_file, content, QByteArrayLiteral("{\"files\":"), Files::Existing::AnyRegular);
}

QString DigestCache::FileFor(const QString& cacheFolder, const QString& root)
{
    if (cacheFolder.isEmpty())
        return QString();
    const QByteArray key = QCryptographicHash::hash(root.toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
    return QDir(cacheFolder).filePath(QStringLiteral("publish-digests-%1.json").arg(QString::fromLatin1(key)));
}

bool DigestFiles(FileSet& set, DigestCache& cache, const std::function<void(qint64)>& read,
                 const std::function<bool()>& stop)
{
    // What the cache knows first, on this thread; the rest read on every core, a file at a time.
    const qsizetype count = qsizetype(set.Files.size());
    std::vector<QFileInfo> infos;
    infos.reserve(size_t(count));
    qsizetype toRead = 0;
    for (LocalFile& file : set.Files) {
        infos.emplace_back(file.Source);
        file.Size = infos.back().size();
        file.Sha256 = cache.Find(file.Source, infos.back());
        toRead += file.Sha256.isEmpty() ? 1 : 0;
    }
    std::atomic<qsizetype> next{0};
    std::atomic<qint64> total{0};
    std::atomic<bool> failed{false};
    std::vector<char> keep(size_t(count), 1);  // digests to keep for the next time
    std::mutex lock;                           // for failure and read
    QString failure;
    const auto fail = [&](const QString& sentence) {
        const std::lock_guard<std::mutex> locked(lock);
        if (failure.isEmpty())
            failure = sentence;
        failed = true;
    };
    Parallel::RunOnThreads(std::max(1, QThread::idealThreadCount()), toRead, [&] {
        QByteArray buffer(1 << 20, Qt::Uninitialized);
        for (;;) {
            const qsizetype i = next.fetch_add(1);
            if (i >= count || failed.load() || (stop && stop()))
                return;
            LocalFile& file = set.Files[size_t(i)];
            if (!file.Sha256.isEmpty())
                continue;
            QFile in(file.Source);
            if (!in.open(QIODevice::ReadOnly)) {
                fail(QCoreApplication::translate("PublishFiles", "ファイルを読めません。\n%1\n%2")
                         .arg(QDir::toNativeSeparators(file.Source), in.errorString()));
                return;
            }
            QCryptographicHash hash(QCryptographicHash::Sha256);
            qint64 size = 0;
            for (;;) {
                const qint64 got = in.read(buffer.data(), buffer.size());
                if (got < 0) {
                    fail(QCoreApplication::translate("PublishFiles", "ファイルを読めません。\n%1\n%2")
                             .arg(QDir::toNativeSeparators(file.Source), in.errorString()));
                    return;
                }
                if (got == 0)
                    break;
                hash.addData(QByteArrayView(buffer.constData(), got));
                size += got;
                const qint64 sofar = total.fetch_add(got) + got;
                if (read) {
                    const std::lock_guard<std::mutex> locked(lock);
                    read(sofar);
                }
            }
            // What is sent is what was read: the size with it.
            file.Size = size;
            file.Sha256 = hash.result();
            // A file that changed while it was read is not kept for the next time.
            const QFileInfo after(file.Source);
            const QFileInfo& before = infos[size_t(i)];
            keep[size_t(i)] = after.size() == size && after.lastModified() == before.lastModified() ? 1 : 0;
        }
    });
    if (failed.load()) {
        set.ReadFailure = failure;
        return false;
    }
    if (stop && stop())
        return false;
    for (qsizetype i = 0; i < count; ++i) {
        if (keep[size_t(i)])
            cache.Store(set.Files[size_t(i)].Source, infos[size_t(i)], set.Files[size_t(i)].Sha256);
    }
    return true;
}

}  // namespace Publish
