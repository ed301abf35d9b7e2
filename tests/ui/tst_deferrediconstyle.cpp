// The application's style defers the icons of overflow buttons until they are drawn: they draw
// exactly as the style's own, every other icon is the style's, and a menu bar made under it has
// its overflow icon.

#include "ui/DeferredIconStyle.h"

#include <QImage>
#include <QMenuBar>
#include <QPixmap>
#include <QStyleFactory>
#include <QTest>
#include <QToolButton>

// Compares the icons that DeferredIconStyle hands out with those of the style it wraps, pixel by
// pixel, for two deferred kinds and two that are passed on. The menu bar test depends on main
// having made this style the application's own.
class TestDeferredIconStyle : public QObject {
    Q_OBJECT

private slots:
    void iconsDrawAsTheStylesOwn_data();
    void iconsDrawAsTheStylesOwn();
    void menuBarOverflowButtonHasItsIcon();
};

void TestDeferredIconStyle::iconsDrawAsTheStylesOwn_data()
{
    QTest::addColumn<int>("icon");
    QTest::newRow("horizontal overflow") << int(QStyle::SP_ToolBarHorizontalExtensionButton);
    QTest::newRow("vertical overflow") << int(QStyle::SP_ToolBarVerticalExtensionButton);
    QTest::newRow("not deferred: message box warning") << int(QStyle::SP_MessageBoxWarning);
    QTest::newRow("not deferred: arrow") << int(QStyle::SP_ArrowUp);
}

void TestDeferredIconStyle::iconsDrawAsTheStylesOwn()
{
    QFETCH(int, icon);
    const auto which = QStyle::StandardPixmap(icon);
    DeferredIconStyle style;
    const QIcon deferred = style.standardIcon(which);
    const QIcon own = style.baseStyle()->standardIcon(which);
    QVERIFY(!own.isNull());
    QVERIFY(!deferred.isNull());
    // Two sizes show that the deferred icon draws for the size asked for and does not keep the
    // first result.
    for (const int side : {16, 32}) {
        const QImage expected = own.pixmap(side).toImage();
        QVERIFY(!expected.isNull());
        QCOMPARE(deferred.pixmap(side).toImage(), expected);
        QCOMPARE(deferred.actualSize(QSize(side, side)), own.actualSize(QSize(side, side)));
    }
    // A copy draws the same.
    const QIcon copy = deferred;
    QCOMPARE(copy.pixmap(16).toImage(), own.pixmap(16).toImage());
}

void TestDeferredIconStyle::menuBarOverflowButtonHasItsIcon()
{
    QMenuBar bar;
    // The button is an internal child of QMenuBar, reached by the object name that Qt gives it;
    // the bar need not be shown.
    auto* extension = bar.findChild<QToolButton*>(QStringLiteral("qt_menubar_ext_button"));
    QVERIFY(extension);
    QVERIFY(!extension->icon().isNull());
    QCOMPARE(extension->icon().pixmap(16).toImage(),
             qobject_cast<QProxyStyle*>(qApp->style())->baseStyle()
                 ->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton).pixmap(16).toImage());
}

int main(int argc, char* argv[])
{
    // Set before the application exists, so that it starts with this style, which it then owns.
    // QTEST_MAIN would construct the application itself, hence the main written out here.
    QApplication::setStyle(new DeferredIconStyle);
    QApplication app(argc, argv);
    TestDeferredIconStyle test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_deferrediconstyle.moc"
