#include "core/PageSetReader.h"

#include "core/PageInference.h"
#include "core/PageParser.h"
#include "core/PageSet.h"
#include "core/PathHelpers.h"

#include <QCoreApplication>

#include <algorithm>
#include <QFileInfo>

#include <optional>
#include <vector>

namespace PageSetReader {

using PageParser::ApplyPlacement;
using PageParser::Cell;
using PageParser::HomeUnder;
using PageParser::LinkRead;
using PageParser::Number;
using PageParser::PageRead;
using PageParser::Placement;
using PageReader::ReadResult;

namespace {

// Pages are joined when they are the writer's pages of one album: the same settings on every
// one, each leading to the next by the writer's name for it and back to the one before, all
// with the same home link and the same images on the links between them. Empty when page
// (number, from 2) joins the pages before it; otherwise why not.
QString WhyNotJoined(const std::vector<PageRead>& pages, const PageRead& page, const QString& firstPage, int number)
{
    const PageRead& first = pages.front();
    const bool sameLook = page.Title == first.Title && page.Background == first.Background
                          && page.UseBackgroundImage == first.UseBackgroundImage
                          && page.BackgroundImage == first.BackgroundImage && page.Border == first.Border
                          && page.Spacing == first.Spacing && page.Padding == first.Padding
                          && page.Upper == first.Upper && page.Lower == first.Lower
                          && page.UpperAlign.Value == first.UpperAlign.Value
                          && page.LowerAlign.Value == first.LowerAlign.Value
                          && page.Columns.Value == first.Columns.Value && page.CellessRows == first.CellessRows
                          && page.Rows == first.Rows && page.Width.Value == first.Width.Value
                          && page.Height.Value == first.Height.Value
                          && page.CommentAlign.Value == first.CommentAlign.Value
                          && page.CommentVAlign.Value == first.CommentVAlign.Value;
    // The cells that link web copies say the same of them on every page; a page without any
    // says nothing.
    const auto agree = [&page](const PageRead& other) {
        return !page.WebCopies || !other.WebCopies
               || (page.WebCopyLongSide.Value == other.WebCopyLongSide.Value
                   && page.KeepShootingInfo.Value == other.KeepShootingInfo.Value
                   && page.LinkOriginals.Value == other.LinkOriginals.Value);
    };
    if (!sameLook || !std::all_of(pages.begin(), pages.end(), agree))
        return QCoreApplication::translate("PageSetReader", "ほかのページと設定が違う");
    if (page.Placed[0].Target != PageSet::PagePath(firstPage, number - 1))
        return QCoreApplication::translate("PageSetReader", "「前のページ」が「%1」に戻らない").arg(Paths::FileNameOf(PageSet::PagePath(firstPage, number - 1)));
    if (page.Placed[1] != first.Placed[1] || page.Shown[1] != first.Shown[1])
        return QCoreApplication::translate("PageSetReader", "「ホームページ」のリンクがほかのページと違う");
    // The links between the pages show the album's own Previous and Next images, as do its own
    // Previous link on the first page and its own Next link on the last.
    const QString previousImage = first.Shown[0] ? first.Placed[0].Image
                                  : pages.size() > 1 ? pages[1].Placed[0].Image : page.Placed[0].Image;
    if (page.Placed[0].Image != previousImage)
        return QCoreApplication::translate("PageSetReader", "「前のページ」の画像がほかのページと違う");
    if (page.Shown[2] && page.Placed[2].Image != first.Placed[2].Image)
        return QCoreApplication::translate("PageSetReader", "「次のページ」の画像がほかのページと違う");
    if (first.CellCount() <= 0 || qint64(number - 1) * first.CellCount() >= ImageList::MaxEntries)
        return QCoreApplication::translate("PageSetReader", "前までのページで画像が %1 個になる").arg(Number(ImageList::MaxEntries));
    // Both blank rules off on one page and one of them on, on another.
    const auto has = [](const PageRead& read, bool written) {
        for (const Cell& cell : read.Cells) {
            if (cell.Written == written && (!written || cell.Reference.isEmpty()))
                return true;
        }
        return false;
    };
    bool blankBefore = false;
    bool writtenEmptyBefore = false;
    for (const PageRead& before : pages) {
        blankBefore = blankBefore || has(before, false);
        writtenEmptyBefore = writtenEmptyBefore || has(before, true);
    }
    if ((blankBefore && has(page, true)) || (writtenEmptyBefore && has(page, false)))
        return QCoreApplication::translate("PageSetReader", "空白のセルの規則がほかのページと違う");
    return QString();
}

bool LinksTo(const PageRead& read, const QString& target)
{
    for (const LinkRead& link : read.Links) {
        if (link.Target == target)
            return true;
    }
    return false;
}

// Whether page is named as the writer names page number (2 or more) of the pages whose first
// is firstPage.
bool LaterPageOf(const QString& page, QString* firstPage, int* number)
{
    const QString name = Paths::FileNameOf(page);
    QString stem;
    QString extension;
    Paths::SplitExtension(name, &stem, &extension);
    const qsizetype dash = stem.lastIndexOf(u'-');
    if (dash <= 0 || stem.size() - dash - 1 > 5)
        return false;
    bool ok = false;
    const int n = stem.mid(dash + 1).toInt(&ok);
    if (!ok || n < 2 || n > ImageList::MaxEntries)
        return false;
    const QString first = Paths::DirectoryOf(page) + stem.left(dash) + extension;
    if (PageSet::PagePath(first, n) != page)
        return false;
    *firstPage = first;
    *number = n;
    return true;
}

// Places the links of page (number, from 2) as they agree with the pages before: the home link
// is the same on every page. With the second page, the placements of both that give them one
// home link are taken (the likeliest first); a later page takes that one.
bool PlaceWith(std::vector<PageRead>& pages, PageRead& page, int number)
{
    PageRead& first = pages.front();
    if (number == 2) {
        int agreeing = 0;
        const Placement* firstChoice = nullptr;
        const Placement* pageChoice = nullptr;
        for (const Placement& a : first.Fitting) {
            const std::optional<LinkSettings> home = HomeUnder(first, a);
            for (const Placement& b : page.Fitting) {
                if (HomeUnder(page, b) == home) {
                    if (agreeing++ == 0) {
                        firstChoice = &a;
                        pageChoice = &b;
                    }
                    break;
                }
            }
        }
        if (agreeing == 0)
            return false;
        ApplyPlacement(first, *firstChoice, agreeing > 1);
        ApplyPlacement(page, *pageChoice, false);
        return true;
    }
    const std::optional<LinkSettings> home = first.Shown[1] ? std::optional<LinkSettings>(first.Placed[1]) : std::nullopt;
    for (const Placement& b : page.Fitting) {
        if (HomeUnder(page, b) == home) {
            ApplyPlacement(page, b, false);
            return true;
        }
    }
    return false;
}

// Joins to pages the pages that the last of them leads to by the writer's names, one after
// the other, as long as each is a page of the same album; notes say why the next was not.
void Follow(const QString& firstPage, std::vector<PageRead>* pages, QStringList* notes)
{
    for (;;) {
        const int number = int(pages->size()) + 1;
        const PageRead& last = pages->back();
        const QString next = PageSet::PagePath(firstPage, number);
        if (!last.Shown[2] || last.Placed[2].Target != next)
            return;
        const QString name = Paths::FileNameOf(next);
        if (!QFileInfo::exists(next)) {
            *notes << QCoreApplication::translate("PageSetReader", "「次のページ」のリンク先「%1」がないため、%2 ページまでを読みました。")
                          .arg(name).arg(number - 1);
            return;
        }
        QByteArray content;
        ReadResult failure;
        PageRead read;
        if (!PageParser::Load(next, &content, &failure) || !PageParser::Parse(content, next, firstPage, number, &read, &failure)) {
            *notes << (failure.Line > 0
                           ? QCoreApplication::translate("PageSetReader", "「次のページ」のリンク先「%1」は %2 行目がこのプログラムのページの形と合わないため、"
                                            "%3 ページまでを読みました。").arg(name).arg(failure.Line).arg(number - 1)
                           : QCoreApplication::translate("PageSetReader", "「次のページ」のリンク先「%1」を読めないため、%2 ページまでを読みました。")
                                 .arg(name).arg(number - 1));
            return;
        }
        QString why = PlaceWith(*pages, read, number) ? WhyNotJoined(*pages, read, firstPage, number)
                                                      : QCoreApplication::translate("PageSetReader", "「ホームページ」のリンクがほかのページと違う");
        if (!why.isEmpty()) {
            if (number == 2) {
                PageRead& first = pages->front();
                ApplyPlacement(first, first.Fitting.front(), first.Fitting.size() > 1);
            }
            *notes << QCoreApplication::translate("PageSetReader", "「次のページ」のリンク先「%1」は%2ため、このアルバムのページとして読みませんでした。")
                          .arg(name, why);
            return;
        }
        pages->push_back(std::move(read));
    }
}

// The pages that begin with firstPage; false when it cannot be read.
bool ReadFrom(const QString& firstPage, std::vector<PageRead>* pages, QStringList* notes)
{
    QByteArray content;
    ReadResult failure;
    PageRead read;
    if (!PageParser::Load(firstPage, &content, &failure) || !PageParser::Parse(content, firstPage, firstPage, 1, &read, &failure))
        return false;
    pages->push_back(std::move(read));
    Follow(firstPage, pages, notes);
    return true;
}

}  // namespace

ReadResult Read(const QString& page)
{
    ReadResult failure;
    QByteArray content;
    PageRead read;
    if (!PageParser::Load(page, &content, &failure) || !PageParser::Parse(content, page, page, 1, &read, &failure))
        return failure;
    content = QByteArray();

    // A later page of several: the album begins with the first, when that one leads here.
    QString firstPage;
    int number = 0;
    if (LaterPageOf(page, &firstPage, &number) && LinksTo(read, PageSet::PagePath(firstPage, number - 1))) {
        std::vector<PageRead> pages;
        QStringList notes;
        if (ReadFrom(firstPage, &pages, &notes) && int(pages.size()) >= number) {
            notes.prepend(QCoreApplication::translate("PageSetReader", "開いた「%1」は %2 ページ目なので、1 ページ目の「%3」からアルバム全体を読みました。")
                              .arg(Paths::FileNameOf(page))
                              .arg(number)
                              .arg(Paths::FileNameOf(firstPage)));
            return PageInference::Assemble(pages, firstPage, notes);
        }
    }
    std::vector<PageRead> pages;
    pages.push_back(std::move(read));
    QStringList notes;
    Follow(page, &pages, &notes);
    return PageInference::Assemble(pages, page, notes);
}

}  // namespace PageSetReader
