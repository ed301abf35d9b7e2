// The area averaging that brings a web copy's decode down row by row: which sizes it takes, that
// each result pixel is the mean of what lies under it (against an average worked out here in
// floating point, and exactly where 2 x 2, 4 x 4 or 8 x 8 pixels fall under each), that a flat picture stays
// flat, that it keeps to what Qt's smooth scaling (the copies' earlier way) gives, that the
// vector arithmetic (SSE2, and AVX2 where the processor has it) and the plain one agree to the
// bit, and that a source cut short gives no
// picture.

#include "images/AreaReducer.h"

#include <QImage>
#include <QRandomGenerator>
#include <QtTest>

#include <cmath>
#include <vector>

namespace {

// Photo-like content: gradients, patches of their own brightness, and grain on every channel.
QImage PhotoLike(QSize size, quint32 seed)
{
    QImage image(size, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int patch = ((x / 9) * 7 + (y / 11) * 13) % 41 - 20;
            const auto channel = [&](int base) { return std::clamp(base + patch + int(random.bounded(31)) - 15, 0, 255); };
            line[x] = qRgb(channel(40 + 170 * x / size.width()), channel(60 + 150 * y / size.height()),
                           channel(220 - 180 * (x + y) / (size.width() + size.height())));
        }
    }
    return image;
}

QImage Reduced(const QImage& source, QSize to, AreaReducer::Arithmetic arithmetic = AreaReducer::Arithmetic::Fastest)
{
    AreaReducer reducer(source.size(), to, arithmetic);
    for (int y = 0; y < source.height(); ++y)
        reducer.AddRow(source.constScanLine(y));
    return reducer.Take();
}

// The parts of the source's pixels in [start, start + length) of one direction.
std::vector<std::pair<int, double>> Coverage(double start, double length)
{
    std::vector<std::pair<int, double>> parts;
    for (int i = int(std::floor(start)); i < start + length; ++i) {
        const double part = std::min<double>(i + 1, start + length) - std::max<double>(i, start);
        // Floating point may leave a sliver of the next pixel past the end.
        if (part > 1e-9)
            parts.emplace_back(i, part / length);
    }
    return parts;
}

// The mean of what lies under each result pixel, in floating point.
QImage ExactMean(const QImage& source, QSize to)
{
    QImage out(to, QImage::Format_RGB32);
    const double sx = double(source.width()) / to.width();
    const double sy = double(source.height()) / to.height();
    for (int y = 0; y < to.height(); ++y) {
        const auto rows = Coverage(y * sy, sy);
        for (int x = 0; x < to.width(); ++x) {
            const auto columns = Coverage(x * sx, sx);
            double r = 0, g = 0, b = 0;
            for (const auto& [j, wy] : rows) {
                for (const auto& [i, wx] : columns) {
                    const QRgb p = source.pixel(i, j);
                    r += wx * wy * qRed(p);
                    g += wx * wy * qGreen(p);
                    b += wx * wy * qBlue(p);
                }
            }
            out.setPixel(x, y, qRgb(int(std::lround(r)), int(std::lround(g)), int(std::lround(b))));
        }
    }
    return out;
}

struct Difference {
    double Mean = 0;  // per channel
    int Largest = 0;
};

Difference Compare(const QImage& a, const QImage& b)
{
    Difference d;
    qint64 total = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            for (const int c : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)}) {
                total += std::abs(c);
                d.Largest = std::max(d.Largest, std::abs(c));
            }
        }
    }
    d.Mean = double(total) / (3.0 * a.width() * a.height());
    return d;
}

}  // namespace

class TestAreaReducer : public QObject {
    Q_OBJECT

private slots:
    void serves_data();
    void serves();
    void sizes_data();
    void meanOfWhatLiesUnder_data() { sizes_data(); }
    void meanOfWhatLiesUnder();
    void flatStaysFlat_data() { sizes_data(); }
    void flatStaysFlat();
    void wholePixelsExactly_data();
    void wholePixelsExactly();
    void nearQtsSmoothScale_data() { sizes_data(); }
    void nearQtsSmoothScale();
    void plainAndVectorAgree_data() { sizes_data(); }
    void plainAndVectorAgree();
    void cutShortGivesNothing();
};

void TestAreaReducer::serves_data()
{
    QTest::addColumn<QSize>("from");
    QTest::addColumn<QSize>("to");
    QTest::addColumn<bool>("serves");
    QTest::newRow("half of a 24 MP photo to a copy of 1600") << QSize(3000, 2000) << QSize(1600, 1067) << true;
    QTest::newRow("the same size") << QSize(300, 200) << QSize(300, 200) << true;
    QTest::newRow("eight times smaller both ways") << QSize(2560, 1600) << QSize(320, 200) << true;
    QTest::newRow("more than eight times narrower") << QSize(2561, 1600) << QSize(320, 200) << false;
    QTest::newRow("more than eight times lower") << QSize(2560, 1601) << QSize(320, 200) << false;
    QTest::newRow("wider than the source: never enlarged") << QSize(300, 200) << QSize(301, 200) << false;
    QTest::newRow("taller than the source") << QSize(300, 200) << QSize(300, 201) << false;
    QTest::newRow("no result") << QSize(300, 200) << QSize(0, 0) << false;
}

void TestAreaReducer::serves()
{
    QFETCH(QSize, from);
    QFETCH(QSize, to);
    QFETCH(bool, serves);
    QCOMPARE(AreaReducer::Serves(from, to), serves);
    // One that does not serve gives nothing, however many rows it is given.
    if (!serves) {
        AreaReducer reducer(from, to);
        QVERIFY(reducer.IsNull());
        const QImage row(from.width() > 0 ? from.width() : 1, 1, QImage::Format_RGB32);
        reducer.AddRow(row.constScanLine(0));
        QVERIFY(reducer.Take().isNull());
    }
}

void TestAreaReducer::sizes_data()
{
    QTest::addColumn<QSize>("from");
    QTest::addColumn<QSize>("to");
    QTest::newRow("half of a 24 MP photo to a copy of 1600 (1.875x)") << QSize(3000, 2000) << QSize(1600, 1067);
    QTest::newRow("half of a photo stood up (1.875x)") << QSize(1000, 1500) << QSize(533, 800);
    QTest::newRow("odd sizes, a little smaller (1.3x)") << QSize(417, 301) << QSize(321, 231);
    QTest::newRow("a copy to a thumbnail (5.3x)") << QSize(1600, 1067) << QSize(300, 200);
    QTest::newRow("eight times smaller, the most it takes") << QSize(2567, 1713) << QSize(321, 215);
    QTest::newRow("columns only") << QSize(641, 9) << QSize(320, 9);
    QTest::newRow("rows only") << QSize(9, 641) << QSize(9, 161);
    QTest::newRow("the same size") << QSize(53, 41) << QSize(53, 41);
    QTest::newRow("to one pixel") << QSize(3, 4) << QSize(1, 1);
}

void TestAreaReducer::meanOfWhatLiesUnder()
{
    QFETCH(QSize, from);
    QFETCH(QSize, to);
    const QImage source = PhotoLike(from, 7);
    const QImage reduced = Reduced(source, to);
    QCOMPARE(reduced.size(), to);
    QCOMPARE(reduced.format(), QImage::Format_RGB32);
    // Fixed point against floating point: a level off at most, and seldom that.
    const Difference d = Compare(reduced, ExactMean(source, to));
    QVERIFY2(d.Largest <= 1, qPrintable(QString::number(d.Largest)));
    QVERIFY2(d.Mean < 0.1, qPrintable(QString::number(d.Mean)));
}

void TestAreaReducer::flatStaysFlat()
{
    // Each pixel's weights add up to exactly one: a colour of extreme channels comes out as it
    // went in, and the pixels stay opaque.
    QFETCH(QSize, from);
    QFETCH(QSize, to);
    for (const QRgb colour : {qRgb(255, 0, 255), qRgb(1, 254, 128), qRgb(255, 255, 255)}) {
        QImage source(from, QImage::Format_RGB32);
        source.fill(colour);
        const QImage reduced = Reduced(source, to);
        QCOMPARE(reduced.size(), to);
        for (int y = 0; y < to.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(reduced.constScanLine(y));
            for (int x = 0; x < to.width(); ++x) {
                if (line[x] != (colour | 0xFF000000u))
                    QFAIL(qPrintable(QStringLiteral("(%1, %2) is %3").arg(x).arg(y).arg(line[x], 8, 16)));
            }
        }
    }
}

void TestAreaReducer::wholePixelsExactly_data()
{
    QTest::addColumn<int>("ratio");
    QTest::newRow("2 x 2 pixels under each") << 2;
    QTest::newRow("4 x 4 pixels under each") << 4;
    QTest::newRow("8 x 8 pixels under each") << 8;
}

void TestAreaReducer::wholePixelsExactly()
{
    // Where whole pixels fall under each result pixel and their weights are whole steps of the
    // fixed point (a half, a quarter, an eighth), it is their mean rounded, to the level.
    QFETCH(int, ratio);
    const QSize to(37, 23);
    const QImage source = PhotoLike(to * ratio, 11);
    const QImage reduced = Reduced(source, to);
    const int n = ratio * ratio;
    for (int y = 0; y < to.height(); ++y) {
        for (int x = 0; x < to.width(); ++x) {
            int r = 0, g = 0, b = 0;
            for (int j = 0; j < ratio; ++j) {
                for (int i = 0; i < ratio; ++i) {
                    const QRgb p = source.pixel(x * ratio + i, y * ratio + j);
                    r += qRed(p);
                    g += qGreen(p);
                    b += qBlue(p);
                }
            }
            const QRgb expected = qRgb((r + n / 2) / n, (g + n / 2) / n, (b + n / 2) / n);
            if (reduced.pixel(x, y) != expected)
                QFAIL(qPrintable(QStringLiteral("(%1, %2) is %3, not %4")
                                     .arg(x).arg(y).arg(reduced.pixel(x, y), 8, 16).arg(expected, 8, 16)));
        }
    }
}

void TestAreaReducer::nearQtsSmoothScale()
{
    // The copies were brought down with Qt's smooth scaling before: the same averaging up to its
    // rounding (Qt's drops the fraction, half a level on average, where this rounds to the
    // nearest level).
    QFETCH(QSize, from);
    QFETCH(QSize, to);
    const QImage source = PhotoLike(from, 3);
    const QImage qt = source.scaled(to, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const Difference d = Compare(Reduced(source, to), qt);
    QVERIFY2(d.Mean <= 0.55, qPrintable(QString::number(d.Mean)));
    QVERIFY2(d.Largest <= 1, qPrintable(QString::number(d.Largest)));
}

void TestAreaReducer::plainAndVectorAgree()
{
    QFETCH(QSize, from);
    QFETCH(QSize, to);
    const QImage source = PhotoLike(from, 5);
    const QImage plain = Reduced(source, to, AreaReducer::Arithmetic::Plain);
    QCOMPARE(Reduced(source, to, AreaReducer::Arithmetic::Sse2), plain);
    QCOMPARE(Reduced(source, to, AreaReducer::Arithmetic::Fastest), plain);
    if (!AreaReducer::HasAvx2())
        qInfo("no AVX2 here: Fastest is SSE2 or plain");
}

void TestAreaReducer::cutShortGivesNothing()
{
    const QImage source = PhotoLike(QSize(300, 200), 1);
    AreaReducer reducer(source.size(), QSize(160, 107));
    for (int y = 0; y + 1 < source.height(); ++y)
        reducer.AddRow(source.constScanLine(y));
    QVERIFY(reducer.Take().isNull());
}

QTEST_GUILESS_MAIN(TestAreaReducer)
#include "tst_areareducer.moc"
