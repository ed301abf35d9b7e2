#pragma once
// Test only: a written page as a real browser shows it, and HTML Tidy's word on it.
//
// A Browser is one headless chromium, driven over its DevTools pipe, with a fresh profile in a
// folder of the test; pages are loaded in turn at the viewport asked for and measured once every
// picture has loaded (lazy ones too); keys are pressed as a visitor presses them, and the page
// they lead to is told. Every wait is bounded, and Close() (or the end of the Browser) leaves no
// process and no profile behind.
//
//     QUILLORY_REQUIRE_BROWSER_TOOLS();
//     BrowserCheck::Browser browser(dir.path());
//     const BrowserCheck::PageReport page = browser.Load(file, BrowserCheck::Viewport::Phone(390, 844));
//     QVERIFY2(page.Error.isEmpty(), qPrintable(page.Error));
//     const QStringList problems = BrowserCheck::PageProblems(page);
//     QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));

#include <QList>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

namespace BrowserCheck {

// What a test may not go without: chromium and tidy in PATH. Empty when both are there;
// otherwise says which is missing and how to install it.
QString MissingTools();
// Whether this machine may go without them: QUILLORY_SKIP_BROWSER_TESTS=1 in the environment.
bool MaySkipMissingTools();

struct Viewport {
    int Width = 1280;
    int Height = 800;
    // Shown as a phone shows a page: the page's viewport declaration is honoured, and a page
    // that does not declare one is laid out at a desktop width and scaled down.
    bool Mobile = false;
    double DeviceScale = 1;

    static Viewport Desktop(int width, int height) { return {width, height, false, 1}; }
    static Viewport Phone(int width, int height) { return {width, height, true, 1}; }
    // "390×844 phone", for messages.
    QString Name() const;
};

struct Image {
    QString Source;      // the src attribute as written
    QUrl Current;        // the picture the browser chose and loaded (from srcset too)
    QRectF Box;          // its content box in CSS pixels, in the page's coordinates
    // The picture's own size in CSS pixels (turned as its orientation tag says; a srcset
    // candidate's divided by its density); empty when it did not load.
    QSize Natural;
    QString ObjectFit;   // its computed object-fit
    bool Shown = false;  // laid out with an area, not hidden
};

struct Reference {
    QString Element;    // tag name, in lower case
    QString Attribute;  // href, src or srcset
    QString Value;      // as written (for srcset: one candidate's address)
    QUrl Url;           // resolved against the page
};

struct PageReport {
    QString Error;       // why the page could not be loaded or measured; empty when it was
    QUrl Location;       // the page as loaded
    Viewport View;
    int ScrollWidth = 0; // the width of the page's content, scrolled or not
    int ClientWidth = 0; // the width the page has to show it in (without a scroll bar)
    QList<Image> Images;
    QList<Reference> References;
    QStringList Overflowing;  // what reaches past the right edge (innermost first), for messages
    QStringList ScriptErrors; // the page's uncaught script errors while it loaded and was measured
};

struct KeyResult {
    QString Error;       // why the key could not be pressed, or the page it led to not loaded
    QUrl Location;       // the page shown after the key
};

class Browser {
public:
    static constexpr int kStartTimeoutMs = 30000;

    // Keeps its profile, its log and its own home folder in folder (which must exist).
    // timeoutMs bounds each step: a page's load, its measurement, a key's effect; the start
    // has kStartTimeoutMs, enough for a busy machine.
    explicit Browser(const QString& folder, int timeoutMs = 20000);
    ~Browser();
    Browser(const Browser&) = delete;
    Browser& operator=(const Browser&) = delete;

    // Starts chromium; Load() does when it has not been. False when it could not, with Error().
    bool Start();
    QString Error() const;

    // Loads the page of file at viewport and measures it.
    PageReport Load(const QString& file, const Viewport& viewport);
    // Presses key on the page shown and waits for the page it leads to, if any (settleMs for
    // it to begin). Keys: ArrowLeft, ArrowRight, ArrowUp, ArrowDown, Escape, Home, End,
    // PageUp, PageDown.
    KeyResult Press(const QString& key, int settleMs = 300);

    // Ends chromium and removes its profile. True when no process of it is left and its
    // folders are gone; also when it never started.
    bool Close();

private:
    struct Session;
    std::unique_ptr<Session> m_session;
};

// Everything wrong with a measured page: it could not be loaded, it scrolls sideways
// (OverflowProblems()), ImageProblems(), MissingFiles(), its script errors; each entry names
// the page, the viewport and what is wrong.
QStringList PageProblems(const PageReport& page, double aspectTolerance = 0.01);
// The page does not fit the viewport's width: its content (ScrollWidth) is wider than the room
// it has (ClientWidth), so that it scrolls sideways; or it is laid out wider than the screen
// (ClientWidth beyond the viewport's width: a page without a viewport declaration on a phone).
// Entries saying what sticks out, or none.
QStringList OverflowProblems(const PageReport& page);
// Each shown picture that did not load, or that is not shown whole in its own shape: its box's
// aspect differs from its natural aspect by more than tolerance (a fraction), unless its
// object-fit is contain or scale-down, which fit it into the box whole (fill distorts it, cover
// and none cut it).
QStringList ImageProblems(const PageReport& page, double tolerance = 0.01);
// Each file: reference of the page (its fragment and query left aside) that names no existing
// file. Addresses of other schemes are not files and are not looked at here.
QStringList MissingFiles(const PageReport& page);

struct TidyReport {
    QString Error;         // why tidy could not be run; empty when it ran
    int ExitCode = -1;     // 0: no message, 1: warnings, 2: errors
    QStringList Messages;  // its "line L column C - Warning: ..." lines
    QString Output;        // all that it wrote
};
// Runs tidy -q -e --warn-proprietary-attributes no on file (tidy 5.6 does not know attributes
// such as loading), bounded by timeoutMs.
TidyReport Tidy(const QString& file, int timeoutMs = 20000);

}  // namespace BrowserCheck

// In a test function: fails the test when chromium or tidy is not there, or skips it when the
// machine says that it goes without them (QUILLORY_SKIP_BROWSER_TESTS=1).
#define QUILLORY_REQUIRE_BROWSER_TOOLS()                                  \
    do {                                                                  \
        const QString missingTools_ = BrowserCheck::MissingTools();        \
        if (!missingTools_.isEmpty()) {                                   \
            if (BrowserCheck::MaySkipMissingTools())                      \
                QSKIP(qPrintable(missingTools_));                         \
            QFAIL(qPrintable(missingTools_));                             \
        }                                                                 \
    } while (false)
