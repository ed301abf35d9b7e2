// The preview, timed and weighed on a shown preview box driven by the preview controller, as
// the image list drives it, against today's synchronous way: the selection handler decoding
// the picture itself with Qt's reader (every scan of a progressive JPEG, scaled while decoding
// where the reader can), then drawing it.
//
//   bench_preview [--runs N] [--dir FOLDER] [--rapid-interval MS]
//
// For each picture, generated into FOLDER (a temporary folder by default, removed at the end):
//   - the worst gap of the event loop, seen by a 5 ms heartbeat timer, from the request to the
//     picture painted in the box: the time the window cannot react;
//   - the time from the request (a click) to the picture painted;
//   - the CPU time the interface thread spends from the request to the picture painted: the
//     work done on it, whatever the rest of the machine does to the gaps;
//   - the peak memory of showing it once, in a child of its own, above the baseline of a child
//     that shows nothing, and that of a full decode of the picture at its natural size.
// Then ten requests over ten 24-megapixel photos, one every --rapid-interval ms (33 by default,
// a key's repeat rate): the time from the last request to its picture painted, against the time
// of one decode, and the same ten handled the synchronous way.
//
// Every figure comes from a child process of this program, so that memory peaks belong to one
// way of showing one picture and the pictures are read from the page cache in the same state.

#include "Fixture.h"
#include "GifFixture.h"
#include "PreviewFixture.h"
#include "images/JpegPreview.h"
#include "images/Preview.h"
#include "images/PreviewController.h"
#include "ui/widgets/PreviewBox.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

struct Case {
    const char* name;
    const char* file;
    const char* description;
};

const Case Cases[] = {
    {"jpeg24", "camera24.jpg", "JPEG 6000 x 4000 baseline"},
    {"jpeg48", "camera48.jpg", "JPEG 8000 x 6000 baseline"},
    {"prog24", "progressive24.jpg", "JPEG 6000 x 4000 progressive"},
    {"prog48", "progressive48.jpg", "JPEG 8000 x 6000 progressive *"},
    {"prog444", "progressive444.jpg", "JPEG 6000 x 4000 prog. 4:4:4 *"},
    {"png8k", "large8k.png", "PNG 8000 x 8000"},
    {"gif2k", "large2k.gif", "GIF 2000 x 2000"},
    {"bmp", "large.bmp", "BMP 4000 x 3000"},
    {"ico", "icon.ico", "ICO 256 x 256"},
};
constexpr int RapidCount = 10;

// Cheap deterministic noise.
struct Noise {
    quint32 state = 2463534242u;
    int Next(int range)  // -range .. range
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<int>(state % static_cast<quint32>(2 * range + 1)) - range;
    }
};

// A smooth scene (gradients and soft bands) with sensor-like grain on every channel.
QImage CameraLike(int w, int h, int grain)
{
    QImage image(w, h, QImage::Format_RGB32);
    Noise noise;
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const int band = (y * 7 / h) * 20;
        for (int x = 0; x < w; ++x) {
            const int r = 40 + 160 * x / w + noise.Next(grain);
            const int g = 60 + 120 * y / h + band / 2 + noise.Next(grain);
            const int b = 200 - 150 * (x + y) / (w + h) + noise.Next(grain);
            line[x] = qRgb(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255));
        }
    }
    return image;
}

QImage IndexedLike(int w, int h)
{
    QImage image(w, h, QImage::Format_Indexed8);
    QList<QRgb> table;
    for (int i = 0; i < 256; ++i)
        table.append(qRgb(i, (i * 3) & 0xff, 255 - i));
    image.setColorTable(table);
    Noise noise;
    for (int y = 0; y < h; ++y) {
        uchar* line = image.scanLine(y);
        for (int x = 0; x < w; ++x)
            line[x] = static_cast<uchar>(std::clamp((x + y) * 255 / (w + h) + noise.Next(6), 0, 255));
    }
    return image;
}

bool Save(const QImage& image, const QString& path, const char* format, int quality)
{
    QImageWriter writer(path, format);
    writer.setQuality(quality);
    if (!writer.write(image)) {
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path), qPrintable(writer.errorString()));
        return false;
    }
    return true;
}

bool SaveBytes(const QByteArray& bytes, const QString& path)
{
    return !bytes.isEmpty() && Fixture::WriteFile(path, bytes);
}

bool Generate(const QDir& dir)
{
    auto path = [&dir](const char* file) { return dir.filePath(QString::fromLatin1(file)); };
    std::fprintf(stderr, "generating pictures in %s ...\n", qPrintable(dir.path()));
    using PreviewFixture::GrainJpeg;
    using PreviewFixture::JpegOptions;
    JpegOptions baseline;
    JpegOptions progressive;
    progressive.Progressive = true;
    JpegOptions full444 = progressive;
    full444.LumaH = full444.LumaV = 1;
    bool ok = SaveBytes(GrainJpeg(6000, 4000, baseline), path("camera24.jpg"))
        && SaveBytes(GrainJpeg(8000, 6000, baseline), path("camera48.jpg"))
        && SaveBytes(GrainJpeg(6000, 4000, progressive), path("progressive24.jpg"))
        && SaveBytes(GrainJpeg(8000, 6000, progressive), path("progressive48.jpg"))
        && SaveBytes(GrainJpeg(6000, 4000, full444), path("progressive444.jpg"));
    ok = ok && Save(CameraLike(8000, 8000, 3), path("large8k.png"), "png", 50);
    ok = ok && Save(CameraLike(4000, 3000, 10), path("large.bmp"), "bmp", -1);
    ok = ok && Save(CameraLike(256, 256, 10), path("icon.ico"), "ico", -1);
    ok = ok && SaveBytes(GifFixture::GifBytes(IndexedLike(2000, 2000)), path("large2k.gif"));
    // Ten photos for the rapid requests: the same bytes under ten names, so that each is a
    // file of its own to the cache.
    const QByteArray photo = Fixture::ReadFile(path("camera24.jpg"));
    for (int i = 0; i < RapidCount; ++i)
        ok = ok && SaveBytes(photo, dir.filePath(QStringLiteral("rapid%1.jpg").arg(i)));
    return ok;
}

// Today's way, on the calling thread: Qt's reader decodes the picture, scaled while decoding
// to the size it is drawn where the reader can (JPEG every scan, PNG row by row), and the
// picture is drawn into the computed rectangle.
void SynchronousPreview(PreviewBox& view, const QString& path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    const QSize natural = turned ? size.transposed() : size;
    if (natural.isValid()) {
        const PreviewRect drawn = PreviewPlacement(natural.width(), natural.height(), view.InnerWidth(), view.InnerHeight());
        const QSize scaled(std::clamp(drawn.w, 1, natural.width()), std::clamp(drawn.h, 1, natural.height()));
        reader.setScaledSize(turned ? scaled.transposed() : scaled);
    }
    const QImage picture = reader.read();
    view.Clear();
    if (!picture.isNull() && natural.isValid()) {
        const PreviewRect r = PreviewPlacement(natural.width(), natural.height(), view.InnerWidth(), view.InnerHeight());
        QPainter painter(&view.Canvas());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(r.x, r.y, r.w, r.h), picture);
    }
    view.Refresh();
}

// A full decode at the natural size, for the memory it takes.
void FullDecode(PreviewBox& view, const QString& path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QImage picture = reader.read();
    view.Clear();
    if (!picture.isNull()) {
        const PreviewRect r = PreviewPlacement(picture.width(), picture.height(), view.InnerWidth(), view.InnerHeight());
        QPainter painter(&view.Canvas());
        painter.drawImage(QRect(r.x, r.y, r.w, r.h), picture);
    }
    view.Refresh();
}

// The centre of the box shows a picture: neither the box's background nor a blank surface.
bool Shown(const PreviewBox& view)
{
    const QImage& image = view.Image();
    const QRgb centre = image.pixel(image.width() / 2, image.height() / 2);
    return centre != view.BackgroundColor().rgb() && centre != PreviewSurface().BlankColor.rgb();
}

double Ms(qint64 ns)
{
    return double(ns) / 1e6;
}

// The CPU time of the calling thread, in nanoseconds.
qint64 ThreadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// A window with the preview box, shown, and a 5 ms heartbeat whose ticks are recorded.
class Stage {
public:
    Stage()
    {
        m_window.resize(400, 200);
        m_view = new PreviewBox(&m_window);
        m_view->move(240, 16);
        m_window.show();
        m_controller = new PreviewController(*m_view, &m_window);
        m_heartbeat.setTimerType(Qt::PreciseTimer);
        m_heartbeat.setInterval(5);
        QObject::connect(&m_heartbeat, &QTimer::timeout, [this] { m_ticks.push_back(m_clock.nsecsElapsed()); });
        m_clock.start();
        m_heartbeat.start();
        Run(50);
    }

    PreviewBox& View() { return *m_view; }
    PreviewController& Controller() { return *m_controller; }
    qint64 Now() const { return m_clock.nsecsElapsed(); }

    // Runs the event loop for ms milliseconds.
    static void Run(int ms)
    {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    }

    // Runs the event loop until done() or the timeout; false on the timeout. The loop sleeps
    // between events: done() is asked after each heartbeat and each result.
    bool RunUntil(const std::function<bool()>& done, int timeoutMs = 30'000)
    {
        QEventLoop loop;
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
        auto check = [&] {
            if (done())
                loop.quit();
        };
        const QMetaObject::Connection beat = QObject::connect(&m_heartbeat, &QTimer::timeout, &loop, check);
        const QMetaObject::Connection idle = QObject::connect(m_controller, &PreviewController::idle, &loop, check);
        guard.start(timeoutMs);
        if (!done())
            loop.exec();
        QObject::disconnect(beat);
        QObject::disconnect(idle);
        return done();
    }

    void ClearTicks() { m_ticks.clear(); }

    // The longest time between two heartbeats that overlaps [from, to].
    double WorstGapMs(qint64 from, qint64 to) const
    {
        qint64 worst = 0;
        for (std::size_t i = 1; i < m_ticks.size(); ++i) {
            if (m_ticks[i] > from && m_ticks[i - 1] < to)
                worst = std::max(worst, m_ticks[i] - m_ticks[i - 1]);
        }
        return Ms(worst);
    }

private:
    QWidget m_window;
    PreviewBox* m_view = nullptr;
    PreviewController* m_controller = nullptr;
    QTimer m_heartbeat;
    QElapsedTimer m_clock;
    std::vector<qint64> m_ticks;
};

struct Measure {
    double drawnMs = 0;
    double gapMs = 0;
    double interfaceCpuMs = 0;  // the interface thread's CPU time from the request to the paint
    bool shown = false;
};

// One request, as a click delivers it: from inside the event loop. Synchronous: the handler
// decodes and draws; asynchronous: it asks the controller, and the picture is painted when
// the controller says it is shown.
Measure Request(Stage& stage, const QString& path, bool asynchronous)
{
    stage.View().Clear();
    stage.View().repaint();
    Stage::Run(20);
    stage.ClearTicks();
    Stage::Run(20);
    qint64 start = 0, drawn = -1, cpuStart = 0, cpuDrawn = 0;
    const QMetaObject::Connection connection =
        QObject::connect(&stage.Controller(), &PreviewController::previewShown, [&] {
            stage.View().repaint();
            drawn = stage.Now();
            cpuDrawn = ThreadCpuNs();
        });
    QTimer::singleShot(0, [&] {
        start = stage.Now();
        cpuStart = ThreadCpuNs();
        if (asynchronous) {
            stage.Controller().Show(ImageEntry{path, QString()});
        } else {
            SynchronousPreview(stage.View(), path);
            stage.View().repaint();
            drawn = stage.Now();
            cpuDrawn = ThreadCpuNs();
        }
    });
    stage.RunUntil([&] { return drawn >= 0 && !stage.Controller().Busy(); });
    QObject::disconnect(connection);
    Stage::Run(10);  // the heartbeat after the picture closes the last gap
    Measure m;
    m.drawnMs = Ms(drawn - start);
    m.gapMs = stage.WorstGapMs(start, drawn);
    m.interfaceCpuMs = Ms(cpuDrawn - cpuStart);
    m.shown = Shown(stage.View());
    return m;
}

int ChildTime(const QString& path, int runs)
{
    Stage stage;
    stage.Controller().SetCacheCapacity(0);  // every request decodes
    std::vector<double> asyncDrawn, asyncGap, asyncCpu, syncDrawn, syncGap;
    bool asyncShown = true, syncShown = true;
    for (int i = 0; i < runs; ++i) {
        // Alternate which goes first, so that neither always finds the file warmer.
        for (int k = 0; k < 2; ++k) {
            const bool asynchronous = (i + k) % 2 == 0;
            const Measure m = Request(stage, path, asynchronous);
            (asynchronous ? asyncDrawn : syncDrawn).push_back(m.drawnMs);
            (asynchronous ? asyncGap : syncGap).push_back(m.gapMs);
            (asynchronous ? asyncShown : syncShown) &= m.shown;
            if (asynchronous)
                asyncCpu.push_back(m.interfaceCpuMs);
        }
    }
    // The machine's own noise: the worst gap over as many windows as long, with nothing asked.
    // And the interface thread's CPU time in them, what the heartbeat itself costs it.
    const int window = int(Fixture::Median(asyncDrawn)) + 10;
    double idleGap = 0;
    double idleCpuMs = 0;
    double idleWallMs = 0;
    for (int i = 0; i < runs; ++i) {
        Stage::Run(20);
        stage.ClearTicks();
        const qint64 from = stage.Now();
        const qint64 cpuFrom = ThreadCpuNs();
        Stage::Run(window);
        idleCpuMs += Ms(ThreadCpuNs() - cpuFrom);
        idleWallMs += Ms(stage.Now() - from);
        idleGap = std::max(idleGap, stage.WorstGapMs(from, stage.Now()));
    }
    // What a request puts on the interface thread beyond that.
    double requestCpu = 0;
    for (size_t i = 0; i < asyncCpu.size(); ++i)
        requestCpu = std::max(requestCpu, asyncCpu[i] - idleCpuMs / idleWallMs * asyncDrawn[i]);
    QTextStream(stdout) << "async_ms=" << Fixture::Median(asyncDrawn) << " sync_ms=" << Fixture::Median(syncDrawn)
                        << " idle_gap=" << idleGap
                        << " async_gap=" << *std::max_element(asyncGap.begin(), asyncGap.end())
                        << " sync_gap=" << Fixture::Median(syncGap)
                        << " async_cpu=" << std::max(requestCpu, 0.0)
                        << " async_shown=" << int(asyncShown)
                        << " sync_shown=" << int(syncShown) << "\n";
    return 0;
}

int ChildRapid(const QStringList& paths, int interval, int runs)
{
    Stage stage;
    stage.Controller().SetCacheCapacity(0);
    // One decode, for the bound: the median of a few single requests.
    std::vector<double> single;
    for (int i = 0; i < std::max(3, runs / 2); ++i)
        single.push_back(Request(stage, paths.last(), true).drawnMs);

    std::vector<double> lastToDrawn, worstGaps;
    for (int run = 0; run < runs; ++run) {
        stage.View().Clear();
        Stage::Run(20);
        stage.ClearTicks();
        qint64 first = -1, last = -1, drawn = -1;
        const QMetaObject::Connection connection =
            QObject::connect(&stage.Controller(), &PreviewController::previewShown, [&] {
                stage.View().repaint();
                if (last >= 0)
                    drawn = stage.Now();
            });
        for (int i = 0; i < paths.size(); ++i) {
            QTimer::singleShot(i * interval, [&, i] {
                const qint64 now = stage.Now();
                if (i == 0)
                    first = now;
                stage.Controller().Show(ImageEntry{paths[i], QString()});
                if (i == paths.size() - 1)
                    last = now;
            });
        }
        stage.RunUntil([&] { return drawn >= 0 && !stage.Controller().Busy(); });
        QObject::disconnect(connection);
        Stage::Run(10);
        lastToDrawn.push_back(Ms(drawn - last));
        worstGaps.push_back(stage.WorstGapMs(first, drawn));
    }

    // The synchronous way: each request waits for the one before; the last of the presses,
    // made while the handler was busy, is handled after all the others.
    QElapsedTimer sync;
    sync.start();
    for (const QString& path : paths) {
        SynchronousPreview(stage.View(), path);
        stage.View().repaint();
    }
    const double syncTotal = Ms(sync.nsecsElapsed());
    const double syncLast = syncTotal - double(interval) * (paths.size() - 1);

    QTextStream(stdout) << "single_ms=" << Fixture::Median(single) << " last_ms=" << Fixture::Median(lastToDrawn)
                        << " last_worst_ms=" << *std::max_element(lastToDrawn.begin(), lastToDrawn.end())
                        << " gap_ms=" << *std::max_element(worstGaps.begin(), worstGaps.end())
                        << " sync_total_ms=" << syncTotal << " sync_last_ms=" << std::max(syncLast, 0.0)
                        << " shown=" << int(Shown(stage.View())) << "\n";
    return 0;
}

int ChildMemory(const QString& how, const QString& path)
{
    Stage stage;
    if (how == QLatin1String("async")) {
        bool shown = false;
        QObject::connect(&stage.Controller(), &PreviewController::previewShown, [&] { shown = true; });
        stage.Controller().Show(ImageEntry{path, QString()});
        stage.RunUntil([&] { return shown && !stage.Controller().Busy(); });
    } else if (how == QLatin1String("full")) {
        FullDecode(stage.View(), path);
    }
    stage.View().repaint();
    QTextStream(stdout) << "hwm_kib=" << Fixture::PeakResidentKiB() << " shown=" << int(Shown(stage.View())) << "\n";
    return 0;
}

QMap<QString, QString> RunChild(const QStringList& arguments)
{
    QProcess child;
    // The children's warnings (the readers' complaints) would only clutter the table.
    child.setStandardErrorFile(QProcess::nullDevice());
    child.start(QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("--child")} + arguments);
    QMap<QString, QString> result;
    if (!child.waitForFinished(-1) || child.exitCode() != 0) {
        std::fprintf(stderr, "child failed: %s\n", qPrintable(arguments.join(' ')));
        return result;
    }
    const QString text = QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed();
    for (const QString& pair : text.split(' ', Qt::SkipEmptyParts)) {
        const qsizetype eq = pair.indexOf('=');
        if (eq > 0)
            result.insert(pair.left(eq), pair.mid(eq + 1));
    }
    return result;
}

double Number(const QMap<QString, QString>& values, const char* key)
{
    return values.value(QLatin1String(key)).toDouble();
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    auto option = [&args](const char* name, const QString& fallback) {
        const qsizetype i = args.indexOf(QLatin1String(name));
        return i >= 0 && i + 1 < args.size() ? args[i + 1] : fallback;
    };
    const int runs = std::max(1, option("--runs", QStringLiteral("10")).toInt());
    const int interval = std::max(1, option("--rapid-interval", QStringLiteral("33")).toInt());

    if (args.contains(QLatin1String("--child"))) {
        const QString mode = option("--mode", QString());
        if (mode == QLatin1String("time"))
            return ChildTime(option("--file", QString()), runs);
        if (mode == QLatin1String("rapid"))
            return ChildRapid(option("--files", QString()).split('|'), interval, runs);
        return ChildMemory(option("--how", QString()), option("--file", QString()));
    }

    QTemporaryDir temporary;
    const QString folder = option("--dir", temporary.path());
    QDir dir(folder);
    if (!dir.mkpath(QStringLiteral(".")) || !Generate(dir))
        return 1;

    const double base = Number(RunChild({"--mode", "memory", "--how", "none"}), "hwm_kib") / 1024;
    std::printf("Each request made from inside the event loop, as a click is; a 5 ms heartbeat timer runs\n"
                "throughout. async: the preview controller (decode on its worker, picture painted when it\n"
                "is shown); sync: today's way, Qt's reader decoding in the handler, then the paint.\n"
                "Times: median of %d runs. Gap: the longest time between two heartbeats while the request\n"
                "was in flight (async: the worst of the runs; sync: the median); idle: the worst over as many\n"
                "windows as long with nothing asked, the machine's own noise. UI CPU: the interface thread's\n"
                "CPU time from the request to the picture painted beyond what the heartbeat costs it in the\n"
                "idle windows, the worst of the async runs (the sync way spends all of its drawn time\n"
                "there). Peak memory: VmHWM of a\n"
                "child that shows the picture once, above a child that shows nothing (%.1f MiB).\n"
                "* beyond Qt's 128 MiB allocation limit: today's preview refused these and showed nothing;\n"
                "  sync here is Qt's full decode of every scan, which that limit does not cover.\n\n",
                runs, base);
    std::printf("%-33s %6s %6s %7s %6s  %8s %8s %6s  %6s  %8s %8s\n", "picture", "gap ms", "gap ms", "gap ms",
                "UI CPU", "drawn ms", "drawn ms", "sync/", "shown", "peak MiB", "peak MiB");
    std::printf("%-33s %6s %6s %7s %6s  %8s %8s %6s  %6s  %8s %8s\n", "", "idle", "async", "sync", "ms", "async",
                "sync", "async", "", "preview", "full");
    for (const Case& c : Cases) {
        const QString file = dir.filePath(QString::fromLatin1(c.file));
        const auto t = RunChild({"--mode", "time", "--file", file, "--runs", QString::number(runs)});
        const auto mp = RunChild({"--mode", "memory", "--how", "async", "--file", file});
        const auto mf = RunChild({"--mode", "memory", "--how", "full", "--file", file});
        const bool asyncShown = t.value(QStringLiteral("async_shown")) == QLatin1String("1");
        const bool syncShown = t.value(QStringLiteral("sync_shown")) == QLatin1String("1");
        const bool fullShown = mf.value(QStringLiteral("shown")) == QLatin1String("1");
        const double async = Number(t, "async_ms"), sync = Number(t, "sync_ms");
        std::printf("%-33s %6.1f %6.1f %7.1f %6.2f  %8.1f %8.1f %6s  %6s  %8.1f %8s\n", c.description,
                    Number(t, "idle_gap"), Number(t, "async_gap"), Number(t, "sync_gap"), Number(t, "async_cpu"), async, sync,
                    asyncShown && syncShown && async > 0 ? qPrintable(QString::number(sync / async, 'f', 2)) : "-",
                    asyncShown ? (syncShown ? "both" : "async") : (syncShown ? "sync" : "NONE"),
                    Number(mp, "hwm_kib") / 1024 - base,
                    fullShown ? qPrintable(QString::number(Number(mf, "hwm_kib") / 1024 - base, 'f', 1)) : "none");
        std::fflush(stdout);
    }

    QStringList rapid;
    for (int i = 0; i < RapidCount; ++i)
        rapid.append(dir.filePath(QStringLiteral("rapid%1.jpg").arg(i)));
    const auto r = RunChild({"--mode", "rapid", "--files", rapid.join('|'), "--runs", QString::number(runs),
                             "--rapid-interval", QString::number(interval)});
    std::printf("\n%d requests over 24-megapixel photos, one every %d ms (median of %d runs):\n", RapidCount, interval,
                runs);
    std::printf("  async: last request to its picture painted %.1f ms (worst %.1f), one decode %.1f ms: %.2f decodes;\n"
                "         worst heartbeat gap %.1f ms; last picture shown: %s\n",
                Number(r, "last_ms"), Number(r, "last_worst_ms"), Number(r, "single_ms"),
                Number(r, "single_ms") > 0 ? Number(r, "last_ms") / Number(r, "single_ms") : 0.0, Number(r, "gap_ms"),
                r.value(QStringLiteral("shown")) == QLatin1String("1") ? "yes" : "NO");
    std::printf("  sync:  the ten take %.1f ms one after the other; the last request waits for the nine\n"
                "         before it and is painted %.1f ms after it was made\n",
                Number(r, "sync_total_ms"), Number(r, "sync_last_ms"));
    return 0;
}
