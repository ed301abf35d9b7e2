/*
 * Makes one HTML page for each grid cell that holds a picture, in a folder named after the album's
 * first page. Prepare composes the pages on several threads through one shared composer and writes
 * those that changed under temporary names. Commit then renames them into place and syncs the
 * folder, while a Prepared that is abandoned or destroyed discards the temporaries it still holds.
 * The cells must carry their page names before Prepare runs, since the links and the files both
 * use them. A separate cleanup removes pages that are neither in use nor linked from a kept page.
 */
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

// IsEngineFileName spells this ending out in both of its patterns, so the two have to change
// together.
constexpr QLatin1StringView Extension{".html"};

// These characters stand in a URL without percent-encoding. A dot is refused in first place
// because a leading dot marks a temporary in IsEngineFileName.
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

// Turns a photo's file name into a plain ASCII stem, one "_" for each character that does not fit:
// "夏の海 1.jpg" gives "____1". The length is counted on the result, so a cut cannot split a
// surrogate pair.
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
    // A photo named "con.jpg" gets the stem "con_".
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

// The texts that end in the shared sentence are for a folder name that is already taken by
// something unsuitable. The remaining states have no wording of their own and give the system's
// reason.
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
    // Listed by name instead of a default, so that a compiler which checks enum switches points
    // out a state added later.
    case Files::OwnFolder::State::Open:
    case Files::OwnFolder::State::Missing:
    case Files::OwnFolder::State::Failed:
        break;
    }
    return Files::SystemReason(folder.Error());
}

// Splits the folder's path into the parent and a bare name. Both come from DirectoryOf on the same
// page path, so the folder's text begins with the parent's, and chopped(1) takes off the closing
// separator.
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

// Gives one name for each photo, in the order given; a photo listed twice gets two. "x.jpg",
// "X.png" and "x.gif" give "x.html", "X-2.html" and "x-3.html". The result depends on the order,
// so the same list gives the same names again and unchanged pages can be recognised.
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
            // Numbering goes on from the last number tried for this stem. Starting at 2 each time
            // would make many photos of one stem cost a quadratic number of lookups.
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

// Matches a finished page such as "x.html" or a temporary such as ".x.html.0a1b2c3d.part".
// RemoveUnused deletes nothing that fails this test, so loosening a pattern puts other files in
// the folder at risk.
bool IsEngineFileName(const QString& name)
{
    static const QRegularExpression page(QStringLiteral("^[A-Za-z0-9_~-][A-Za-z0-9_~.-]*\\.html$"));
    static const QRegularExpression temporary(
        QStringLiteral("^\\.[A-Za-z0-9_~-][A-Za-z0-9_~.-]*\\.html\\.[0-9a-f]{8}\\.part$"));
    return page.match(name).hasMatch() || temporary.match(name).hasMatch();
}

namespace {

// The photo pages of one album: what is the album's (the head up to the title, the style sheet,
// the album pages' addresses, the script) is made once, the rest for each page. Compose may be
// called from several threads at once.
class PhotoPageComposer {
public:
    // Does all the work that changes members, so that Compose only reads them and threads can
    // share the object. The album, the cells and the views are kept by reference or pointer and
    // must outlive it. References are made from the photo pages' folder, not from the first
    // page's.
    PhotoPageComposer(const Album& album, const std::vector<ResponsivePage::Cell>& cells,
                      const PageWriter::PhotoViews* views)
        : m_album(album), m_cells(cells), m_views(views), m_perPage(album.Settings.GridCells()),
          m_references(FolderFor(Paths::PlacedPagePath(album.Settings.OutputFile)))
    {
        const AlbumSettings& s = album.Settings;
        const QString firstPage = Paths::PlacedPagePath(s.OutputFile);
        // Cell i belongs to image i. Learn changes the table that Of reads, so it has to be
        // finished before several threads compose.
        for (size_t i = 0; i < cells.size(); ++i) {
            if (cells[i].Picture)
                m_references.Learn(album.Images[int(i)].Path);
        }
        // Ways are kept by folder, so learning one copy's path serves every copy in the same
        // folder.
        if (views && s.MakeWebCopies && !views->WebCopies.isEmpty())
            m_references.Learn(views->WebCopies.cbegin().value());
        // A title element shows tags as text, so the markup has to go first.
        m_albumTitle = WebFormat::PlainText(PageFormat::TextToHtml(s.PageTitle));

        m_head = QString::fromUtf8(ResponsivePage::Signature());
        Line(m_head, QStringLiteral("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"));
        Line(m_style, QStringLiteral("<style>"));
        Line(m_style, QStringLiteral("body {"));
        Line(m_style, QStringLiteral("  margin: 0;"));
        Line(m_style, QStringLiteral("  padding: 8px;"));
        Line(m_style, QStringLiteral("  overflow-wrap: anywhere;"));
        Line(m_style, QStringLiteral("  background-color: ") + Hex(s.BackgroundColor) + u';');
        if (s.UseBackgroundImage && !s.BackgroundImage.isEmpty())
            Line(m_style, QStringLiteral("  background-image: url(\"") + Url(s.BackgroundImage) + QStringLiteral("\");"));
        Line(m_style, QStringLiteral("}"));
        Line(m_style, QStringLiteral("figure { margin: 0; text-align: center; }"));
        // The automatic width and height override the attributes that Compose writes on the image,
        // so the two limits shrink it without distorting it. The attributes still tell the browser
        // the shape before the photo has loaded.
        Line(m_style, QStringLiteral("figure img { width: auto; height: auto; max-width: 100%; max-height: 85vh; }"));
        Line(m_style, QStringLiteral("figcaption { margin: 8px 0; }"));
        Line(m_style, QStringLiteral("nav { margin: 8px 0; text-align: center; }"));
        Line(m_style, QStringLiteral("nav a { display: inline-block; margin: 0.2em 0.4em; }"));
        Line(m_style, QStringLiteral("</style>"));
        Line(m_style, QStringLiteral("</head>"));
        Line(m_style, QStringLiteral("<body>"));
        Line(m_style, QStringLiteral("<main>"));
        Line(m_style, QStringLiteral("<figure>"));

        // Page number n is stored at index n - 1, which is how Compose looks it up.
        const int pages = PageSet::PageCount(s, album.Images.Count());
        for (int number = 1; number <= pages; ++number)
            m_albumPages << Url(PageSet::PagePath(firstPage, number));

        Line(m_script, QStringLiteral("<script>"));
        Line(m_script, QStringLiteral("document.addEventListener(\"keydown\", function (event) {"));
        // The keys follow links already on the page, found by the rel values and the "album" class
        // that Compose writes; renaming either there breaks the keys.
        Line(m_script, QStringLiteral("  var selector = {ArrowLeft: \"a[rel=prev]\", ArrowRight: \"a[rel=next]\", Escape: \"a.album\"}[event.key];"));
        // Combinations with a modifier are left to the browser, such as Alt+Left for going back.
        Line(m_script, QStringLiteral("  if (!selector || event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) return;"));
        Line(m_script, QStringLiteral("  var link = document.querySelector(selector);"));
        // Where there is no such link, as for "previous" on the first photo, the key keeps its
        // usual effect.
        Line(m_script, QStringLiteral("  if (link) { event.preventDefault(); location.href = link.href; }"));
        Line(m_script, QStringLiteral("});"));
        Line(m_script, QStringLiteral("</script>"));
        Line(m_script, QStringLiteral("</body>"));
        Line(m_script, QStringLiteral("</html>"));
    }

    // All three numbers index the cells, and entry the album's images too. A negative previous or
    // next means there is no neighbour, and its link is left out.
    QString Compose(int entry, int previous, int next) const
    {
        const AlbumSettings& s = m_album.Settings;
        const ImageEntry& image = m_album.Images[entry];
        const QString comment = PageFormat::TextToHtml(image.Comment);
        // The name serves as both title and alternative text; the file name steps in when the
        // comment leaves no plain text.
        QString name = WebFormat::PlainText(comment);
        if (name.isEmpty())
            name = Paths::FileNameOf(image.Path);
        QString title = name;
        if (!m_albumTitle.isEmpty())
            title += QStringLiteral(" - ") + m_albumTitle;
        // With 12 cells to a page, entry 25 is on page 25 / 12 + 1 = 3 at place 25 - 24 + 1 = 2,
        // so the way back ends in "#p2" of the third page. A grid of no cells counts as page 1,
        // which avoids dividing by zero.
        const int number = m_perPage > 0 ? int(entry / m_perPage) + 1 : 1;
        const int place = int(entry - (number - 1) * m_perPage) + 1;

        QString text;
        text.reserve(m_head.size() + m_style.size() + m_script.size() + 640 + 2 * comment.size());
        text += m_head;
        Line(text, QStringLiteral("<title>") + WebFormat::Escaped(title) + QStringLiteral("</title>"));
        text += m_style;
        // The photo's web copy where the album makes them: what a visitor opens in the photo's
        // place, at the copy's own size.
        const QString copy = m_views && s.MakeWebCopies ? m_views->WebCopies.value(image.Path) : QString();
        // Stays empty when the photo's shape is not known, and the image then carries no size
        // attributes.
        QString size;
        if (m_views) {
            if (const auto shape = m_views->Shapes.constFind(image.Path); shape != m_views->Shapes.constEnd()) {
                QSize shown = *shape;
                const int longSide = s.WebCopyLongSide;
                // The copy's size is worked out from the photo's shape: with a long side of 1600,
                // a photo of 4000 x 3000 is given as 1600 x 1200, while one of 800 x 600 keeps its
                // size.
                if (!copy.isEmpty() && longSide > 0 && (shown.width() > longSide || shown.height() > longSide))
                    shown = PageWriter::FitInside(shown, QSize(longSide, longSide));
                size = QStringLiteral(" width=\"%1\" height=\"%2\"").arg(shown.width()).arg(shown.height());
            }
        }
        const QString photo = Url(image.Path);
        const QString shown = copy.isEmpty() ? photo : Url(copy);
        // The three texts go in with a single arg call, which replaces all markers in one pass.
        // Chained calls would also replace a "%1" or "%20" that came in with an address or a name.
        Line(text, QStringLiteral("<a href=\"%1\"><img src=\"%1\"%2 alt=\"%3\"></a>").arg(shown, size, WebFormat::Escaped(name)));
        if (!comment.isEmpty())
            Line(text, QStringLiteral("<figcaption>") + comment + QStringLiteral("</figcaption>"));
        if (!copy.isEmpty() && s.LinkOriginals)
            Line(text, QStringLiteral("<p class=\"original\"><a href=\"%1\">%2</a></p>").arg(photo, PageFormat::OriginalLinkText));
        Line(text, QStringLiteral("</figure>"));
        Line(text, QStringLiteral("</main>"));
        Line(text, QStringLiteral("<nav>"));
        // The bare file name is enough as a link because the photo pages lie in one folder.
        if (previous >= 0)
            Line(text, QStringLiteral("<a rel=\"prev\" href=\"%1\">前の写真</a>").arg(m_cells[size_t(previous)].PhotoPage));
        Line(text, QStringLiteral("<a class=\"album\" href=\"%1#p%2\">アルバムのページへ</a>")
                       .arg(m_albumPages.value(number - 1), Number(place)));
        if (next >= 0)
            Line(text, QStringLiteral("<a rel=\"next\" href=\"%1\">次の写真</a>").arg(m_cells[size_t(next)].PhotoPage));
        Line(text, QStringLiteral("</nav>"));
        text += m_script;
        return text;
    }

private:
    static void Line(QString& text, const QString& line)
    {
        text += line;
        text += QLatin1StringView("\r\n");
    }
    QString Url(const QString& path) const { return WebFormat::Url(m_references.Of(path)); }

    const Album& m_album;
    const std::vector<ResponsivePage::Cell>& m_cells;
    const PageWriter::PhotoViews* m_views;
    const qint64 m_perPage;
    PageWriter::References m_references;
    QString m_albumTitle;
    QString m_head;    // up to the title
    QString m_style;   // from the style sheet to the figure
    QString m_script;  // from the script to the end
    QStringList m_albumPages;
};

}  // namespace

// Builds a whole composer for a single page; for many pages one composer should be shared, as
// Prepare does.
QString ComposePhotoPage(const Album& album, const std::vector<ResponsivePage::Cell>& cells, int entry, int previous,
                         int next, const PageWriter::PhotoViews* views)
{
    return PhotoPageComposer(album, cells, views).Compose(entry, previous, next);
}

Prepared::Prepared() = default;
// Pages that were prepared but not committed leave no temporary behind.
Prepared::~Prepared()
{
    Abandon();
}
// A moved-from vector is empty after move construction, so the source's destructor discards
// nothing that now belongs to the new object.
Prepared::Prepared(Prepared&&) noexcept = default;
// The temporaries held so far are discarded first, while m_folder is still the folder they lie in.
// Without the self test, assigning an object to itself would throw its own pages away.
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

// Clearing the list makes a second call harmless, as when the destructor follows an explicit
// Abandon. Pages already renamed into place are not touched.
void Prepared::Abandon()
{
    for (const auto& [temporary, name] : m_temporaries)
        m_folder.Discard(temporary);
    m_temporaries.clear();
}

// Renames the pages one by one and stops at the first failure. If the third of five fails, the two
// before it stay in place and the other three temporaries are discarded.
Failure Prepared::Commit()
{
    Failure failure;
    if (!m_folder.IsOpen())
        return failure;  // no photo page
    // The list leaves the member before any rename, so a later Abandon cannot discard a name that
    // was already dealt with here.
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
    // The renames are changes to the folder, and without this sync a power loss could undo them. A
    // failure here is reported although the pages already stand under their names.
    if (const int error = m_folder.Sync(); error != 0) {
        failure.Path = m_folder.Path();
        failure.Reason = Files::SystemReason(error);
    }
    return failure;
}

// Starting with an empty Prepared discards what an earlier call left uncommitted. An album without
// pictures opens no folder, and Commit then succeeds at once. Cancelling also returns a Failure
// with nothing in it, so the caller has to look at progress->Cancel to tell it from success.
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
    // When the parent is missing, the message names that folder, since the photo pages' own folder
    // could not exist yet.
    if (!folder.IsOpen()) {
        failure.Path = folder.Status() == Files::OwnFolder::State::ParentMissing ? Paths::DirectoryOf(firstPage)
                                                                                : folder.Path();
        failure.Reason = RefusedReason(folder);
        prepared->m_folder = Files::OwnFolder();
        return failure;
    }
    // Lists every photo page, including those found unchanged, whereas m_temporaries holds just
    // the rewritten ones.
    for (const int entry : pictures)
        prepared->m_names << cells[size_t(entry)].PhotoPage;

    // Each file's own sync makes many waits where one sync of the file system serves them all.
    const bool syncEach = !Files::OwnFolder::SyncsFileSystem();
    // Only a name that is there can hold its page already: one look through the folder spares
    // as many looks for names that are not, which wait on the folder's writes meanwhile.
    const QStringList present = folder.Names();
    const QSet<QString> standing(present.begin(), present.end());
    const int count = int(pictures.size());
    // One slot for each picture: a thread writes to the slot of the index it drew and no other, so
    // no lock is needed. A slot left empty means the page already stood there with the same
    // content.
    std::vector<std::pair<QString, QString>> written(static_cast<size_t>(count));
    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    std::mutex failing;
    // Relaxed order is enough because no other data hangs on the flag; seeing it late costs at
    // most some extra work.
    const auto cancelled = [progress] { return progress && progress->Cancel.load(std::memory_order_relaxed); };
    const PhotoPageComposer composer(album, cells, views);
    // A few writers share the folder's writes (more only wait on each other for it); a thread of
    // its own for a few pages costs more than it saves.
    const int threads = std::clamp(std::min(int(std::thread::hardware_concurrency()), count / 64), 1, 8);
    // Below 128 pages the thread count comes to 1, and 320 pages allow up to 5.
    // hardware_concurrency may report 0 when it does not know, which the clamp raises to 1.
    Parallel::RunOnThreads(threads, count, [&] {
        // The atomic increment gives each index to exactly one thread.
        for (int k = next++; k < count; k = next++) {
            if (failed || cancelled())
                return;
            // Neighbours are the nearest pictures, not the nearest cells: with pictures in cells
            // 0, 2 and 3, the page of cell 2 links to 0 and 3. The first and last pages pass -1
            // for the missing side.
            const int entry = pictures[size_t(k)];
            const QByteArray content = ResponsivePage::Encoded(composer.Compose(
                entry, k > 0 ? pictures[size_t(k - 1)] : -1, k + 1 < count ? pictures[size_t(k + 1)] : -1));
            const QString& name = cells[size_t(entry)].PhotoPage;
            // A page whose bytes have not changed is neither written nor renamed later.
            if (!standing.contains(name) || !folder.Holds(name, content)) {
                QString temporary;
                const Files::OwnFolder::WriteResult result = folder.WriteAside(name, content, syncEach, &temporary);
                if (!result.Ok()) {
                    // Several threads may fail at once. The first one's path and reason are kept,
                    // and the others stop before their next page.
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
            // Unchanged pages count as progress too, so the total comes to the number of pictures.
            if (progress)
                progress->Advance();
        }
    });
    // All threads have returned by now, so the slots can be read without a lock. They are taken in
    // picture order, which is the order Commit renames in.
    for (auto& file : written) {
        if (!file.first.isEmpty())
            prepared->m_temporaries.push_back(std::move(file));
    }
    // Pages finished before the stop are discarded as well, so the folder's standing pages stay as
    // they were.
    if (failed || cancelled()) {
        prepared->Abandon();
        return failure;
    }
    // This sync has to come before Commit's renames; otherwise a power loss could leave a page's
    // final name on a file whose content had not reached the disk.
    if (!syncEach && !prepared->m_temporaries.empty()) {
        if (const int error = folder.SyncFileSystem(); error != 0) {
            failure.Path = folder.Path();
            failure.Reason = Files::SystemReason(error);
            prepared->Abandon();
        }
    }
    return failure;
}

// used holds bare file names, while keptPages holds paths of pages to be read. The result lists
// the full paths of the files that were really removed.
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
        // The closing quote ties the match to the end of the link's address, so a longer address
        // that merely begins the same way does not count.
        const QByteArray link = folderName + name.toLatin1() + '"';
        return std::any_of(keptContents.begin(), keptContents.end(),
                           [&link](const QByteArray& content) { return content.contains(link); });
    };
    // The list is taken before anything is deleted, and its size is compared with the number
    // removed at the end. A folder that was empty from the start passes that test too, as 0 equals
    // 0.
    const QStringList names = folder.Names();
    for (const QString& name : names) {
        // The search through the kept pages' whole contents comes last, so it runs just for names
        // the two cheaper tests let through.
        if (!IsEngineFileName(name) || inUse.contains(name) || linkedByKeptPage(name))
            continue;
        if (folder.RemoveFile(name))
            removed << folder.Path() + name;
    }
    // A folder that keeps a file is left without a second look.
    if (removed.size() == names.size())
        folder.RemoveIfEmpty();
    return removed;
}

}  // namespace PhotoPages
