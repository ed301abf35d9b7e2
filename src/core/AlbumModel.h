#pragma once
// The album: every page setting, the two heading font styles, the images with their comments
// and the path of the page. The main window takes an AlbumSettings snapshot of its controls at
// each Create; the writer takes the whole album as values and needs no window.

#include "core/Rgb.h"

#include <QSharedData>
#include <QSharedDataPointer>
#include <QString>
#include <QtGlobal>

#include <array>
#include <vector>

// How a heading or a comment is placed across its cell, and a comment down its cell. The
// values are the positions of the entries in the alignment boxes.
enum class HorizontalAlign { Centre = 0, Left = 1, Right = 2 };
enum class VerticalAlign { Middle = 0, Top = 1, Bottom = 2 };

enum class IllustrationPlacement { None, Above, Below };

// How the album's pages are laid out: the fixed table, or a page that fits any screen from a
// phone's to a desktop's, with a page of its own for every photo.
enum class PageStyle { Classic, Responsive };

struct HeadingSettings {
    bool WriteText = true;
    HorizontalAlign Align = HorizontalAlign::Centre;
    QString Text;
    IllustrationPlacement Placement = IllustrationPlacement::None;
    QString Illustration;

    friend bool operator==(const HeadingSettings&, const HeadingSettings&) = default;
};

struct LinkSettings {
    QString Target;  // page the link leads to; empty: no link
    QString Image;   // image shown as the link; empty: the link's fixed text

    friend bool operator==(const LinkSettings&, const LinkSettings&) = default;
};

struct AlbumSettings {
    QString PageTitle;
    qint16 Rows = 0;
    qint16 Columns = 0;
    qint16 CellSpacing = 0;
    qint16 CellPadding = 0;
    qint16 Border = 0;
    Rgb BackgroundColor;
    bool UseBackgroundImage = false;
    QString BackgroundImage;
    QString OutputFile;
    HeadingSettings Upper;
    HeadingSettings Lower;
    qint16 ImageWidth = 0;
    qint16 ImageHeight = 0;
    bool BlankEmptyCells = false;
    bool BlankMissingFiles = false;
    HorizontalAlign CommentAlign = HorizontalAlign::Centre;
    VerticalAlign CommentVAlign = VerticalAlign::Middle;
    LinkSettings Home;
    LinkSettings Next;
    LinkSettings Previous;
    // More images than cells make more pages, linked by the link row (PageSet.h); off, the
    // cells of one page are all there is.
    bool SplitIntoPages = false;
    // The page shows a smaller copy of each grid photo, made beside it, and links the photo
    // itself; off, the page shows the photos themselves.
    bool MakeThumbnails = false;
    PageStyle Style = PageStyle::Classic;
    // The classic page shows each grid photo in its own shape, fitted inside the image size;
    // off, every photo is stretched to the image size.
    bool KeepAspect = false;
    // Each grid photo's large view is a web copy made beside the page, its long side at most
    // WebCopyLongSide pixels (AlbumDefaults::WebCopyLongSide at start), carrying its colour
    // profile and, with KeepShootingInfo, the date taken, the camera and the exposure, never the
    // location; off, the pages link the photos themselves.
    bool MakeWebCopies = false;
    qint16 WebCopyLongSide = 1600;
    bool KeepShootingInfo = false;
    // With web copies, the pages also link each photo's own file; off, no page links it.
    bool LinkOriginals = false;

    // The cells of the grid, Rows x Columns: rows or columns of 0 or less make none.
    qint64 GridCells() const { return qint64(Rows > 0 ? Rows : 0) * qint64(Columns > 0 ? Columns : 0); }

    friend bool operator==(const AlbumSettings&, const AlbumSettings&) = default;
};

// The look of one heading's text. A colour stays in its record, and can be edited, while its
// switch is off.
struct FontStyle {
    QString FontName;       // empty for none
    qint16 Size = 0;        // HTML font size 1 to 7; 0 for none
    Rgb TextColor;
    bool UseTextColor = false;
    bool Bold = false;
    Rgb BackColor;
    bool UseBackColor = false;

    friend bool operator==(const FontStyle&, const FontStyle&) = default;
};

// Record 0 styles the upper heading, record 1 the lower.
using HeadingStyles = std::array<FontStyle, 2>;

struct ImageEntry {
    QString Path;     // full path of the image file, as picked
    QString Comment;  // written under the image; the bare file name when added

    friend bool operator==(const ImageEntry&, const ImageEntry&) = default;
};

// The album's images, numbered from 0. Indices and the upper bound are 16-bit, so the list
// holds at most 32,768 entries; the upper bound is -1 when the list is empty.
//
// Copies share their entries until one of them changes (as Qt's containers do): an album of
// 32,768 images is handed between the window, its document and a Create without copying the
// list each time, and two lists that share their entries are equal without comparing them. A
// reference to an entry from the changing operator[] stays the entry of this list only until
// the list is copied.
class ImageList {
public:
    static constexpr int MaxEntries = 32768;

    qint16 UpperBound() const { return static_cast<qint16>(Count() - 1); }
    int Count() const { return static_cast<int>(Entries().size()); }
    bool IsEmpty() const { return Entries().empty(); }
    bool IsFull() const { return Count() >= MaxEntries; }

    const ImageEntry& operator[](int index) const { return Entries()[static_cast<size_t>(index)]; }
    ImageEntry& operator[](int index) { return Changing()[static_cast<size_t>(index)]; }

    // Appends at the end; a full list takes nothing more and answers false.
    bool Append(ImageEntry entry);
    // Removes entry index and moves every later entry down by one; an index out of range
    // does nothing.
    void RemoveAt(int index);
    void Clear() { m_shared.reset(); }
    void Reserve(int count) { Changing().reserve(static_cast<size_t>(count)); }

    const std::vector<ImageEntry>& Entries() const;

    // Whether the two lists hold the very same entries, not copies of them: the one change of
    // either since it was copied from the other, or from a third, makes them apart.
    bool SharesEntriesWith(const ImageList& other) const { return m_shared.constData() == other.m_shared.constData(); }

    friend bool operator==(const ImageList& a, const ImageList& b)
    {
        return a.SharesEntriesWith(b) || a.Entries() == b.Entries();
    }

private:
    struct Shared : QSharedData {
        std::vector<ImageEntry> Entries;
    };
    // The entries of this list alone, copied first while another list shares them.
    std::vector<ImageEntry>& Changing();

    QSharedDataPointer<Shared> m_shared;  // null for a list that never held an entry
};

// Everything a Create turns into a page, and where 公開 sends the pages.
struct Album {
    AlbumSettings Settings;
    HeadingStyles Styles;
    ImageList Images;
    // An SFTP address ("sftp://user@host/folder/") or a local folder's path; empty: none chosen
    // yet. Never a password.
    QString Destination;

    friend bool operator==(const Album&, const Album&) = default;
};
