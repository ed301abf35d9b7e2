#include "core/PhotoPages.h"

#include "core/PageFormat.h"
#include "core/PageSet.h"
#include "core/Parallel.h"
#include "core/PathHelpers.h"
#include "core/SystemReason.h"
#include "core/WebFormat.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

namespace PhotoPages {

namespace {

// Longer stems are cut: a name stays far below what any file system takes.
constexpr qsizetype MaxStemLength = 80;

constexpr QLatin1StringView Extension{".html"};

bool UrlSafe(QChar c, bool first)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'-' || u == u'_'
           || u == u'~' || (u == u'.' && !first);
}

// Names that Windows keeps for its devices, whatever follows their dot.
bool IsDeviceName(const QString& stem)
{
    static const QRegularExpression devices(QStringLiteral("^(con|prn|aux|nul|com[1-9]|lpt[1-9])$"),
                                            QRegularExpression::CaseInsensitiveOption);
    return devices.match(stem).hasMatch();
}

QString StemOf(const QString& photo)
{
    QString stem;
    QString extension;
    Paths::SplitExtension(Paths::FileNameOf(photo), &stem, &extension);
    QString safe;
    safe.reserve(std::min(stem.size(), MaxStemLength));
    for (qsizetype i = 0; i < stem.size() && safe.size() < MaxStemLength; ++i) {
        const QChar c = stem[i];
        if (c.isHighSurrogate() && i + 1 < stem.size() && stem[i + 1].isLowSurrogate())
            ++i;  // one character, one '_'
        safe += UrlSafe(c, safe.isEmpty()) ? c : QChar(u'_');
    }
    if (safe.isEmpty())
        safe = QStringLiteral("photo");
    if (IsDeviceName(safe))
        safe += u'_';
    return safe;
}

QString Hex(Rgb color)
{
    return color.Html();
}

QString Number(qint64 value)
{
    return QString::number(value);
}

QString RefusedReason(const Files::OwnFolder& folder)
{
    const QString untouched = QCoreApplication::translate("PhotoPages", "そこには何も書き込まず、何も削除しませんでした。");
    switch (folder.Status()) {
    case Files::OwnFolder::State::SymbolicLink:
        return QCoreApplication::translate("PhotoPages", "写真のページのフォルダーの名前がシンボリックリンクなので、") + untouched;
    case Files::OwnFolder::State::NotAFolder:
        return QCoreApplication::translate("PhotoPages", "写真のページのフォルダーの名前がフォルダーでないものに使われているので、") + untouched;
    case Files::OwnFolder::State::NotOwned:
        return QCoreApplication::translate("PhotoPages", "写真のページのフォルダーがこのユーザーのものではないので、") + untouched;
    case Files::OwnFolder::State::ParentMissing:
        return QCoreApplication::translate("PhotoPages", "ページを置くフォルダーがないので、写真のページのフォルダーを作りませんでした (%1)")
            .arg(Files::SystemReason(folder.Error()));
    case Files::OwnFolder::State::Open:
    case Files::OwnFolder::State::Missing:
    case Files::OwnFolder::State::Failed:
        break;
    }
    return Files::SystemReason(folder.Error());
}

Files::OwnFolder OpenFolder(const QString& firstPage, bool create)
{
    const QString parent = Paths::DirectoryOf(firstPage);
    const QString folder = FolderFor(firstPage);
    return Files::OwnFolder::Open(parent, folder.mid(parent.size()).chopped(1), create);
}

}  // namespace

QString FolderFor(const QString& firstPage)
{
    QString stem;
    QString extension;
    Paths::SplitExtension(Paths::FileNameOf(firstPage), &stem, &extension);
    return Paths::WithTrailingBackslash(Paths::DirectoryOf(firstPage) + stem + FolderSuffix);
}

QStringList NamesFor(const QStringList& photos)
{
    QStringList names;
    names.reserve(photos.size());
    QSet<QString> taken;  // case-folded: a file system that ignores case sees one name
    taken.reserve(photos.size());
    QHash<QString, int> tried;  // for each stem, the last number tried
    for (const QString& photo : photos) {
        const QString stem = StemOf(photo);
        const QString folded = stem.toCaseFolded();
        QString name = stem;
        if (taken.contains(folded)) {
            int number = std::max(1, tried.value(folded));
            do {
                name = stem + u'-' + QString::number(++number);
            } while (taken.contains(name.toCaseFolded()));
            tried.insert(folded, number);
        }
        taken.insert(name.toCaseFolded());
        names << name + Extension;
    }
    return names;
}

bool IsEngineFileName(const QString& name)
{
    static const QRegularExpression page(QStringLiteral("^[A-Za-z0-9_~-][A-Za-z0-9_~.-]*\\.html$"));
    static const QRegularExpression temporary(
        QStringLiteral("^\\.[A-Za-z0-9_~-][A-Za-z0-9_~.-]*\\.html\\.[0-9a-f]{8}\\.part$"));
    return page.match(name).hasMatch() || temporary.match(name).hasMatch();
}

QString ComposePhotoPage(const Album& album, const std::vector<ResponsivePage::Cell>& cells, int entry, int previous,
                         int next, const PageWriter::PhotoViews* views)
{
    const AlbumSettings& s = album.Settings;
    const QString firstPage = Paths::PlacedPagePath(s.OutputFile);
    const QString folder = FolderFor(firstPage);
    const ImageEntry& image = album.Images[entry];
    const auto url = [&folder](const QString& path) { return WebFormat::Url(PageWriter::ReferenceOf(path, folder)); };

    const QString comment = PageFormat::TextToHtml(image.Comment);
    QString name = WebFormat::PlainText(comment);
    if (name.isEmpty())
        name = Paths::FileNameOf(image.Path);
    QString title = name;
    if (const QString album = WebFormat::PlainText(PageFormat::TextToHtml(s.PageTitle)); !album.isEmpty())
        title += QStringLiteral(" - ") + album;

    const qint64 perPage = s.GridCells();
    const int number = perPage > 0 ? int(entry / perPage) + 1 : 1;
    const QString albumPage = PageSet::PagePath(firstPage, number);
    const int place = int(entry - (number - 1) * perPage) + 1;

    QString text = QString::fromUtf8(ResponsivePage::Signature());
    text.reserve(2048 + comment.size());
    const auto line = [&text](const QString& part) {
        text += part;
        text += QLatin1StringView("\r\n");
    };
    line(QStringLiteral("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"));
    line(QStringLiteral("<title>") + WebFormat::Escaped(title) + QStringLiteral("</title>"));
    line(QStringLiteral("<style>"));
    line(QStringLiteral("body {"));
    line(QStringLiteral("  margin: 0;"));
    line(QStringLiteral("  padding: 8px;"));
    line(QStringLiteral("  overflow-wrap: anywhere;"));
    line(QStringLiteral("  background-color: ") + Hex(s.BackgroundColor) + u';');
    if (s.UseBackgroundImage && !s.BackgroundImage.isEmpty())
        line(QStringLiteral("  background-image: url(\"") + url(s.BackgroundImage) + QStringLiteral("\");"));
    line(QStringLiteral("}"));
    line(QStringLiteral("figure { margin: 0; text-align: center; }"));
    line(QStringLiteral("figure img { width: auto; height: auto; max-width: 100%; max-height: 85vh; }"));
    line(QStringLiteral("figcaption { margin: 8px 0; }"));
    line(QStringLiteral("nav { margin: 8px 0; text-align: center; }"));
    line(QStringLiteral("nav a { display: inline-block; margin: 0.2em 0.4em; }"));
    line(QStringLiteral("</style>"));
    line(QStringLiteral("</head>"));
    line(QStringLiteral("<body>"));
    line(QStringLiteral("<main>"));
    line(QStringLiteral("<figure>"));
    // The photo's web copy where the album makes them: what a visitor opens in the photo's place,
    // at the copy's own size.
    const QString copy = views && s.MakeWebCopies ? views->WebCopies.value(image.Path) : QString();
    QString size;
    if (views) {
        if (const auto shape = views->Shapes.constFind(image.Path); shape != views->Shapes.constEnd()) {
            QSize shown = *shape;
            const int longSide = s.WebCopyLongSide;
            if (!copy.isEmpty() && longSide > 0 && (shown.width() > longSide || shown.height() > longSide))
                shown = PageWriter::FitInside(shown, QSize(longSide, longSide));
            size = QStringLiteral(" width=\"%1\" height=\"%2\"").arg(shown.width()).arg(shown.height());
        }
    }
    const QString photo = url(image.Path);
    const QString shown = copy.isEmpty() ? photo : url(copy);
    line(QStringLiteral("<a href=\"%1\"><img src=\"%1\"%2 alt=\"%3\"></a>").arg(shown, size, WebFormat::Escaped(name)));
    if (!comment.isEmpty())
        line(QStringLiteral("<figcaption>") + comment + QStringLiteral("</figcaption>"));
    if (!copy.isEmpty() && s.LinkOriginals)
        line(QStringLiteral("<p class=\"original\"><a href=\"%1\">%2</a></p>").arg(photo, PageFormat::OriginalLinkText));
    line(QStringLiteral("</figure>"));
    line(QStringLiteral("</main>"));
    line(QStringLiteral("<nav>"));
    if (previous >= 0)
        line(QStringLiteral("<a rel=\"prev\" href=\"%1\">前の写真</a>").arg(cells[size_t(previous)].PhotoPage));
    line(QStringLiteral("<a class=\"album\" href=\"%1#p%2\">アルバムのページへ</a>")
             .arg(url(albumPage), Number(place)));
    if (next >= 0)
        line(QStringLiteral("<a rel=\"next\" href=\"%1\">次の写真</a>").arg(cells[size_t(next)].PhotoPage));
    line(QStringLiteral("</nav>"));
    line(QStringLiteral("<script>"));
    line(QStringLiteral("document.addEventListener(\"keydown\", function (event) {"));
    line(QStringLiteral("  var selector = {ArrowLeft: \"a[rel=prev]\", ArrowRight: \"a[rel=next]\", Escape: \"a.album\"}[event.key];"));
    line(QStringLiteral("  if (!selector || event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) return;"));
    line(QStringLiteral("  var link = document.querySelector(selector);"));
    line(QStringLiteral("  if (link) { event.preventDefault(); location.href = link.href; }"));
    line(QStringLiteral("});"));
    line(QStringLiteral("</script>"));
    line(QStringLiteral("</body>"));
    line(QStringLiteral("</html>"));
    return text;
}

Prepared::Prepared() = default;
Prepared::~Prepared()
{
    Abandon();
}
Prepared::Prepared(Prepared&&) noexcept = default;
Prepared& Prepared::operator=(Prepared&& other) noexcept
{
    if (this != &other) {
        Abandon();
        m_folder = std::move(other.m_folder);
        m_names = std::move(other.m_names);
        m_temporaries = std::move(other.m_temporaries);
    }
    return *this;
}

void Prepared::Abandon()
{
    for (const auto& [temporary, name] : m_temporaries)
        m_folder.Discard(temporary);
    m_temporaries.clear();
}

Failure Prepared::Commit()
{
    Failure failure;
    if (!m_folder.IsOpen())
        return failure;  // no photo page
    std::vector<std::pair<QString, QString>> left = std::move(m_temporaries);
    m_temporaries.clear();
    for (size_t i = 0; i < left.size(); ++i) {
        const auto& [temporary, name] = left[i];
        if (const int error = m_folder.PutInPlace(temporary, name); error != 0) {
            failure.Path = m_folder.Path() + name;
            failure.Reason = Files::SystemReason(error);
            for (size_t k = i; k < left.size(); ++k)
                m_folder.Discard(left[k].first);
            return failure;
        }
    }
    // Nothing renamed into a folder that was there: nothing of it to put on disk.
    if (left.empty() && !m_folder.Created())
        return failure;
    if (const int error = m_folder.Sync(); error != 0) {
        failure.Path = m_folder.Path();
        failure.Reason = Files::SystemReason(error);
    }
    return failure;
}

Failure Prepare(const Album& album, const std::vector<ResponsivePage::Cell>& cells, const PageWriter::PhotoViews* views,
                PageSet::Progress* progress, Prepared* prepared)
{
    *prepared = Prepared();
    Failure failure;
    std::vector<int> pictures;
    for (size_t i = 0; i < cells.size(); ++i) {
        if (cells[i].Picture)
            pictures.push_back(int(i));
    }
    if (pictures.empty())
        return failure;
    const QString firstPage = Paths::PlacedPagePath(album.Settings.OutputFile);
    prepared->m_folder = OpenFolder(firstPage, true);
    const Files::OwnFolder& folder = prepared->m_folder;
    if (!folder.IsOpen()) {
        failure.Path = folder.Status() == Files::OwnFolder::State::ParentMissing ? Paths::DirectoryOf(firstPage)
                                                                                : folder.Path();
        failure.Reason = RefusedReason(folder);
        prepared->m_folder = Files::OwnFolder();
        return failure;
    }
    for (const int entry : pictures)
        prepared->m_names << cells[size_t(entry)].PhotoPage;

    // Each file's own sync makes many waits where one sync of the file system serves them all.
    const bool syncEach = !Files::OwnFolder::SyncsFileSystem();
    // Only a name that is there can hold its page already: one look through the folder spares
    // as many looks for names that are not, which wait on the folder's writes meanwhile.
    const QStringList present = folder.Names();
    const QSet<QString> standing(present.begin(), present.end());
    const int count = int(pictures.size());
    std::vector<std::pair<QString, QString>> written(static_cast<size_t>(count));
    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    std::mutex failing;
    const auto cancelled = [progress] { return progress && progress->Cancel.load(std::memory_order_relaxed); };
    const int threads = std::clamp(int(std::thread::hardware_concurrency()), 1, 8);
    Parallel::RunOnThreads(threads, count, [&] {
        for (int k = next++; k < count; k = next++) {
            if (failed || cancelled())
                return;
            const int entry = pictures[size_t(k)];
            const QByteArray content = ResponsivePage::Encoded(ComposePhotoPage(
                album, cells, entry, k > 0 ? pictures[size_t(k - 1)] : -1, k + 1 < count ? pictures[size_t(k + 1)] : -1,
                views));
            const QString& name = cells[size_t(entry)].PhotoPage;
            if (!standing.contains(name) || !folder.Holds(name, content)) {
                QString temporary;
                const Files::OwnFolder::WriteResult result = folder.WriteAside(name, content, syncEach, &temporary);
                if (!result.Ok()) {
                    const std::lock_guard<std::mutex> lock(failing);
                    if (failure.Ok()) {
                        failure.Path = folder.Path() + name;
                        failure.Reason = Files::SystemReason(result.Error);
                    }
                    failed = true;
                    return;
                }
                written[size_t(k)] = {temporary, name};
            }
            if (progress)
                progress->Advance();
        }
    });
    for (auto& file : written) {
        if (!file.first.isEmpty())
            prepared->m_temporaries.push_back(std::move(file));
    }
    if (failed || cancelled()) {
        prepared->Abandon();
        return failure;
    }
    if (!syncEach && !prepared->m_temporaries.empty()) {
        if (const int error = folder.SyncFileSystem(); error != 0) {
            failure.Path = folder.Path();
            failure.Reason = Files::SystemReason(error);
            prepared->Abandon();
        }
    }
    return failure;
}

QStringList RemoveUnused(const QString& firstPage, const QStringList& used, const QStringList& keptPages)
{
    QStringList removed;
    // A folder that is missing, a link, not a folder or another's is left alone.
    Files::OwnFolder folder = OpenFolder(Paths::PlacedPagePath(firstPage), false);
    if (!folder.IsOpen())
        return removed;
    const QSet<QString> inUse(used.begin(), used.end());
    // A kept page links its photo pages as "<folder>/<name>": its bytes are looked through as
    // they are, since a photo page's name is plain ASCII in either style's encoding.
    std::vector<QByteArray> keptContents;
    for (const QString& page : keptPages) {
        QFile file(page);
        if (file.open(QIODevice::ReadOnly))
            keptContents.push_back(file.readAll());
    }
    const QByteArray folderName = QFile::encodeName(Paths::FileNameOf(FolderFor(firstPage).chopped(1))) + '/';
    const auto linkedByKeptPage = [&](const QString& name) {
        const QByteArray link = folderName + name.toLatin1() + '"';
        return std::any_of(keptContents.begin(), keptContents.end(),
                           [&link](const QByteArray& content) { return content.contains(link); });
    };
    for (const QString& name : folder.Names()) {
        if (!IsEngineFileName(name) || inUse.contains(name) || linkedByKeptPage(name))
            continue;
        if (folder.RemoveFile(name))
            removed << folder.Path() + name;
    }
    folder.RemoveIfEmpty();
    return removed;
}

}  // namespace PhotoPages
