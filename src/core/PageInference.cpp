#include "core/PageInference.h"

#include "core/AlbumDefaults.h"
#include "core/FileStatus.h"
#include "core/PageSet.h"
#include "core/Parallel.h"
#include "core/PathHelpers.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <optional>

namespace PageInference {

using PageParser::Cell;
using PageParser::Heading;
using PageParser::PageRead;
using PageParser::Repeated;
using PageReader::ReadResult;

namespace {

// Whether the file of any written cell is missing (or empty, or a folder), tested as the
// writer tests it, against the page's folder. A page whose pictures were moved answers with its
// first cell; one whose pictures are all there needs every file looked at, which a few threads
// share, all stopping at the first missing one.
bool AnyWrittenMissing(const std::vector<const Cell*>& cells, const QString& folder)
{
    std::vector<const Cell*> written;
    for (const Cell* cell : cells) {
        if (cell->Written)
            written.push_back(cell);
    }
    if (written.empty())
        return false;
    QStringList references;
    references.reserve(qsizetype(written.size()));
    for (const Cell* cell : written)
        references.append(cell->Reference);
    // Each folder of the pictures is opened once, and each picture looked up in it.
    const Files::FolderStatuses statuses(references, folder);
    const auto missing = [&statuses](size_t i) { return statuses.Status(qsizetype(i)) > 0; };
    if (missing(0))
        return true;

    constexpr size_t FilesPerThread = 1024;
    constexpr size_t Batch = 64;
    const size_t threads = std::clamp<size_t>(written.size() / FilesPerThread, 1,
                                              size_t(std::clamp(QThread::idealThreadCount(), 1, 8)));
    std::atomic<bool> found{false};
    std::atomic<size_t> next{1};
    const auto work = [&] {
        for (;;) {
            const size_t from = next.fetch_add(Batch, std::memory_order_relaxed);
            if (from >= written.size())
                return;
            const size_t to = std::min(written.size(), from + Batch);
            for (size_t i = from; i < to; ++i) {
                if (found.load(std::memory_order_relaxed))
                    return;
                if (missing(i)) {
                    found.store(true, std::memory_order_relaxed);
                    return;
                }
            }
        }
    };
    Parallel::RunOnThreads(qsizetype(threads), qsizetype(threads), work);
    return found.load();
}

// The images of the pages' cells, one long grid: one entry for each cell up to the last one that
// shows one (a reference or a comment), and on several pages at least one on the last page;
// cells after them are the grid's empty cells. The blank rules are told by the cells.
void Images(const std::vector<PageRead>& pages, const QString& folder, Album* album, QStringList* notes)
{
    AlbumSettings& s = album->Settings;
    std::vector<const Cell*> cells;
    for (const PageRead& page : pages) {
        for (const Cell& cell : page.Cells)
            cells.push_back(&cell);
    }
    qsizetype entries = 0;
    for (size_t i = 0; i < cells.size(); ++i) {
        if (!cells[i]->Comment.isEmpty() || (cells[i]->Written && !cells[i]->Reference.isEmpty()))
            entries = qsizetype(i) + 1;
    }
    if (pages.size() > 1)
        entries = std::max<qsizetype>(entries, qsizetype(pages.size() - 1) * pages.front().CellCount() + 1);
    entries = std::min<qsizetype>(entries, ImageList::MaxEntries);

    bool writtenEmpty = false;
    bool blankEntry = false;
    bool blankTrailing = false;
    for (size_t i = 0; i < cells.size(); ++i) {
        writtenEmpty = writtenEmpty || (cells[i]->Written && cells[i]->Reference.isEmpty());
        if (!cells[i]->Written)
            (qsizetype(i) < entries ? blankEntry : blankTrailing) = true;
    }

    // A cell with empty references was not blanked, so neither rule was on (a page with a blank
    // cell as well is not read).
    std::optional<bool> emptyCells;
    std::optional<bool> missingFiles;
    if (writtenEmpty) {
        emptyCells = false;
        missingFiles = false;
    } else {
        // A picture that is missing, yet written, says that missing files were not blanked.
        if (AnyWrittenMissing(cells, folder)) {
            missingFiles = false;
            if (blankEntry || blankTrailing)
                emptyCells = true;  // the only rule left that blanks a cell
        } else if (blankEntry) {
            // An image of the album left blank: its file was missing and missing files were
            // blanked (the other rule blanks only references that name no file at all).
            missingFiles = true;
        }
    }
    s.BlankEmptyCells = emptyCells.value_or(AlbumDefaults::BlankEmptyCells);
    s.BlankMissingFiles = missingFiles.value_or(AlbumDefaults::BlankMissingFiles);
    if (!emptyCells && !missingFiles && blankTrailing) {
        *notes << QCoreApplication::translate("PageInference", "空白のセルが「空の部分は、空白にする」と「ファイルがない場合は、空白にする」の"
                                 "どちらによるものかは、ページからは分かりません。どちらも初期値 (前者はオン、後者はオフ) にしました。");
    } else {
        if (!emptyCells)
            *notes << QCoreApplication::translate("PageInference", "「空の部分は、空白にする」はページからは分かりません。初期値 (オン) にしました。");
        if (!missingFiles)
            *notes << QCoreApplication::translate("PageInference", "「ファイルがない場合は、空白にする」はページからは分かりません。初期値 (オフ) にしました。");
    }

    album->Images.Reserve(int(entries));
    int lost = 0;
    for (qsizetype i = 0; i < entries; ++i) {
        const Cell& cell = *cells[size_t(i)];
        QString path;
        if (cell.Written) {
            path = cell.Path;
        } else {
            ++lost;
            // With missing files blanked, an image with no file is blanked again; with only
            // empty cells blanked, the image had a reference naming no file: the page's folder.
            if (!s.BlankMissingFiles)
                path = folder;
        }
        album->Images.Append(ImageEntry{path, cell.Comment});
    }
    if (lost > 0)
        *notes << QCoreApplication::translate("PageInference", "%1 個の画像は空白のセルとして書かれていたため、ファイルが分かりません。"
                                 "コメントだけを読み込みました (画像なし)。").arg(lost);
}

void NotesOfRanges(const AlbumSettings& s, QStringList* notes)
{
    using namespace AlbumDefaults;
    struct Range {
        const char* Name;
        qint16 Value;
        qint16 Min;
        qint16 Max;
    };
    const Range ranges[] = {
        {QT_TRANSLATE_NOOP("PageInference", "行数"), s.Rows, RowsMin, RowsMax},
        {QT_TRANSLATE_NOOP("PageInference", "列数"), s.Columns, ColumnsMin, ColumnsMax},
        {QT_TRANSLATE_NOOP("PageInference", "セルの間隔 (cellspacing)"), s.CellSpacing, TableMin, TableMax},
        {QT_TRANSLATE_NOOP("PageInference", "セルの余白 (cellpadding)"), s.CellPadding, TableMin, TableMax},
        {QT_TRANSLATE_NOOP("PageInference", "枠の太さ (border)"), s.Border, TableMin, TableMax},
        {QT_TRANSLATE_NOOP("PageInference", "画像の幅"), s.ImageWidth, ImageWidthMin, ImageWidthMax},
        {QT_TRANSLATE_NOOP("PageInference", "画像の高さ"), s.ImageHeight, ImageHeightMin, ImageHeightMax},
        {QT_TRANSLATE_NOOP("PageInference", "公開用の写真の長辺"), s.WebCopyLongSide, WebCopyLongSideMin, WebCopyLongSideMax},
    };
    QStringList outside;
    for (const Range& range : ranges) {
        if (range.Value < range.Min || range.Value > range.Max)
            outside << QStringLiteral("%1 %2 (%3～%4)").arg(QCoreApplication::translate("PageInference", range.Name)).arg(range.Value).arg(range.Min).arg(range.Max);
    }
    if (!outside.isEmpty())
        *notes << QCoreApplication::translate("PageInference", "次の値は画面で設定できる範囲の外にあります。画面では範囲の端の値になり、"
                                 "そのまま作成するとページが変わります: %1。").arg(outside.join(QStringLiteral("、")));
}

}  // namespace

void RangeNotes(const AlbumSettings& settings, QStringList* notes)
{
    NotesOfRanges(settings, notes);
}

ReadResult Assemble(const std::vector<PageRead>& pages, const QString& firstPage, const QStringList& joinNotes)
{
    const PageRead& first = pages.front();
    Album album = AlbumDefaults::StartAlbum(firstPage);
    AlbumSettings& s = album.Settings;
    QStringList notes;
    QStringList unshown;
    s.PageTitle = first.Title;
    s.BackgroundColor = first.Background;
    s.UseBackgroundImage = first.UseBackgroundImage;
    s.BackgroundImage = first.BackgroundImage;
    s.Border = first.Border;
    s.CellSpacing = first.Spacing;
    s.CellPadding = first.Padding;
    s.Rows = first.Rows;
    if (first.Columns.Value)
        s.Columns = *first.Columns.Value;
    else if (first.CellessRows)
        s.Columns = 0;
    else
        unshown << QCoreApplication::translate("PageInference", "列数");

    const struct {
        const Heading* Read;
        HeadingSettings* Settings;
        FontStyle* Style;
        const Repeated<HorizontalAlign>* Align;
        const char* Name;
    } headings[] = {{&first.Upper, &s.Upper, &album.Styles[0], &first.UpperAlign, QT_TRANSLATE_NOOP("PageInference", "見出し上段")},
                    {&first.Lower, &s.Lower, &album.Styles[1], &first.LowerAlign, QT_TRANSLATE_NOOP("PageInference", "見出し下段")}};
    for (const auto& h : headings) {
        const QString name = QCoreApplication::translate("PageInference", h.Name);
        h.Settings->WriteText = h.Read->Text;
        if (h.Read->Text) {
            h.Settings->Text = h.Read->TextValue;
            *h.Style = h.Read->Style;
        } else {
            unshown << name + QCoreApplication::translate("PageInference", "の文章と文字の形");
        }
        if (h.Align->Value)
            h.Settings->Align = *h.Align->Value;
        else
            unshown << name + QCoreApplication::translate("PageInference", "の配置");
        if (h.Read->Illustration) {
            h.Settings->Illustration = h.Read->IllustrationPath;
            h.Settings->Placement = h.Read->IllustrationFirst ? IllustrationPlacement::Above : IllustrationPlacement::Below;
            if (!h.Read->Text)
                notes << QCoreApplication::translate("PageInference", "%1は画像の行だけなので、画像が見出しの上か下かは分かりません。"
                                        "「見出しの上」にしました。").arg(name);
        }
    }
    if (first.Width.Value) {
        s.ImageWidth = *first.Width.Value;
        s.ImageHeight = *first.Height.Value;
    } else {
        unshown << QCoreApplication::translate("PageInference", "画像の大きさ");
    }
    if (first.CommentAlign.Value) {
        s.CommentAlign = *first.CommentAlign.Value;
        s.CommentVAlign = *first.CommentVAlign.Value;
    } else {
        unshown << QCoreApplication::translate("PageInference", "コメントの配置");
    }

    // The album's own links: Previous on the first page, Next on the last; their images also on
    // the links between the pages.
    s.Previous = first.Placed[0];
    s.Home = first.Placed[1];
    s.Next = pages.back().Placed[2];
    s.MakeThumbnails = std::any_of(pages.begin(), pages.end(), [](const PageRead& page) { return page.Thumbnails; });
    s.KeepAspect = std::any_of(pages.begin(), pages.end(), [](const PageRead& page) { return page.KeepAspect; });
    PageWriter::PhotoViews views;
    for (const PageRead& page : pages) {
        views.Thumbnails.insert(page.Views.Thumbnails);
        views.Shapes.insert(page.Views.Shapes);
        views.WebCopies.insert(page.Views.WebCopies);
    }
    // The web copies' settings from the first page whose cells link copies; the pages of one
    // album agree on them (PageSetReader).
    for (const PageRead& page : pages) {
        if (!page.WebCopies)
            continue;
        s.MakeWebCopies = true;
        s.WebCopyLongSide = *page.WebCopyLongSide.Value;
        s.KeepShootingInfo = *page.KeepShootingInfo.Value;
        s.LinkOriginals = *page.LinkOriginals.Value;
        break;
    }
    if (pages.size() > 1) {
        s.SplitIntoPages = true;
        if (!first.Shown[0])
            s.Previous.Image = pages[1].Placed[0].Image;
        if (!pages.back().Shown[2])
            s.Next.Image = first.Placed[2].Image;
    }
    QStringList guessed;
    for (const PageRead& page : pages) {
        if (!page.GuessedPlaces.isEmpty()) {
            guessed = page.GuessedPlaces;
            break;
        }
    }
    if (!guessed.isEmpty()) {
        notes << QCoreApplication::translate("PageInference", "画像で示したリンクが「前のページ」「ホームページ」「次のページ」のどれなのかは、"
                                "ページからは分かりません。%1 のリンクとしました。").arg(guessed.join(QStringLiteral("、")));
    }

    Images(pages, Paths::DirectoryOf(firstPage), &album, &notes);
    if (!unshown.isEmpty())
        notes.prepend(QCoreApplication::translate("PageInference", "ページにない次の設定は初期値にしました: %1。").arg(unshown.join(QStringLiteral("、"))));
    bool hadBreak = false;
    for (const PageRead& page : pages)
        hadBreak = hadBreak || page.HadBreak;
    if (hadBreak)
        notes << QCoreApplication::translate("PageInference", "文章の <br> は改行として読みました (入力された <br> と改行は、ページでは区別できません)。");
    NotesOfRanges(s, &notes);
    if (pages.size() > 1)
        notes.prepend(QCoreApplication::translate("PageInference", "%1 ページに分けて書かれたアルバムとして、%2 から %3 までを読みました。")
                          .arg(pages.size())
                          .arg(Paths::FileNameOf(firstPage), Paths::FileNameOf(PageSet::PagePath(firstPage, int(pages.size())))));
    notes << joinNotes;

    ReadResult result;
    result.Ok = true;
    result.Value = std::move(album);
    result.Views = std::move(views);
    result.Notes = std::move(notes);
    return result;
}

}  // namespace PageInference
