// Fuzzes the page reader, of either page style: any bytes give an album or a refusal that says
// why, within bounded time and memory; and an album that was read, written as a page of its
// style (showing its photos as the page read showed them) and read again, is the same album,
// whose page is then the same bytes once more.
//   scripts/fuzz.sh fuzz_pagereader 300
// The page lies in a folder that does not exist, so every picture it names is missing; the
// pages it may lead to are not looked for (Parse reads one page).
// Seeds: fuzz/corpus/fuzz_pagereader/ (small pages written by the program: start values,
// headings with styles and illustrations, links as texts and images, blank cells, escaped
// names, Japanese and emoji; a responsive page with web copies), and the tests' expected pages
// of the responsive style (tests/data/pages/responsive/), which scripts/fuzz.sh adds.

#include "core/PageReader.h"
#include "core/PageWriter.h"
#include "core/PathHelpers.h"
#include "core/ResponsivePage.h"
#include "core/TextEncoding.h"

#include <cstdint>
#include <cstdlib>

namespace {

QByteArray PageOf(const PageReader::ReadResult& read, const QString& page, bool* ok)
{
    const Album& album = read.Value;
    if (album.Settings.Style == PageStyle::Responsive) {
        std::vector<ResponsivePage::Cell> cells;
        *ok = ResponsivePage::DecideCells(album, &cells);
        return ResponsivePage::Encoded(
            ResponsivePage::ComposePage(album, ResponsivePage::PartsOf(album, 1, 1), cells, &read.Views));
    }
    PageWriter::WriteResult result;
    PageWriter::GridCursors cursors;
    const AlbumSettings& s = album.Settings;
    const QString text =
        PageWriter::ComposeAlbumPage(album, page, PageWriter::PageLinks{s.Previous, s.Home, s.Next}, cursors, &result, &read.Views);
    *ok = result.Ok();
    return TextEncoding::ToCodePage932(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Pictures without a file refer to the program's folder: one of the fuzzer's own.
    static const bool once = [] {
        Paths::SetApplicationDirectoryForTesting(QStringLiteral("/fuzz/program"));
        return true;
    }();
    (void)once;

    const QString page = QStringLiteral("/fuzz/pages/page.htm");
    const QByteArray content(reinterpret_cast<const char*>(data), qsizetype(size));
    const PageReader::ReadResult read = PageReader::Parse(content, page);
    if (!read.Ok) {
        if (read.Problem.isEmpty() || read.Line < 1 || !read.Notes.isEmpty())
            std::abort();  // a refusal must say why and where, and give nothing
        return 0;
    }
    if (read.Value.Settings.OutputFile != page || read.Value.Images.Count() > ImageList::MaxEntries)
        std::abort();

    // A file test that fails for another reason than a missing file (a name too long for the
    // system) stops the writer: then there is no page to compare.
    bool written = false;
    const QByteArray again = PageOf(read, page, &written);
    if (!written)
        return 0;
    const PageReader::ReadResult reread = PageReader::Parse(again, page);
    if (!reread.Ok || !(reread.Value == read.Value))
        std::abort();
    bool rewritten = false;
    if (PageOf(reread, page, &rewritten) != again || !rewritten)
        std::abort();
    return 0;
}
