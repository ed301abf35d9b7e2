// Fuzzes the page writer without writing a file: an album made from the bytes goes through
// ComposeAlbumPage, which must give a page or a clear error; the page and a text of the bytes
// go through the code page 932 encoder, whose output must be what the rule gives character by
// character (checked against the C library's converter, one character at a time), and the
// names of the writer's new files must be recognised as such.
//   scripts/fuzz.sh fuzz_pagewriter 300
// A grid the writer takes with more than 256 cells is cut to 256 here: every cell
// runs the same code, and a whole grid of 32,768 cells takes a second under the sanitizers
// (tst_pagewriter composes such grids whole). Grids beyond the limit stay as they are.
// Seeds: fuzz/corpus/fuzz_pagewriter/ (a small grid with Japanese, look-alikes and emoji; a
// grid at the cell limit; a grid beyond it).
//
// The bytes, read in order (whatever is missing reads as zeros):
//   1 byte   flags: 1 small grid (rows and columns taken modulo 24, minus 2), 2 blank empty
//            cells, 4 blank missing files, 8 background image, 16/32 upper/lower heading text,
//            64 upper illustration above, 128 lower illustration below
//   2 bytes  each: rows, columns, cell spacing, cell padding, border, image width and height,
//            upper and lower alignment, comment alignment and vertical alignment (1 left or
//            top, 2 right or bottom, any other centre or middle), and for both heading styles
//            size, text colour switch, bold, back colour switch (on when not 0)
//   4 bytes  each: background colour, and both styles' text and back colours (red in the
//            first byte, then green and blue; the fourth byte plays no part)
//   1 byte   number of images (0 to 255)
//   then texts, each a length byte and that many UTF-16 units (little-endian): the page title,
//   the upper and lower heading texts and illustrations, the background image, the three
//   links' targets and images, both styles' font names, then a path and a comment per image,
//   and last the text that goes through the encoder alone.

#include "core/AtomicFile.h"
#include "core/PageWriter.h"
#include "core/TextEncoding.h"

#include <QCoreApplication>

#include <iconv.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

class Reader {
public:
    Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    qint16 Int16() { return static_cast<qint16>(quint16(Byte()) | quint16(Byte()) << 8); }
    bool Switch() { return Int16() != 0; }
    // An alignment's two bytes: 1 and 2 are the second and third alignment, any other value
    // the first, which keeps the pages of the seeds as they were.
    template <typename Align>
    Align Alignment()
    {
        const qint16 code = Int16();
        return code == 1 || code == 2 ? Align(code) : Align(0);
    }
    Rgb Color()
    {
        const Rgb color{Byte(), Byte(), Byte()};
        Byte();
        return color;
    }
    QString Text()
    {
        const int units = Byte();
        QString text;
        text.reserve(units);
        for (int i = 0; i < units && m_at < m_size; ++i)
            text += QChar(char16_t(quint16(Byte()) | quint16(Byte()) << 8));
        return text;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// The rule, one character at a time, through the C library's converter: its bytes when they
// read back as the same character, the numeric reference otherwise.
class Oracle {
public:
    Oracle() : m_encode(iconv_open("CP932", "UTF-8")), m_decode(iconv_open("UTF-8", "CP932")) {}

    QByteArray Expected(const QString& text)
    {
        QByteArray out;
        for (qsizetype i = 0; i < text.size(); ++i) {
            char32_t c = text[i].unicode();
            if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                c = QChar::surrogateToUcs4(text[i], text[++i]);
            out += One(c);
        }
        return out;
    }

private:
    static bool Convert(iconv_t cd, const QByteArray& in, QByteArray* out)
    {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char buffer[16];
        char* inPtr = const_cast<char*>(in.constData());
        size_t inLeft = size_t(in.size());
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == size_t(-1) || inLeft != 0)
            return false;
        *out = QByteArray(buffer, qsizetype(sizeof buffer - outLeft));
        return true;
    }

    QByteArray One(char32_t c)
    {
        const QByteArray reference = "&#" + QByteArray::number(quint32(c)) + ';';
        if (c >= 0xD800 && c <= 0xDFFF)
            return reference;
        const QByteArray utf8 = QString::fromUcs4(&c, 1).toUtf8();
        QByteArray bytes;
        QByteArray back;
        if (!Convert(m_encode, utf8, &bytes) || bytes.isEmpty() || !Convert(m_decode, bytes, &back) || back != utf8)
            return reference;
        return bytes;
    }

    iconv_t m_encode;
    iconv_t m_decode;
};

}  // namespace

// References to files without a folder are made against the program's folder, as in the
// program, which asks the application object for it.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Oracle oracle;
    Reader in(data, size);

    Album album;
    AlbumSettings& s = album.Settings;
    const uint8_t flags = in.Byte();
    s.Rows = in.Int16();
    s.Columns = in.Int16();
    if (flags & 1) {
        s.Rows = qint16(quint16(s.Rows) % 24 - 2);
        s.Columns = qint16(quint16(s.Columns) % 24 - 2);
    }
    s.BlankEmptyCells = flags & 2;
    s.BlankMissingFiles = flags & 4;
    s.UseBackgroundImage = flags & 8;
    s.Upper.WriteText = flags & 16;
    s.Lower.WriteText = flags & 32;
    s.CellSpacing = in.Int16();
    s.CellPadding = in.Int16();
    s.Border = in.Int16();
    s.ImageWidth = in.Int16();
    s.ImageHeight = in.Int16();
    s.Upper.Align = in.Alignment<HorizontalAlign>();
    s.Lower.Align = in.Alignment<HorizontalAlign>();
    s.CommentAlign = in.Alignment<HorizontalAlign>();
    s.CommentVAlign = in.Alignment<VerticalAlign>();
    for (FontStyle& style : album.Styles) {
        style.Size = in.Int16();
        style.UseTextColor = in.Switch();
        style.Bold = in.Switch();
        style.UseBackColor = in.Switch();
    }
    s.BackgroundColor = in.Color();
    for (FontStyle& style : album.Styles) {
        style.TextColor = in.Color();
        style.BackColor = in.Color();
    }
    const int images = in.Byte();
    s.PageTitle = in.Text();
    s.Upper.Text = in.Text();
    s.Lower.Text = in.Text();
    s.Upper.Illustration = in.Text();
    s.Lower.Illustration = in.Text();
    s.Upper.Placement = static_cast<IllustrationPlacement>(flags >> 6 & 1 ? 1 : 0);
    s.Lower.Placement = static_cast<IllustrationPlacement>(flags >> 7 & 1 ? 2 : 0);
    s.BackgroundImage = in.Text();
    for (LinkSettings* link : {&s.Previous, &s.Home, &s.Next}) {
        link->Target = in.Text();
        link->Image = in.Text();
    }
    for (FontStyle& style : album.Styles)
        style.FontName = in.Text();
    for (int i = 0; i < images; ++i) {
        const QString path = in.Text();
        Check(album.Images.Append({path, in.Text()}));
    }
    const QString text = in.Text();
    const qint64 cells = qint64(std::max<qint16>(s.Rows, 0)) * std::max<qint16>(s.Columns, 0);
    if (cells > 256 && cells <= PageWriter::MaxGridCells) {
        s.Columns = std::min<qint16>(s.Columns, 256);
        s.Rows = qint16(256 / s.Columns);
    }

    // The page's folder does not exist, so the file tests of the grid find nothing there.
    const QString outputPath = QStringLiteral("/nonexistent-quillory-fuzz/album/page.htm");
    s.OutputFile = outputPath;
    PageWriter::WriteResult result;
    const QString page = PageWriter::ComposeAlbumPage(album, outputPath, &result);
    switch (result.Error) {
    case PageWriter::WriteError::None:
        Check(cells <= PageWriter::MaxGridCells);
        Check(page.startsWith(QStringLiteral("<html>\r\n")) && page.endsWith(QStringLiteral("</html>\r\n\r\n")));
        break;
    case PageWriter::WriteError::GridTooLarge:
        Check(cells > PageWriter::MaxGridCells && page.isEmpty() && !result.Message().isEmpty());
        break;
    case PageWriter::WriteError::SystemError:
        Check(!result.Reason.isEmpty());
        break;
    default:
        Check(false);
    }

    // The encoder on the whole page (its ASCII markup stays as it is) and, against the rule,
    // on the text alone.
    const QByteArray encoded = TextEncoding::ToCodePage932(page);
    Check(page.isEmpty() == encoded.isEmpty());
    Check(TextEncoding::ToCodePage932(text) == oracle.Expected(text));

    // The writer's new-file names for any page name.
    const quint32 nonce = quint32(size * 2654435761u);
    const QString partial = Files::PartialFileName(text, nonce);
    Check(Files::IsPartialFileNameOf(partial, text));
    Check(partial.toUtf8().size() <= 255);
    Check(!Files::IsPartialFileNameOf(text, text));
    return 0;
}
