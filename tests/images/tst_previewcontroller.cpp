// The preview controller: decodes run on a worker and the window goes on at once; only the
// newest request is drawn, whatever order the results come in; a superseded decode is told to
// stop and its result never reaches the box or the work surface; key repeats collapse into one
// decode; the preview's outcomes (a failed PNG clears, any other failure shows the previous
// picture again) hold across superseded requests; and finished previews come back from the
// cache without a decode.
//
// A decode can be held back on the worker with a gate, so that the order of requests and
// results is set by the test, not by timing.

#include "Fixture.h"
#include "PreviewFixture.h"
#include "images/PreviewController.h"
#include "ui/widgets/PreviewBox.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QMutex>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QWaitCondition>
#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>

using namespace PreviewFixture;

namespace {

const QColor Red(220, 20, 20);
const QColor Blue(20, 40, 200);
const QColor Green(30, 180, 60);
const QColor Yellow(230, 210, 40);

// Decodes with the real decoder, recording each request on the worker; a request whose path
// contains "held" waits at the gate after its decode until the test opens it, so that its
// result arrives when the test says.
class GatedDecoder {
public:
    struct Call {
        QString Path;
        QThread* Thread = nullptr;
        bool StopAskedTrue = false;  // the stop question said true once the gate opened
    };

    PreviewController::Decoder Decoder()
    {
        return [this](const PreviewRequest& request, const PreviewStop& stop) {
            // Decoded whole, as if the stop came too late to be seen: the result is a real
            // picture that must still not be drawn.
            PreviewOutcome outcome = DecodePreview(request);
            const bool held = request.Path.contains(QLatin1String("held"));
            if (held) {
                m_entered.release();
                // Bounded, so that a failed test cannot leave the worker (and the controller's
                // destructor) waiting for ever.
                m_gate.tryAcquire(1, 20'000);
            }
            QMutexLocker lock(&m_mutex);
            m_calls.append(Call{QFileInfo(request.Path).fileName(), QThread::currentThread(), held && stop && stop()});
            return outcome;
        };
    }

    // Waits until a held decode has reached the gate.
    bool WaitUntilHeld() { return m_entered.tryAcquire(1, 10'000); }
    void Open() { m_gate.release(); }

    QList<Call> Calls()
    {
        QMutexLocker lock(&m_mutex);
        return m_calls;
    }
    QStringList Paths()
    {
        QStringList paths;
        for (const Call& call : Calls())
            paths.append(call.Path);
        return paths;
    }

private:
    QSemaphore m_entered;
    QSemaphore m_gate;
    QMutex m_mutex;
    QList<Call> m_calls;
};

enum class Shows { Picture, Blank, Previous };

}  // namespace

Q_DECLARE_METATYPE(Shows)

class TestPreviewController : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void decodesOffTheInterfaceThread();
    void outcomes_data();
    void outcomes();
    void supersededDecodeNeverDraws();
    void clearedControllerDrawsNothingOfBefore();
    void outcomesWhenResultsComeOutOfOrder_data();
    void outcomesWhenResultsComeOutOfOrder();
    void keyRepeatsCollapseIntoOneDecode();
    void cacheShowsAtOnce();
    void cacheKnowsChangedFilesAndBoxes();
    void cacheIsBounded();
    void hugeClaimSupersededAtOnce();
    void destroyedWhileDecoding();

private:
    QString Write(const QString& name, const QByteArray& bytes);
    QString WriteSolid(const QString& name, QColor colour, int w = 40, int h = 30);
    // Shows path through controller and waits until the box shows it.
    bool ShowAndWait(PreviewController& controller, const QString& path);
    static bool WaitIdle(PreviewController& controller);
    static QString Check(const PreviewBox& view, const QRect& rect, QColor colour);

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestPreviewController::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestPreviewController::cleanup()
{
    m_dir.reset();
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
}

QString TestPreviewController::Write(const QString& name, const QByteArray& bytes)
{
    const QString path = m_dir->filePath(name);
    if (!Fixture::WriteFile(path, bytes))
        qWarning() << "cannot write" << path;
    return path;
}

// A w × h picture of one colour; a PNG when the name says so, a BMP otherwise (both exact).
QString TestPreviewController::WriteSolid(const QString& name, QColor colour, int w, int h)
{
    const QImage picture = Solid(w, h, colour);
    return Write(name, name.endsWith(QLatin1String(".png")) ? Encoded(picture, "png") : BmpBytes(picture, false));
}

bool TestPreviewController::ShowAndWait(PreviewController& controller, const QString& path)
{
    QSignalSpy shown(&controller, &PreviewController::previewShown);
    controller.Show(ImageEntry{path, QString()});
    if (shown.isEmpty() && !shown.wait(10'000))
        return false;
    return WaitIdle(controller);
}

bool TestPreviewController::WaitIdle(PreviewController& controller)
{
    QSignalSpy idle(&controller, &PreviewController::idle);
    return !controller.Busy() || idle.wait(10'000);
}

// A 40 × 30 picture is drawn unscaled at (28, 33) in the 97-pixel box.
QString TestPreviewController::Check(const PreviewBox& view, const QRect& rect, QColor colour)
{
    return CheckPicture(view.Image(), rect, colour, 0, view.BackgroundColor());
}

static const QRect Small(28, 33, 40, 30);

void TestPreviewController::decodesOffTheInterfaceThread()
{
    const QString path = WriteSolid(QStringLiteral("a.png"), Red);
    PreviewBox view;
    GatedDecoder decoder;  // outlives the controller, whose worker may still run it
    PreviewController controller(view);
    controller.SetDecoder(decoder.Decoder());
    QSignalSpy shown(&controller, &PreviewController::previewShown);

    controller.Show(ImageEntry{path, QString()});
    // Show has returned; nothing is drawn until the result comes back to this thread.
    QVERIFY(controller.Busy());
    QCOMPARE(shown.count(), 0);
    QCOMPARE(Check(view, QRect(), Qt::black), QString());

    QVERIFY(shown.wait(10'000));
    QCOMPARE(Check(view, Small, Red), QString());
    const QList<GatedDecoder::Call> calls = decoder.Calls();
    QCOMPARE(calls.size(), 1);
    QVERIFY(calls[0].Thread != QThread::currentThread());
    QVERIFY(WaitIdle(controller));
    QCOMPARE(shown.count(), 1);
}

void TestPreviewController::outcomes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Shows>("shows");
    QTest::addColumn<QRect>("drawn");

    const QImage blue = Solid(160, 120, Blue);
    QTest::newRow("png drawn at its exact place") << "p.png" << Encoded(blue, "png") << Shows::Picture
                                                  << QRect(0, 12, 97, 72);
    QTest::newRow("bmp drawn at its exact place")
        << "b.bmp" << BmpBytes(Solid(300, 200, Blue), false) << Shows::Picture << QRect(0, 16, 97, 64);
    QTest::newRow("png that cannot be shown clears the box")
        << "half.png" << Encoded(blue, "png").left(100) << Shows::Blank << QRect();
    QTest::newRow("png named file that is no png clears the box")
        << "text.png" << QByteArray("not a picture") << Shows::Blank << QRect();
    QTest::newRow("other file that cannot be shown keeps the previous picture")
        << "text.jpg" << QByteArray("not a picture") << Shows::Previous << QRect();
    QTest::newRow("missing file keeps the previous picture") << "" << QByteArray() << Shows::Previous << QRect();
}

void TestPreviewController::outcomes()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(Shows, shows);
    QFETCH(QRect, drawn);

    const QString previous = WriteSolid(QStringLiteral("previous.bmp"), Red);
    const QString path = name.isEmpty() ? m_dir->filePath(QStringLiteral("missing.jpg")) : Write(name, bytes);
    PreviewBox view;
    PreviewController controller(view);
    QVERIFY(ShowAndWait(controller, previous));
    QVERIFY(ShowAndWait(controller, path));

    switch (shows) {
    case Shows::Picture:
        QCOMPARE(Check(view, drawn, Blue), QString());
        break;
    case Shows::Blank:
        QCOMPARE(Check(view, QRect(), Qt::black), QString());
        break;
    case Shows::Previous:
        QCOMPARE(Check(view, Small, Red), QString());
        QCOMPARE(controller.Surface().Width, 40);
        break;
    }
}

void TestPreviewController::supersededDecodeNeverDraws()
{
    const QString held = WriteSolid(QStringLiteral("held.bmp"), Red);
    const QString skipped = WriteSolid(QStringLiteral("skipped.bmp"), Green);
    const QString last = WriteSolid(QStringLiteral("last.bmp"), Blue);
    PreviewBox view;
    GatedDecoder decoder;  // outlives the controller, whose worker may still run it
    PreviewController controller(view);
    controller.SetDecoder(decoder.Decoder());
    QSignalSpy shown(&controller, &PreviewController::previewShown);

    controller.Show(ImageEntry{held, QString()});
    QVERIFY(decoder.WaitUntilHeld());
    controller.Show(ImageEntry{skipped, QString()});  // waits
    controller.Show(ImageEntry{last, QString()});     // takes its place
    decoder.Open();
    QVERIFY(shown.wait(10'000));
    QVERIFY(WaitIdle(controller));

    QCOMPARE(shown.count(), 1);
    QCOMPARE(Check(view, Small, Blue), QString());
    // The waiting request was replaced before it ran; the running one was told to stop.
    QCOMPARE(decoder.Paths(), (QStringList{QStringLiteral("held.bmp"), QStringLiteral("last.bmp")}));
    QVERIFY(decoder.Calls().first().StopAskedTrue);
}

void TestPreviewController::clearedControllerDrawsNothingOfBefore()
{
    // Another album is shown while a decode of the album before is on its way: the box is
    // cleared, the result never drawn, and a picture that fails next shows nothing of before.
    const QString first = WriteSolid(QStringLiteral("first.bmp"), Green);
    const QString held = WriteSolid(QStringLiteral("held.bmp"), Red);
    PreviewBox view;
    GatedDecoder decoder;  // outlives the controller, whose worker may still run it
    PreviewController controller(view);
    controller.SetDecoder(decoder.Decoder());
    QVERIFY(ShowAndWait(controller, first));
    controller.Show(ImageEntry{held, QString()});
    QVERIFY(decoder.WaitUntilHeld());
    QSignalSpy shown(&controller, &PreviewController::previewShown);

    controller.Clear();
    QCOMPARE(view.Image().pixelColor(view.InnerWidth() / 2, view.InnerHeight() / 2), view.BackgroundColor());
    decoder.Open();
    QVERIFY(WaitIdle(controller));
    QCOMPARE(shown.count(), 0);
    QCOMPARE(view.Image().pixelColor(view.InnerWidth() / 2, view.InnerHeight() / 2), view.BackgroundColor());

    // A file that cannot be read shows the surface's picture again: none, after the clear.
    const QString broken = Write(QStringLiteral("broken.jpg"), "not a picture");
    controller.Show(ImageEntry{broken, QString()});
    QVERIFY(WaitIdle(controller));
    QVERIFY(controller.Surface().Picture.isNull());
    QCOMPARE(view.Image().pixelColor(view.InnerWidth() / 2, view.InnerHeight() / 2), controller.Surface().BlankColor);
}

void TestPreviewController::outcomesWhenResultsComeOutOfOrder_data()
{
    // Each case: a first picture is shown (red, 40 × 30) and cached; then a decode is held
    // while newer requests are made; then it is let go. Requests are file names: "held" ones
    // are held, "cached" is the first picture again (found in the cache), "bad.jpg" and
    // "bad.png" cannot be shown, "blue.bmp" can.
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<Shows>("shows");
    QTest::addColumn<QColor>("colour");

    QTest::newRow("failed jpeg after a superseded picture shows the picture before it")
        << QStringList{"held.bmp", "bad.jpg"} << Shows::Previous << Red;
    QTest::newRow("failed png after a superseded picture clears the box")
        << QStringList{"held.bmp", "bad.png"} << Shows::Blank << QColor();
    QTest::newRow("picture from the cache, then the older result arrives")
        << QStringList{"held.bmp", "cached"} << Shows::Previous << Red;
    QTest::newRow("failed jpeg after a picture from the cache shows the cached picture")
        << QStringList{"held.bmp", "blue.bmp", "cached", "bad.jpg"} << Shows::Previous << Red;
    QTest::newRow("picture after a superseded failed png")
        << QStringList{"held.png", "blue.bmp"} << Shows::Picture << Blue;
}

void TestPreviewController::outcomesWhenResultsComeOutOfOrder()
{
    QFETCH(QStringList, requests);
    QFETCH(Shows, shows);
    QFETCH(QColor, colour);

    const QString first = WriteSolid(QStringLiteral("first.bmp"), Red);
    // Held pictures are large and yellow, so that they could be told from all the others.
    WriteSolid(QStringLiteral("held.bmp"), Yellow, 90, 10);
    Write(QStringLiteral("held.png"), QByteArray("\x89PNG\r\n\x1a\n cut short", 19));
    WriteSolid(QStringLiteral("blue.bmp"), Blue);
    Write(QStringLiteral("bad.jpg"), QByteArray("not a picture"));
    Write(QStringLiteral("bad.png"), QByteArray("not a picture"));

    PreviewBox view;
    GatedDecoder decoder;  // outlives the controller, whose worker may still run it
    PreviewController controller(view);
    controller.SetDecoder(decoder.Decoder());
    QVERIFY(ShowAndWait(controller, first));

    QSignalSpy shown(&controller, &PreviewController::previewShown);
    for (const QString& name : requests) {
        controller.Show(ImageEntry{name == QLatin1String("cached") ? first : m_dir->filePath(name), QString()});
        if (name.startsWith(QLatin1String("held")))
            QVERIFY(decoder.WaitUntilHeld());
    }
    decoder.Open();
    QTRY_VERIFY_WITH_TIMEOUT(!controller.Busy(), 10'000);
    QVERIFY(shown.count() >= 1);

    switch (shows) {
    case Shows::Picture:
        QCOMPARE(Check(view, Small, colour), QString());
        break;
    case Shows::Blank:
        QCOMPARE(Check(view, QRect(), Qt::black), QString());
        break;
    case Shows::Previous:
        QCOMPARE(Check(view, Small, colour), QString());
        break;
    }
    // The held result never reached the work surface either: the next failure shows what the
    // box shows now, not the held picture.
    const QImage now = view.Image();
    QVERIFY(ShowAndWait(controller, m_dir->filePath(QStringLiteral("bad.jpg"))));
    if (shows != Shows::Blank)
        QCOMPARE(view.Image(), now);
    QVERIFY(controller.Surface().Width != 90);
}

void TestPreviewController::keyRepeatsCollapseIntoOneDecode()
{
    QStringList paths;
    paths.append(WriteSolid(QStringLiteral("held.bmp"), Yellow));
    for (int i = 1; i < 10; ++i)
        paths.append(WriteSolid(QStringLiteral("photo%1.bmp").arg(i), i == 9 ? Blue : Green));
    PreviewBox view;
    GatedDecoder decoder;  // outlives the controller, whose worker may still run it
    PreviewController controller(view);
    controller.SetDecoder(decoder.Decoder());
    QSignalSpy shown(&controller, &PreviewController::previewShown);

    controller.Show(ImageEntry{paths[0], QString()});
    QVERIFY(decoder.WaitUntilHeld());
    for (int i = 1; i < paths.size(); ++i)
        controller.Show(ImageEntry{paths[i], QString()});
    decoder.Open();
    QVERIFY(shown.wait(10'000));
    QVERIFY(WaitIdle(controller));

    QCOMPARE(decoder.Paths(), (QStringList{QStringLiteral("held.bmp"), QStringLiteral("photo9.bmp")}));
    QCOMPARE(shown.count(), 1);
    QCOMPARE(Check(view, Small, Blue), QString());
}

void TestPreviewController::cacheShowsAtOnce()
{
    const QString a = WriteSolid(QStringLiteral("a.png"), Red);
    const QString b = WriteSolid(QStringLiteral("b.bmp"), Blue);
    PreviewBox view;
    GatedDecoder decoder;  // outlives the controller, whose worker may still run it
    PreviewController controller(view);
    controller.SetDecoder(decoder.Decoder());
    QVERIFY(ShowAndWait(controller, a));
    QVERIFY(ShowAndWait(controller, b));
    QCOMPARE(decoder.Calls().size(), 2);

    // Going back: drawn before Show returns, with no decode.
    QSignalSpy shown(&controller, &PreviewController::previewShown);
    controller.Show(ImageEntry{a, QString()});
    QCOMPARE(shown.count(), 1);
    QVERIFY(!controller.Busy());
    QCOMPARE(Check(view, Small, Red), QString());
    QCOMPARE(decoder.Calls().size(), 2);
}

void TestPreviewController::cacheKnowsChangedFilesAndBoxes()
{
    const QString a = WriteSolid(QStringLiteral("a.bmp"), Red);
    PreviewBox view;
    GatedDecoder decoder;  // outlives the controller, whose worker may still run it
    PreviewController controller(view);
    controller.SetDecoder(decoder.Decoder());
    QVERIFY(ShowAndWait(controller, a));

    // The same file written anew: another size and a later modification time.
    WriteSolid(QStringLiteral("a.bmp"), Blue, 40, 31);
    QFile file(a);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    file.close();
    QVERIFY(ShowAndWait(controller, a));
    QCOMPARE(decoder.Calls().size(), 2);
    QCOMPARE(Check(view, QRect(28, 33, 40, 31), Blue), QString());

    // A box of another size: decoded for it.
    view.resize(120, 120);
    QVERIFY(ShowAndWait(controller, a));
    QCOMPARE(decoder.Calls().size(), 3);
    QCOMPARE(Check(view, QRect(40, 44, 40, 31), Blue), QString());
}

void TestPreviewController::cacheIsBounded()
{
    QStringList paths;
    for (int i = 0; i < 4; ++i)
        paths.append(WriteSolid(QStringLiteral("p%1.bmp").arg(i), Red));
    PreviewBox view;
    GatedDecoder decoder;  // outlives the controller, whose worker may still run it
    PreviewController controller(view);
    controller.SetDecoder(decoder.Decoder());
    controller.SetCacheCapacity(3);
    for (const QString& path : paths)
        QVERIFY(ShowAndWait(controller, path));
    QCOMPARE(decoder.Calls().size(), 4);

    // The three most recent come back from the cache; the oldest was dropped.
    for (int i = 3; i >= 1; --i)
        QVERIFY(ShowAndWait(controller, paths[i]));
    QCOMPARE(decoder.Calls().size(), 4);
    QVERIFY(ShowAndWait(controller, paths[0]));
    QCOMPARE(decoder.Calls().size(), 5);

    // No cache at all.
    controller.SetCacheCapacity(0);
    QVERIFY(ShowAndWait(controller, paths[1]));
    QCOMPARE(decoder.Calls().size(), 6);
}

void TestPreviewController::hugeClaimSupersededAtOnce()
{
    // A file of 1 KB claiming 14,000 × 14,000 pixels, then at once the next photo: whatever
    // the worker made of the first, only the second is drawn.
    const QString bomb = Write(QStringLiteral("bomb.jpg"),
                               JpegClaiming(Encoded(Solid(64, 64, Qt::blue), "jpeg", 90), 14000, 14000));
    const QString next = WriteSolid(QStringLiteral("next.bmp"), Green);
    PreviewBox view;
    PreviewController controller(view);
    QSignalSpy shown(&controller, &PreviewController::previewShown);
    controller.Show(ImageEntry{bomb, QString()});
    controller.Show(ImageEntry{next, QString()});
    QVERIFY(shown.wait(10'000));
    QVERIFY(WaitIdle(controller));
    QCOMPARE(shown.count(), 1);
    QCOMPARE(Check(view, Small, Green), QString());
    QCOMPARE(controller.Surface().Width, 40);
}

void TestPreviewController::destroyedWhileDecoding()
{
    const QString path = WriteSolid(QStringLiteral("a.bmp"), Red);
    PreviewBox view;
    auto controller = std::make_unique<PreviewController>(view);
    auto entered = std::make_shared<QSemaphore>();
    auto stopped = std::make_shared<std::atomic<bool>>(false);
    // A decode that lasts until it is told to stop.
    controller->SetDecoder([entered, stopped](const PreviewRequest&, const PreviewStop& stop) {
        entered->release();
        while (!stop())
            std::this_thread::yield();
        stopped->store(true);
        PreviewOutcome outcome;
        outcome.Outcome = PreviewOutcome::Result::Stopped;
        return outcome;
    });
    controller->Show(ImageEntry{path, QString()});
    QVERIFY(entered->tryAcquire(1, 10'000));

    controller.reset();  // returns once the decode has stopped
    QVERIFY(stopped->load());
    QCoreApplication::processEvents();
    QCOMPARE(Check(view, QRect(), Qt::black), QString());
}

QTEST_MAIN(TestPreviewController)
#include "tst_previewcontroller.moc"
