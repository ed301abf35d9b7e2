/*
 * Drives a headless chromium through its debugging pipe to load pages, measure them and press
 * keys, and runs tidy on page files. Browser starts the process on first use and keeps one page
 * attached in its Session, which sends numbered commands and queues the events that arrive between
 * answers. Load returns a PageReport filled from one script run in the page; the problem functions
 * then turn that report into messages without touching the browser. Press needs a browser that is
 * already attached, and Close ends the process and removes its files.
 */
#include "BrowserCheck.h"

#include "BrowserProcess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <cmath>
#include <deque>
#include <functional>
#include <optional>

namespace BrowserCheck {

namespace {

const QString kChromium = QStringLiteral("chromium");
const QString kTidy = QStringLiteral("tidy");

// Measures the page once its pictures have loaded: lazy pictures are made eager first, since a
// headless browser never scrolls them into view. %1: how long to wait for the pictures and the
// fonts, in milliseconds. Gives the measurements as JSON text.
const char kMeasureScript[] = R"JS((async () => {
  const limit = %1;
  const within = promise => Promise.race([promise, new Promise(done => setTimeout(done, limit))]);
  const images = Array.from(document.images);
  for (const image of images)
    if (image.loading === 'lazy')
      image.loading = 'eager';
  await within(Promise.all(images.map(image => image.decode().catch(() => {}))));
  await within(document.fonts.ready);
  await new Promise(done => requestAnimationFrame(() => requestAnimationFrame(done)));

  const px = (style, name) => parseFloat(style.getPropertyValue(name)) || 0;
  const measured = images.map(image => {
    const style = getComputedStyle(image);
    const rect = image.getBoundingClientRect();
    const left = px(style, 'border-left-width') + px(style, 'padding-left');
    const right = px(style, 'border-right-width') + px(style, 'padding-right');
    const top = px(style, 'border-top-width') + px(style, 'padding-top');
    const bottom = px(style, 'border-bottom-width') + px(style, 'padding-bottom');
    const width = rect.width - left - right;
    const height = rect.height - top - bottom;
    const loaded = image.complete && image.naturalWidth > 0;
    return {
      source: image.getAttribute('src') || '',
      current: image.currentSrc,
      x: rect.left + scrollX + left, y: rect.top + scrollY + top, width, height,
      naturalWidth: loaded ? image.naturalWidth : 0,
      naturalHeight: loaded ? image.naturalHeight : 0,
      objectFit: style.objectFit,
      shown: image.getClientRects().length > 0 && style.visibility === 'visible' && width > 0 && height > 0,
    };
  });

  // The addresses of a srcset, read as the browser reads them.
  const candidates = text => {
    const found = [];
    let at = 0;
    while (at < text.length) {
      while (at < text.length && /[\s,]/.test(text[at]))
        ++at;
      if (at >= text.length)
        break;
      let end = at;
      while (end < text.length && !/\s/.test(text[end]))
        ++end;
      let address = text.slice(at, end);
      at = end;
      if (/,$/.test(address)) {
        address = address.replace(/,+$/, '');
      } else {
        let depth = 0;
        while (at < text.length && (depth > 0 || text[at] !== ',')) {
          if (text[at] === '(') ++depth;
          else if (text[at] === ')') --depth;
          ++at;
        }
      }
      if (address)
        found.push(address);
    }
    return found;
  };
  const references = [];
  const add = (element, attribute, value) => {
    let url = '';
    try { url = new URL(value, document.baseURI).href; } catch (e) {}
    references.push({ element: element.localName, attribute, value, url });
  };
  for (const element of document.querySelectorAll('[href], [src], [srcset]')) {
    for (const attribute of ['href', 'src'])
      if (element.hasAttribute(attribute))
        add(element, attribute, element.getAttribute(attribute));
    if (element.hasAttribute('srcset'))
      for (const address of candidates(element.getAttribute('srcset')))
        add(element, 'srcset', address);
  }

  // What reaches past the right edge, the innermost elements first: for the message only.
  const root = document.documentElement;
  const clientWidth = root.clientWidth;
  const beyond = element => element.getBoundingClientRect().right + scrollX > clientWidth + 0.5;
  const overflowing = Array.from(document.querySelectorAll('body *'))
    .filter(element => beyond(element) && !Array.from(element.children).some(beyond))
    .slice(0, 5)
    .map(element => {
      const rect = element.getBoundingClientRect();
      return element.localName + (element.id ? '#' + element.id : '') +
             (element.classList.length ? '.' + Array.from(element.classList).join('.') : '') +
             ' (' + Math.round(rect.left + scrollX) + '..' + Math.round(rect.right + scrollX) + ')';
    });

  return JSON.stringify({
    location: location.href,
    scrollWidth: Math.max(root.scrollWidth, document.body ? document.body.scrollWidth : 0),
    clientWidth,
    images: measured,
    references,
    overflowing,
  });
})())JS";

// A key that Press can send: its DOM name, and the Windows virtual key code that the debugging
// protocol takes beside it.
struct Key {
    const char* Name;
    int Code;
};
// For these keys the DOM "key" and "code" values are the same word, so Press sends Name for both.
// A key whose two values differ, such as a letter, would need another field.
const Key kKeys[] = {
    {"ArrowLeft", 37}, {"ArrowUp", 38}, {"ArrowRight", 39}, {"ArrowDown", 40}, {"Escape", 27},
    {"Home", 36},      {"End", 35},     {"PageUp", 33},     {"PageDown", 34},
};

// The common start of the messages about a page, such as "index.htm at 390×844 phone". It uses the
// page's current Location, which Load replaces with the address the browser reports.
QString Describe(const PageReport& page)
{
    return QStringLiteral("%1 at %2").arg(page.Location.fileName(), page.View.Name());
}

// At most the last 2000 bytes of the log, enough to show why a start failed without flooding the
// message. A log that cannot be opened gives an empty string.
QString LogTail(const QString& logFile)
{
    QFile log(logFile);
    if (!log.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = log.readAll();
    return QString::fromLocal8Bit(bytes.right(2000)).trimmed();
}

}  // namespace

// Empty when both tools are on the search path; otherwise one message that names the absent ones,
// joined by "and".
QString MissingTools()
{
    QStringList missing;
    for (const QString& tool : {kChromium, kTidy})
        if (QStandardPaths::findExecutable(tool).isEmpty())
            missing << tool;
    if (missing.isEmpty())
        return {};
    return QStringLiteral("%1 not found: the pages are checked in chromium and by tidy "
                          "(bash scripts/setup.sh installs them; QUILLORY_SKIP_BROWSER_TESTS=1 "
                          "skips these tests on a machine without them)")
        .arg(missing.join(QStringLiteral(" and ")));
}

bool MaySkipMissingTools()
{
    // Only the exact value "1" counts: an unset variable, "0" or "true" does not permit skipping.
    return qEnvironmentVariable("QUILLORY_SKIP_BROWSER_TESTS") == QLatin1String("1");
}

QString Viewport::Name() const
{
    QString name = QStringLiteral("%1×%2 %3").arg(Width).arg(Height).arg(
        Mobile ? QStringLiteral("phone") : QStringLiteral("desktop"));
    // The scale is named only when it differs from 1: 390×844 with a scale of 3 reads "390×844
    // phone @3x", a plain screen "1280×800 desktop".
    if (DeviceScale != 1)
        name += QStringLiteral(" @%1x").arg(DeviceScale);
    return name;
}

// The state behind Browser: the process, the one page attached in it, and the events not yet
// looked at. Call and WaitFor both read from the same pipe, so one must finish before the other
// begins; whatever Call reads in passing goes to Events for a later WaitFor.
struct Browser::Session {
    QString Folder;
    // The limit in milliseconds for a whole step, not for a single command: Load and Press make
    // deadlines from it that several calls share.
    int TimeoutMs = 0;
    BrowserProcess Process;
    // True only once the page is attached and its Page and Runtime events are enabled; Close
    // resets it.
    bool Attached = false;
    // Why Start failed; Load copies it into its report.
    QString Error;
    // Marks commands and events as belonging to the attached page; commands to the browser itself
    // go without it.
    QString SessionId;
    // The page's target id, which chromium also uses as the id of the page's main frame. Comparing
    // against it keeps events of embedded frames apart.
    QString FrameId;
    // Goes up with each command, so an answer can be matched to its question even when an earlier
    // one was given up.
    int NextId = 1;
    // Events in the order of arrival. Load and Press empty it before they act, so that they do not
    // react to something older.
    std::deque<QJsonObject> Events;
    QStringList Exceptions;

    QString Profile() const { return Folder + QStringLiteral("/chromium-profile"); }
    QString Home() const { return Folder + QStringLiteral("/chromium-home"); }
    QString Log() const { return Folder + QStringLiteral("/chromium.log"); }

    // Files an event of the page; script errors are kept aside as they come.
    void Note(const QJsonObject& event)
    {
        // A script error is noted here, whichever call happened to be reading, and still joins the
        // queue below like any other event.
        if (event.value(QLatin1String("method")).toString() == QLatin1String("Runtime.exceptionThrown")) {
            const QJsonObject details =
                event.value(QLatin1String("params")).toObject().value(QLatin1String("exceptionDetails")).toObject();
            QString text = details.value(QLatin1String("exception")).toObject()
                               .value(QLatin1String("description")).toString();
            // A thrown value that is no Error object may carry no description; the general text is
            // used then.
            if (text.isEmpty())
                text = details.value(QLatin1String("text")).toString();
            Exceptions << QStringLiteral("line %1: %2")
                              .arg(details.value(QLatin1String("lineNumber")).toInt() + 1)
                              .arg(text);
        }
        Events.push_back(event);
    }

    // Sends a command (to the page when toPage) and waits for its answer; the events that come
    // meanwhile are kept. The answer's result, or nothing with error set.
    std::optional<QJsonObject> Call(const QString& method, const QJsonObject& parameters, bool toPage,
                                    QDeadlineTimer deadline, QString* error)
    {
        const int id = NextId++;
        QJsonObject message {{QStringLiteral("id"), id}, {QStringLiteral("method"), method},
                             {QStringLiteral("params"), parameters}};
        // Without the session id the command goes to the browser as a whole, as
        // Target.createTarget and Browser.close need.
        if (toPage)
            message.insert(QStringLiteral("sessionId"), SessionId);
        if (!Process.Send(QJsonDocument(message).toJson(QJsonDocument::Compact), deadline, error)) {
            *error = method + QStringLiteral(": ") + *error;
            return std::nullopt;
        }
        for (;;) {
            const std::optional<QByteArray> received = Process.Receive(deadline, error);
            if (!received) {
                *error = method + QStringLiteral(": ") + *error;
                return std::nullopt;
            }
            const QJsonObject answer = QJsonDocument::fromJson(*received).object();
            // Events carry no id and read as -1, which no command has, since ids start at 1. A
            // late answer to an abandoned command has another id and no method, so it is dropped.
            if (answer.value(QLatin1String("id")).toInt(-1) != id) {
                if (answer.contains(QLatin1String("method")))
                    Note(answer);
                continue;
            }
            // A refused command is an answer too: it ends the wait at once with the browser's
            // message instead of running into the deadline.
            if (answer.contains(QLatin1String("error"))) {
                *error = method + QStringLiteral(": ")
                         + answer.value(QLatin1String("error")).toObject()
                               .value(QLatin1String("message")).toString();
                return std::nullopt;
            }
            return answer.value(QLatin1String("result")).toObject();
        }
    }

    // Waits for an event that matches, looking first at those kept; the ones before it are
    // dropped. False when none came before the deadline (error set, unless quietly).
    bool WaitFor(const std::function<bool(const QJsonObject&)>& matches, QDeadlineTimer deadline,
                 QString* error)
    {
        for (;;) {
            // The queue is emptied before the pipe is read, because the event may already have
            // arrived while Call waited for its answer. An event that does not match is gone for
            // later waits.
            while (!Events.empty()) {
                const QJsonObject event = Events.front();
                Events.pop_front();
                if (matches(event))
                    return true;
            }
            const std::optional<QByteArray> received = Process.Receive(deadline, error);
            if (!received)
                return false;
            const QJsonObject message = QJsonDocument::fromJson(*received).object();
            // Answers have no method and are passed over. An event goes through Note, so script
            // errors are recorded here too, and the next round tests it from the queue.
            if (message.contains(QLatin1String("method")))
                Note(message);
        }
    }

    bool IsPageEvent(const QJsonObject& event, QLatin1String method) const
    {
        // The session is compared as well, so an event of the same name from another target does
        // not count.
        return event.value(QLatin1String("method")).toString() == method
               && event.value(QLatin1String("sessionId")).toString() == SessionId;
    }

    // Whether event says that the shown page begins to go somewhere else.
    bool BeginsNavigation(const QJsonObject& event) const
    {
        if (event.value(QLatin1String("sessionId")).toString() != SessionId)
            return false;
        const QString method = event.value(QLatin1String("method")).toString();
        const QString frame = event.value(QLatin1String("params")).toObject()
                                  .value(QLatin1String("frameId")).toString();
        // Several events count because a navigation can announce itself in different ways,
        // depending on whether a script, a timer or the browser starts it. The last one is a move
        // inside the document, such as a changed fragment, which Press treats apart.
        return frame == FrameId
               && (method == QLatin1String("Page.frameRequestedNavigation")
                   || method == QLatin1String("Page.frameScheduledNavigation")
                   || method == QLatin1String("Page.frameStartedNavigating")
                   || method == QLatin1String("Page.frameStartedLoading")
                   || method == QLatin1String("Page.navigatedWithinDocument"));
    }

    // Evaluates expression in the page (awaiting it when it is a promise): its value, or
    // nothing with error set.
    std::optional<QJsonValue> Evaluate(const QString& expression, QDeadlineTimer deadline, QString* error)
    {
        // With awaitPromise the answer comes only when the promise has settled, so the measuring
        // script may wait for pictures. With returnByValue the result is plain JSON rather than a
        // handle to an object in the page.
        const std::optional<QJsonObject> result = Call(
            QStringLiteral("Runtime.evaluate"),
            {{QStringLiteral("expression"), expression},
             {QStringLiteral("awaitPromise"), true},
             {QStringLiteral("returnByValue"), true}},
            true, deadline, error);
        if (!result)
            return std::nullopt;
        // A script that throws is still a successful command to the protocol; its failure shows
        // only in this field of the result.
        if (result->contains(QLatin1String("exceptionDetails"))) {
            const QJsonObject details = result->value(QLatin1String("exceptionDetails")).toObject();
            *error = QStringLiteral("the page's script failed: ")
                     + details.value(QLatin1String("exception")).toObject()
                           .value(QLatin1String("description")).toString(
                               details.value(QLatin1String("text")).toString());
            return std::nullopt;
        }
        return result->value(QLatin1String("result")).toObject().value(QLatin1String("value"));
    }

    // Starts chromium and attaches to a fresh page. It does nothing when already attached, so Load
    // can call it each time.
    bool Start()
    {
        if (Attached)
            return true;
        // A process that was started but never attached is not tried again; the caller gets the
        // earlier error.
        if (Process.Started()) {
            Error = QStringLiteral("the browser did not start: ") + Error;
            return false;
        }
        // The profile and home lie inside the given folder, which keeps the run apart from the
        // user's own browser data and lets Close remove them.
        QDir().mkpath(Profile());
        QDir().mkpath(Home());
        const QStringList arguments {
            QStringLiteral("--headless"),
            QStringLiteral("--no-sandbox"),
            QStringLiteral("--disable-gpu"),
            QStringLiteral("--disable-dev-shm-usage"),
            QStringLiteral("--remote-debugging-pipe"),
            QStringLiteral("--user-data-dir=") + Profile(),
            QStringLiteral("--no-first-run"),
            QStringLiteral("--no-default-browser-check"),
            QStringLiteral("--disable-extensions"),
            QStringLiteral("--disable-background-networking"),
            QStringLiteral("--disable-component-update"),
            QStringLiteral("--disable-sync"),
            QStringLiteral("--password-store=basic"),
            QStringLiteral("--mute-audio"),
            // The pages' own pictures and neighbours are files beside them.
            QStringLiteral("--allow-file-access-from-files"),
            QStringLiteral("about:blank"),
        };
        QString error;
        if (!Process.Start(kChromium, arguments, Log(), Home(), &error)) {
            Error = error;
            return false;
        }
        // One deadline covers creating the page, attaching to it and enabling its events, so a
        // slow step leaves less time for the next.
        const QDeadlineTimer deadline(kStartTimeoutMs);
        const std::optional<QJsonObject> target =
            Call(QStringLiteral("Target.createTarget"), {{QStringLiteral("url"), QStringLiteral("about:blank")}},
                 false, deadline, &error);
        std::optional<QJsonObject> attached;
        if (target) {
            FrameId = target->value(QLatin1String("targetId")).toString();
            // Flattened, the page's messages travel over the same pipe as the browser's and are
            // told apart by sessionId, which Call and IsPageEvent rely on.
            attached = Call(QStringLiteral("Target.attachToTarget"),
                            {{QStringLiteral("targetId"), FrameId}, {QStringLiteral("flatten"), true}},
                            false, deadline, &error);
        }
        if (attached) {
            SessionId = attached->value(QLatin1String("sessionId")).toString();
            // Without Page.enable no load or navigation events would come, and every wait for them
            // would run out; without Runtime.enable script errors would go unreported.
            if (Call(QStringLiteral("Page.enable"), {}, true, deadline, &error)
                && Call(QStringLiteral("Runtime.enable"), {}, true, deadline, &error))
                Attached = true;
        }
        if (!Attached) {
            // The log's end is added because chromium writes the reason for a failed start there
            // rather than to the pipe.
            Error = QStringLiteral("chromium did not come up: %1\n%2").arg(error, LogTail(Log()));
            return false;
        }
        return true;
    }
};

// Only stores the settings; the process starts with the first Start or Load.
Browser::Browser(const QString& folder, int timeoutMs)
    : m_session(std::make_unique<Session>())
{
    m_session->Folder = folder;
    m_session->TimeoutMs = timeoutMs;
}

Browser::~Browser()
{
    Close();
}

bool Browser::Start()
{
    return m_session->Start();
}

QString Browser::Error() const
{
    return m_session->Error;
}

// Shows the file at the viewport's size and measures it. A failure at any step comes back in the
// report's Error, with the measurements left unfilled.
PageReport Browser::Load(const QString& file, const Viewport& viewport)
{
    PageReport page;
    page.View = viewport;
    // Made absolute first, since a file address has no current directory to start from.
    page.Location = QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath());
    Session& s = *m_session;
    if (!s.Start()) {
        page.Error = s.Error;
        return page;
    }
    QString error;
    const auto failed = [&](const QString& what) {
        page.Error = QStringLiteral("%1: %2").arg(Describe(page), what);
        return page;
    };

    QDeadlineTimer deadline(s.TimeoutMs);
    // The size is set before navigating, so the page is laid out for this screen from the start
    // and picks its srcset pictures for the right pixel density.
    if (!s.Call(QStringLiteral("Emulation.setDeviceMetricsOverride"),
                {{QStringLiteral("width"), viewport.Width},
                 {QStringLiteral("height"), viewport.Height},
                 {QStringLiteral("deviceScaleFactor"), viewport.DeviceScale},
                 {QStringLiteral("mobile"), viewport.Mobile},
                 {QStringLiteral("screenWidth"), viewport.Width},
                 {QStringLiteral("screenHeight"), viewport.Height}},
                true, deadline, &error))
        return failed(error);
    // A load event left over from the previous page would end the wait below too early, and its
    // script errors would be charged to this page.
    s.Events.clear();
    s.Exceptions.clear();
    const std::optional<QJsonObject> navigated = s.Call(
        QStringLiteral("Page.navigate"), {{QStringLiteral("url"), page.Location.toString()}}, true, deadline, &error);
    if (!navigated)
        return failed(error);
    // Page.navigate also answers without a protocol error when the address cannot be opened; the
    // reason is then in errorText.
    if (const QString text = navigated->value(QLatin1String("errorText")).toString(); !text.isEmpty())
        return failed(QStringLiteral("could not be loaded (%1)").arg(text));
    // A page that differs from the one shown in its fragment only is not loaded again.
    if (navigated->contains(QLatin1String("loaderId"))
        && !s.WaitFor([&](const QJsonObject& event) { return s.IsPageEvent(event, QLatin1String("Page.loadEventFired")); },
                      deadline, &error))
        return failed(QStringLiteral("did not finish loading: ") + error);

    // Measuring gets a fresh allowance, so a page that loaded slowly does not lose time here.
    deadline = QDeadlineTimer(s.TimeoutMs);
    const std::optional<QJsonValue> value =
        s.Evaluate(QString::fromLatin1(kMeasureScript).arg(s.TimeoutMs / 2), deadline, &error);
    if (!value)
        return failed(QStringLiteral("could not be measured: ") + error);
    // The script returns one JSON string, so it is parsed a second time here, after the protocol
    // message around it.
    const QJsonObject measured = QJsonDocument::fromJson(value->toString().toUtf8()).object();
    // The address the browser ended at, which differs from the requested one when the page sent it
    // elsewhere.
    page.Location = QUrl(measured.value(QLatin1String("location")).toString());
    page.ScrollWidth = measured.value(QLatin1String("scrollWidth")).toInt();
    page.ClientWidth = measured.value(QLatin1String("clientWidth")).toInt();
    for (const QJsonValue& item : measured.value(QLatin1String("images")).toArray()) {
        const QJsonObject image = item.toObject();
        // Filled by position, so the values must stay in the order of the Image fields. The box is
        // the content area in page coordinates, without border and padding; a picture that did not
        // load has the natural size 0×0.
        page.Images.append({
            image.value(QLatin1String("source")).toString(),
            QUrl(image.value(QLatin1String("current")).toString()),
            QRectF(image.value(QLatin1String("x")).toDouble(), image.value(QLatin1String("y")).toDouble(),
                   image.value(QLatin1String("width")).toDouble(), image.value(QLatin1String("height")).toDouble()),
            QSize(image.value(QLatin1String("naturalWidth")).toInt(), image.value(QLatin1String("naturalHeight")).toInt()),
            image.value(QLatin1String("objectFit")).toString(),
            image.value(QLatin1String("shown")).toBool(),
        });
    }
    for (const QJsonValue& item : measured.value(QLatin1String("references")).toArray()) {
        const QJsonObject reference = item.toObject();
        // Also filled by position. An address that the page could not resolve arrives as an empty
        // Url, which MissingFiles passes over.
        page.References.append({
            reference.value(QLatin1String("element")).toString(),
            reference.value(QLatin1String("attribute")).toString(),
            reference.value(QLatin1String("value")).toString(),
            QUrl(reference.value(QLatin1String("url")).toString()),
        });
    }
    for (const QJsonValue& item : measured.value(QLatin1String("overflowing")).toArray())
        page.Overflowing << item.toString();
    page.ScriptErrors = s.Exceptions;
    return page;
}

// Sends one key to the shown page and reports where the page then is. If no navigation begins
// within settleMs the key simply had no such effect, which is no error.
KeyResult Browser::Press(const QString& key, int settleMs)
{
    KeyResult result;
    Session& s = *m_session;
    const Key* found = nullptr;
    for (const Key& known : kKeys)
        if (key == QLatin1String(known.Name))
            found = &known;
    if (!found) {
        result.Error = QStringLiteral("no such key: ") + key;
        return result;
    }
    // Press does not start the browser itself, since a key means nothing without a page.
    if (!s.Attached) {
        result.Error = QStringLiteral("no page is shown");
        return result;
    }
    QString error;
    QDeadlineTimer deadline(s.TimeoutMs);
    // Navigation events from the load before would otherwise look like the effect of this key.
    s.Events.clear();
    // rawKeyDown stands for a key press that produces no text, as fits the keys in the table;
    // keyUp completes the stroke.
    for (const char* type : {"rawKeyDown", "keyUp"}) {
        if (!s.Call(QStringLiteral("Input.dispatchKeyEvent"),
                    {{QStringLiteral("type"), QLatin1String(type)},
                     {QStringLiteral("key"), key},
                     {QStringLiteral("code"), key},
                     {QStringLiteral("windowsVirtualKeyCode"), found->Code},
                     {QStringLiteral("nativeVirtualKeyCode"), found->Code}},
                    true, deadline, &error)) {
            result.Error = error;
            return result;
        }
    }
    // A page that goes elsewhere on a key begins to within the key's handling, or soon after
    // (a script that waits a moment); then it is waited for until it has loaded.
    bool withinDocument = false;
    // Running out of settleMs is an ordinary outcome, so its message goes here and not into error.
    QString quiet;
    const bool begun = s.WaitFor(
        [&](const QJsonObject& event) {
            if (!s.BeginsNavigation(event))
                return false;
            withinDocument = event.value(QLatin1String("method")).toString()
                             == QLatin1String("Page.navigatedWithinDocument");
            return true;
        },
        QDeadlineTimer(settleMs), &quiet);
    QString unreachable;
    // A move within the document fires no load event; waiting for one would last until the
    // deadline.
    if (begun && !withinDocument) {
        const bool loaded = s.WaitFor(
            [&](const QJsonObject& event) {
                // This event comes before the load event and is watched in passing. When the
                // target cannot be opened, chromium loads an error page in its place, whose load
                // event fires as usual; only unreachableUrl gives it away.
                if (s.IsPageEvent(event, QLatin1String("Page.frameNavigated"))) {
                    const QJsonObject frame = event.value(QLatin1String("params")).toObject()
                                                  .value(QLatin1String("frame")).toObject();
                    if (frame.value(QLatin1String("id")).toString() == s.FrameId)
                        unreachable = frame.value(QLatin1String("unreachableUrl")).toString();
                }
                return s.IsPageEvent(event, QLatin1String("Page.loadEventFired"));
            },
            deadline, &error);
        // The deadline dates from before the key was sent, so the settling time counts towards it.
        if (!loaded) {
            result.Error = QStringLiteral("%1 began to go elsewhere, which did not load: %2").arg(key, error);
            return result;
        }
    }
    const std::optional<QJsonValue> location = s.Evaluate(QStringLiteral("location.href"), deadline, &error);
    if (!location) {
        result.Error = error;
        return result;
    }
    result.Location = QUrl(location->toString());
    // The intended address is reported instead of the error page's own, together with an error, so
    // a caller sees both where the key led and that it failed.
    if (!unreachable.isEmpty()) {
        result.Location = QUrl(unreachable);
        result.Error = QStringLiteral("%1 led to %2, which could not be loaded").arg(key, unreachable);
    }
    return result;
}

// Ends the browser and removes what it wrote; true only when the process has ended and its folders
// and log are gone. The destructor calls it too, so a second call has to cope with files that no
// longer exist.
bool Browser::Close()
{
    Session& s = *m_session;
    if (s.Process.Started()) {
        // Asked to close, it ends within a moment; one that does not is killed.
        QString ignored;
        // The answer may be lost as the browser goes down, so the result is ignored; Stop below
        // settles the matter.
        s.Call(QStringLiteral("Browser.close"), {}, false, QDeadlineTimer(3000), &ignored);
    }
    const bool ended = s.Process.Stop(5000);
    s.Attached = false;
    bool removed = true;
    // While the process may still be running, its folders are left alone, since it could write to
    // them again, and the log stays for a look at what happened.
    if (ended) {
        // The removal stands left of "&& removed", so the second folder is tried even when the
        // first could not be removed.
        for (const QString& folder : {s.Profile(), s.Home()})
            removed = (!QFileInfo::exists(folder) || QDir(folder).removeRecursively()) && removed;
        QFile::remove(s.Log());
    }
    return ended && removed && !QFileInfo::exists(s.Log());
}

QStringList OverflowProblems(const PageReport& page)
{
    QStringList problems;
    // A phone may lay out a page wider than its screen and shrink it to fit: 980 px on a 390 px
    // screen. Such a page need not scroll sideways, so the check below would not notice it.
    if (page.ClientWidth > page.View.Width)
        problems << QStringLiteral("%1: laid out %2 px wide on a screen of %3 px")
                        .arg(Describe(page)).arg(page.ClientWidth).arg(page.View.Width);
    if (page.ScrollWidth <= page.ClientWidth)
        return problems;
    // The overflowing elements only explain the problem; the scroll width alone decides whether
    // there is one.
    QString problem = QStringLiteral("%1: scrolls sideways, %2 px of content in %3 px")
                          .arg(Describe(page)).arg(page.ScrollWidth).arg(page.ClientWidth);
    if (!page.Overflowing.isEmpty())
        problem += QStringLiteral(": ") + page.Overflowing.join(QStringLiteral(", "));
    return problems << problem;
}

// Reports shown pictures that did not load or are stretched. tolerance is relative: a 1600×1200
// picture in a 300×200 box gives 1.5 / 1.333 = 1.125, which is off by 0.125 and is reported at a
// tolerance of 0.01.
QStringList ImageProblems(const PageReport& page, double tolerance)
{
    QStringList problems;
    for (const Image& image : page.Images) {
        // Hidden pictures have no shape to judge. Shown also implies a width and height above
        // zero, which the division below needs.
        if (!image.Shown)
            continue;
        const QString name = image.Source.isEmpty() ? image.Current.fileName() : image.Source;
        if (image.Natural.isEmpty()) {
            problems << QStringLiteral("%1: %2 did not load").arg(Describe(page), name);
            continue;
        }
        // With these two values the browser keeps the picture's shape inside the box, so a box of
        // another shape distorts nothing.
        if (image.ObjectFit == QLatin1String("contain") || image.ObjectFit == QLatin1String("scale-down"))
            continue;
        const double box = image.Box.width() / image.Box.height();
        const double natural = double(image.Natural.width()) / image.Natural.height();
        if (std::abs(box / natural - 1) > tolerance)
            problems << QStringLiteral("%1: %2 is shown at %3×%4, not in its shape %5×%6")
                            .arg(Describe(page), name)
                            .arg(image.Box.width(), 0, 'f', 1)
                            .arg(image.Box.height(), 0, 'f', 1)
                            .arg(image.Natural.width())
                            .arg(image.Natural.height());
    }
    return problems;
}

// Checks references to local files only; web and mail addresses are passed over. A folder counts
// as existing.
QStringList MissingFiles(const PageReport& page)
{
    QStringList problems;
    for (const Reference& reference : page.References) {
        if (!reference.Url.isLocalFile())
            continue;
        // "page.htm?x=1#top" is looked up as "page.htm", since neither query nor fragment is part
        // of the file name.
        const QString path = reference.Url.adjusted(QUrl::RemoveFragment | QUrl::RemoveQuery).toLocalFile();
        if (!QFileInfo::exists(path))
            problems << QStringLiteral("%1: <%2 %3=\"%4\"> names no file")
                            .arg(Describe(page), reference.Element, reference.Attribute, reference.Value);
    }
    return problems;
}

QStringList PageProblems(const PageReport& page, double aspectTolerance)
{
    // A page that failed to load or to be measured has nothing else worth judging: its empty
    // fields would say nothing about the page.
    if (!page.Error.isEmpty())
        return {page.Error};
    QStringList problems = OverflowProblems(page);
    problems << ImageProblems(page, aspectTolerance) << MissingFiles(page);
    for (const QString& error : page.ScriptErrors)
        problems << QStringLiteral("%1: script error, %2").arg(Describe(page), error);
    return problems;
}

// Checks one file with tidy. Error tells that the check itself failed; what tidy found in the page
// is in Messages and ExitCode, so a caller must look at both.
TidyReport Tidy(const QString& file, int timeoutMs)
{
    TidyReport report;
    QProcess tidy;
    // Tidy writes its findings to the error stream; merged, one readAll gets them all.
    tidy.setProcessChannelMode(QProcess::MergedChannels);
    tidy.start(kTidy, {QStringLiteral("-q"), QStringLiteral("-e"),
                       QStringLiteral("--warn-proprietary-attributes"), QStringLiteral("no"), file});
    if (!tidy.waitForStarted(timeoutMs)) {
        report.Error = QStringLiteral("tidy could not be started: ") + tidy.errorString();
        return report;
    }
    // On a timeout the process is killed and then waited for, so that it has ended before the
    // QProcess is destroyed.
    if (!tidy.waitForFinished(timeoutMs)) {
        tidy.kill();
        tidy.waitForFinished(5000);
        report.Error = QStringLiteral("tidy did not finish in %1 ms").arg(timeoutMs);
        return report;
    }
    report.Output = QString::fromLocal8Bit(tidy.readAll());
    if (tidy.exitStatus() != QProcess::NormalExit) {
        report.Error = QStringLiteral("tidy crashed: ") + report.Output;
        return report;
    }
    report.ExitCode = tidy.exitCode();
    static const QRegularExpression message(
        QStringLiteral("^(line \\d+ column \\d+ - |Warning: |Error: |Config: )"));
    for (const QString& line : report.Output.split(u'\n', Qt::SkipEmptyParts))
        if (message.match(line).hasMatch())
            report.Messages << line.trimmed();
    return report;
}

}  // namespace BrowserCheck
