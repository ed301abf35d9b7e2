/*
 * Builds the folder of pictures around a page, makes the albums whose pages the tests expect, and
 * compares pages and folders byte by byte. MakeAlbumTree fills an AlbumTree, and the album makers
 * take their paths from that tree, so an album names files that the tree holds or deliberately
 * lacks. FirstDifference decides equality on raw bytes and calls DecodeCodePage932 just to make
 * its message readable. Snapshot turns a folder into a map that two moments of a test can be
 * compared by.
 */
#include "pagewriter_support.h"

#include "core/AlbumDefaults.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QTest>

#include <cerrno>
#include <iconv.h>

namespace PageWriterTestSupport {

namespace {

// The first bytes of a 1 x 1 GIF: enough for a file that is present and not empty.
const QByteArray PictureBytes = QByteArray::fromHex("474946383961010001008000");

}  // namespace

// Root and Page are set before anything is created, so after a failure the tree is already filled
// in while the folder may be half built. *error is written on failure alone.
bool MakeAlbumTree(const QString& root, AlbumTree* tree, QString* error)
{
    tree->Root = QDir::cleanPath(root);
    tree->Page = tree->At(QStringLiteral("album/page.htm"));
    QDir dir(tree->Root);
    // The folders come first so that each file below finds its parent. mkpath also succeeds for a
    // folder that exists. album/dir.gif is a folder despite its picture name.
    for (const char* folder : {"album", "album/sub", "album/dir.gif", "pics"}) {
        if (!dir.mkpath(QString::fromUtf8(folder))) {
            *error = QStringLiteral("cannot make folder %1").arg(QString::fromUtf8(folder));
            return false;
        }
    }
    const QList<QPair<QString, QByteArray>> files = {
        {QStringLiteral("album/a.gif"), PictureBytes},
        {QStringLiteral("album/empty.gif"), QByteArray()},
        {QStringLiteral("album/sub/b.gif"), PictureBytes},
        {QStringLiteral("album/a%b\"c#d&e?f.gif"), PictureBytes},
        {QStringLiteral("pics/c.gif"), PictureBytes},
        {QStringLiteral("pics/写真.jpg"), PictureBytes},
    };
    for (const auto& [relative, bytes] : files) {
        if (!WriteFile(tree->At(relative), bytes)) {
            *error = QStringLiteral("cannot write %1").arg(relative);
            return false;
        }
    }
    return true;
}

QString GoldenPagePath(const QString& name)
{
    return QStringLiteral(QUILLORY_TEST_DATA_DIR "/pages/") + name;
}

QString DecodeCodePage932(const QByteArray& bytes, bool* ok)
{
    *ok = false;
    iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return QString();
    // Three bytes of UTF-8 for each byte read is the worst case: a half-width katakana is one byte
    // in code page 932 and three in UTF-8. The 4 spare bytes keep the buffer non-empty for empty
    // input.
    QByteArray out(bytes.size() * 3 + 4, '\0');
    char* in = const_cast<char*>(bytes.constData());
    size_t inLeft = static_cast<size_t>(bytes.size());
    char* outPtr = out.data();
    size_t outLeft = static_cast<size_t>(out.size());
    const size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (rc == static_cast<size_t>(-1) || inLeft != 0)
        return QString();
    // outLeft counts the bytes not used. One two-byte kanji gets a buffer of 2 * 3 + 4 = 10,
    // leaves 7 unused and is cut to 3.
    out.truncate(out.size() - static_cast<qsizetype>(outLeft));
    *ok = true;
    return QString::fromUtf8(out);
}

QString FirstDifference(const QByteArray& expected, const QByteArray& actual)
{
    if (expected == actual)
        return QString();
    const QList<QByteArray> want = expected.split('\n');
    const QList<QByteArray> got = actual.split('\n');
    // Counts to the longer page, so a line that one page lacks is reported as "<no line>" instead
    // of being passed over.
    const qsizetype lines = qMax(want.size(), got.size());
    for (qsizetype i = 0; i < lines; ++i) {
        const QByteArray a = i < want.size() ? want[i] : QByteArray("<no line>");
        const QByteArray b = i < got.size() ? got[i] : QByteArray("<no line>");
        if (a != b) {
            // The hex shows the whole line, its CR included; the text leaves the CR out.
            const auto withoutCr = [](const QByteArray& line) {
                return line.endsWith('\r') ? line.chopped(1) : line;
            };
            bool okA = false;
            bool okB = false;
            const QString textA = DecodeCodePage932(withoutCr(a), &okA);
            const QString textB = DecodeCodePage932(withoutCr(b), &okB);
            // The line number is put in first; the four texts then go in together through one arg
            // call, so a "%20" within a page's text is not taken for a place marker.
            return QStringLiteral("line %1 differs\n  expected: [%2] (%3)\n  actual:   [%4] (%5)")
                .arg(i + 1)
                .arg(okA ? textA : QString::fromLatin1(a.toHex()), QString::fromLatin1(a.toHex(' ')),
                     okB ? textB : QString::fromLatin1(b.toHex()), QString::fromLatin1(b.toHex(' ')));
        }
    }
    return QStringLiteral("the pages differ in their line ends only");
}

QMap<QString, QByteArray> Snapshot(const QString& root)
{
    QMap<QString, QByteArray> entries;
    const QDir base(root);
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        const QString relative = base.relativeFilePath(path);
        // The link test must come first: QFileInfo looks through a link, so a link to a folder
        // would otherwise be recorded as "<dir>".
        if (info.isSymLink())
            entries.insert(relative, "<link>" + QFile::encodeName(info.symLinkTarget()));
        else if (info.isDir())
            entries.insert(relative, "<dir>");
        else
            entries.insert(relative, ReadFile(path));
    }
    return entries;
}

CurrentDirectoryGuard::CurrentDirectoryGuard(const QString& directory) : m_before(QDir::currentPath())
{
    QDir::setCurrent(directory);
}

// Guards that nest must end in reverse order, as scopes do, or an inner directory is restored
// last.
CurrentDirectoryGuard::~CurrentDirectoryGuard()
{
    QDir::setCurrent(m_before);
}

Album StartAlbum(const AlbumTree& tree)
{
    return AlbumDefaults::StartAlbum(tree.Page);
}

void AddImage(Album& album, const QString& path, const QString& comment)
{
    // A helper's QVERIFY would not stop the test that calls it: a full list ends the test here.
    if (!album.Images.Append(ImageEntry{path, comment}))
        qFatal("AddImage: the image list is full");
}

Album BlankRulesAlbum(const AlbumTree& tree, bool blankEmptyCells, bool blankMissingFiles)
{
    Album album = StartAlbum(tree);
    AlbumSettings& s = album.Settings;
    s.Rows = 2;
    s.Columns = 3;
    s.ImageWidth = 40;
    s.ImageHeight = 30;
    s.BlankEmptyCells = blankEmptyCells;
    s.BlankMissingFiles = blankMissingFiles;
    AddImage(album, tree.At(QStringLiteral("album/missing.gif")), QStringLiteral("missing"));
    AddImage(album, tree.At(QStringLiteral("album/a.gif")), QStringLiteral("a"));
    AddImage(album, tree.At(QStringLiteral("album/empty.gif")), QStringLiteral("empty"));
    AddImage(album, tree.At(QStringLiteral("album/dir.gif")), QStringLiteral("dir"));
    AddImage(album, tree.At(QStringLiteral("album/sub/b.gif")), QStringLiteral("b"));
    return album;
}

Album LinksAlbum(const AlbumTree& tree)
{
    Album album = StartAlbum(tree);
    AlbumSettings& s = album.Settings;
    s.Rows = 1;
    s.Upper.Align = HorizontalAlign::Right;
    s.Lower.Align = HorizontalAlign::Left;
    s.Previous.Image = tree.At(QStringLiteral("album/sub/prev.gif"));  // no target: nothing
    s.Home.Target = tree.At(QStringLiteral("index.htm"));
    s.Home.Image = tree.At(QStringLiteral("album/sub/home.gif"));
    s.Next.Target = tree.At(QStringLiteral("album/page2.htm"));
    return album;
}

}  // namespace PageWriterTestSupport
