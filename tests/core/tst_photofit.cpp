// The size a photo is shown at inside the page's image box.

#include "core/PhotoViews.h"

#include <QTest>

// Checks PageWriter::FitInside, which scales a photo's size to a box, as a table of cases: the
// data method fills three columns of QSize and Qt Test runs the check once for each row. A row
// holds the photo, the box and the size expected back.
class TestPhotoFit : public QObject {
    Q_OBJECT

private slots:
    void fitInside_data();
    void fitInside();
};

void TestPhotoFit::fitInside_data()
{
    QTest::addColumn<QSize>("photo");
    QTest::addColumn<QSize>("box");
    QTest::addColumn<QSize>("shown");

    QTest::newRow("landscape of the box's shape fills it") << QSize(6000, 4000) << QSize(150, 100) << QSize(150, 100);
    // 133 * 4000 / 6000 is 88.67, so the width rounds up to 89.
    QTest::newRow("portrait in a landscape box: the height meets the box") << QSize(4000, 6000) << QSize(200, 133) << QSize(89, 133);
    QTest::newRow("wide panorama: the width meets the box") << QSize(8000, 1000) << QSize(150, 100) << QSize(150, 19);
    QTest::newRow("small photo is enlarged to the box") << QSize(30, 20) << QSize(300, 300) << QSize(300, 200);
    QTest::newRow("rounded to the nearest pixel") << QSize(3, 2) << QSize(100, 100) << QSize(100, 67);
    // 150 / 100000 rounds to 0, and the height is held at 1 so the photo does not vanish.
    QTest::newRow("a sliver is still one pixel") << QSize(100000, 1) << QSize(150, 100) << QSize(150, 1);
    QTest::newRow("square photo in a square box") << QSize(512, 512) << QSize(64, 64) << QSize(64, 64);
    QTest::newRow("unknown shape fills the box") << QSize() << QSize(150, 100) << QSize(150, 100);
    QTest::newRow("empty photo fills the box") << QSize(0, 480) << QSize(150, 100) << QSize(150, 100);
    // 60000 * 40000 is 2,400,000,000, more than a signed 32-bit int holds. The height is 32767 * 2
    // / 3 = 21844.67, rounded to 21845.
    QTest::newRow("huge photo and box do not overflow") << QSize(60000, 40000) << QSize(32767, 32767) << QSize(32767, 21845);
}

void TestPhotoFit::fitInside()
{
    QFETCH(QSize, photo);
    QFETCH(QSize, box);
    QFETCH(QSize, shown);
    QCOMPARE(PageWriter::FitInside(photo, box), shown);
}

QTEST_GUILESS_MAIN(TestPhotoFit)
#include "tst_photofit.moc"
