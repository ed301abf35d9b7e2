// The page's value formatters and its code page 932 encoding.

#include "core/PageFormat.h"
#include "core/PathHelpers.h"
#include "core/TextEncoding.h"

#include <QTest>

using namespace PageFormat;

class TestFormatters : public QObject {
    Q_OBJECT

private slots:
    void quoted();
    void textToHtml_data();
    void textToHtml();
    void textToHtmlHasNoLengthLimit();
    void colorToHtml_data();
    void colorToHtml();
    void alignValue_data();
    void alignValue();
    void escapeAttributeAddress_data();
    void escapeAttributeAddress();
    void webAddressesAreToldFromPaths_data();
    void webAddressesAreToldFromPaths();
    void escapeAttributePath_data();
    void escapeAttributePath();

    void codePage932_data();
    void codePage932();
    void codePage932RoundTripsJapanese();
};

void TestFormatters::quoted()
{
    QCOMPARE(Quoted(QStringLiteral("center")), QStringLiteral("\"center\""));
    QCOMPARE(Quoted(QString()), QStringLiteral("\"\""));
    QCOMPARE(Quoted(QStringLiteral("a\"b")), QStringLiteral("\"a\"b\""));
    QCOMPARE(Quoted(qint16(0)), QStringLiteral("\"0\""));
    QCOMPARE(Quoted(qint16(640)), QStringLiteral("\"640\""));
}

void TestFormatters::textToHtml_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "Hello" << "Hello";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("two lines") << "a\r\nb" << "a<br>b";
    QTest::newRow("final pair dropped") << "GoodBye\r\n" << "GoodBye";
    QTest::newRow("two pairs in the middle") << "a\r\n\r\nb" << "a<br><br>b";
    QTest::newRow("two pairs at the end: the first stays") << "a\r\n\r\n" << "a<br>";
    QTest::newRow("only a pair") << "\r\n" << "";
    QTest::newRow("leading pair") << "\r\na" << "<br>a";
    QTest::newRow("lone CR stays") << "a\rb" << "a\rb";
    QTest::newRow("lone LF stays") << "a\nb" << "a\nb";
    QTest::newRow("LF CR is no pair") << "a\n\rb" << "a\n\rb";
    QTest::newRow("CR CR LF: the last two pair") << "a\r\r\nb" << "a\r<br>b";
    QTest::newRow("markup kept") << "<b>x</b>\r\ny" << "<b>x</b><br>y";
    QTest::newRow("Japanese") << "夏の\r\n思い出" << "夏の<br>思い出";
}

void TestFormatters::textToHtml()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(TextToHtml(text), expected);
}

void TestFormatters::textToHtmlHasNoLengthLimit()
{
    const QString line = QStringLiteral("0123456789");
    QString text;
    QString expected;
    for (int i = 0; i < 5000; ++i) {
        text += line + QStringLiteral("\r\n");
        expected += line + (i < 4999 ? QStringLiteral("<br>") : QString());
    }
    QVERIFY(text.size() > 32767);
    QCOMPARE(TextToHtml(text), expected);
}

void TestFormatters::colorToHtml_data()
{
    QTest::addColumn<quint32>("color");
    QTest::addColumn<QString>("expected");
    QTest::newRow("white") << quint32(0x00FFFFFF) << "\"#ffffff\"";
    QTest::newRow("black") << quint32(0) << "\"#000000\"";
    QTest::newRow("pure red, low byte") << quint32(255) << "\"#ff0000\"";
    QTest::newRow("green 0x80, blue 0xFF") << quint32(0x00FF8000) << "\"#0080ff\"";
    QTest::newRow("digits below 16 get a zero") << quint32(0x000A0B0C) << "\"#0c0b0a\"";
    QTest::newRow("top byte plays no part") << quint32(0xFF123456) << "\"#563412\"";
}

void TestFormatters::colorToHtml()
{
    QFETCH(quint32, color);
    QFETCH(QString, expected);
    QCOMPARE(ColorToHtml(color), expected);
}

void TestFormatters::alignValue_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("expected");
    QTest::newRow("horizontal 0") << 0 << 0 << "\"center\"";
    QTest::newRow("horizontal 1") << 0 << 1 << "\"left\"";
    QTest::newRow("horizontal 2") << 0 << 2 << "\"right\"";
    QTest::newRow("horizontal other code") << 0 << 7 << "\"center\"";
    QTest::newRow("any other kind is horizontal") << 5 << 2 << "\"right\"";
    QTest::newRow("vertical 0") << 1 << 0 << "\"middle\"";
    QTest::newRow("vertical 1") << 1 << 1 << "\"top\"";
    QTest::newRow("vertical 2") << 1 << 2 << "\"bottom\"";
    QTest::newRow("vertical other code") << 1 << -1 << "\"middle\"";
}

void TestFormatters::alignValue()
{
    QFETCH(int, kind);
    QFETCH(int, code);
    QFETCH(QString, expected);
    QCOMPARE(AlignValue(qint16(kind), qint16(code)), expected);
}

void TestFormatters::escapeAttributePath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::newRow("nothing to escape") << "../pics/a b.gif" << "../pics/a b.gif";
    QTest::newRow("the five characters") << "a%b\"c#d&e?f.gif" << "a%25b%22c%23d%26e%3Ff.gif";
    QTest::newRow("an escape is not escaped twice") << "%20.gif" << "%2520.gif";
    QTest::newRow("Japanese stays") << "写真#1.jpg" << "写真%231.jpg";
    QTest::newRow("empty") << "" << "";
}

void TestFormatters::escapeAttributePath()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(EscapeAttributePath(path), expected);
}

void TestFormatters::escapeAttributeAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("expected");
    QTest::newRow("query, fragment, ampersand and escapes stay as typed")
        << "https://example.org/a%20b?q=1&r=2#top" << "https://example.org/a%20b?q=1&r=2#top";
    QTest::newRow("a quotation mark would end the attribute") << "http://x/\"a\"" << "http://x/%22a%22";
    QTest::newRow("mail address") << "mailto:a@example.org?subject=夏" << "mailto:a@example.org?subject=夏";
}

void TestFormatters::escapeAttributeAddress()
{
    QFETCH(QString, address);
    QFETCH(QString, expected);
    QCOMPARE(EscapeAttributeAddress(address), expected);
}

void TestFormatters::webAddressesAreToldFromPaths_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("address");
    QTest::newRow("https") << "https://example.org/" << true;
    QTest::newRow("http in capitals") << "HTTP://EXAMPLE.ORG" << true;
    QTest::newRow("mailto") << "mailto:someone@example.org" << true;
    QTest::newRow("absolute path") << "/site/index.htm" << false;
    QTest::newRow("folder named https:") << "/site/https:/example.org" << false;
    QTest::newRow("relative path beginning with http") << "http/index.htm" << false;
    QTest::newRow("one slash after the scheme") << "https:/example.org" << false;
    QTest::newRow("other scheme") << "ftp://example.org/" << false;
    QTest::newRow("Windows path") << "C:\\site\\index.htm" << false;
    QTest::newRow("empty") << "" << false;
}

void TestFormatters::webAddressesAreToldFromPaths()
{
    QFETCH(QString, text);
    QFETCH(bool, address);
    QCOMPARE(Paths::IsWebAddress(text), address);
}

void TestFormatters::codePage932_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("ASCII unchanged, backslash and tilde too") << "a\\~\r\n" << QByteArray("a\\~\r\n");
    QTest::newRow("hiragana") << "あ" << QByteArray("\x82\xA0");
    QTest::newRow("kanji") << "前" << QByteArray("\x91\x4F");
    QTest::newRow("half-width katakana") << "ﾌｧｲﾙ" << QByteArray("\xCC\xA7\xB2\xD9");
    QTest::newRow("full-width ampersand") << "＆" << QByteArray("\x81\x95");
    QTest::newRow("emoji becomes a numeric reference") << "a😀b" << QByteArray("a&#128512;b");
    QTest::newRow("accented letter outside the code page") << "é" << QByteArray("&#233;");
    QTest::newRow("two unknown characters in a row") << "éü" << QByteArray("&#233;&#252;");
    QTest::newRow("control characters of the ASCII range stay") << QString(QChar(0x1A)) + QChar(0x7F)
                                                                 << QByteArray("\x1A\x7F");
    QTest::newRow("empty") << "" << QByteArray();
}

void TestFormatters::codePage932()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, expected);
    QCOMPARE(TextEncoding::ToCodePage932(text), expected);
}

void TestFormatters::codePage932RoundTripsJapanese()
{
    const QString text = QStringLiteral("ページ全体の設定／画像・コメント①ⅰ髙﨑");
    const QByteArray bytes = TextEncoding::ToCodePage932(text);
    QVERIFY(!bytes.contains("&#"));
    QCOMPARE(TextEncoding::FromCodePage932(bytes), text);
    // Long texts convert whole.
    const QString longText = text.repeated(5000);
    QCOMPARE(TextEncoding::FromCodePage932(TextEncoding::ToCodePage932(longText)), longText);
}

QTEST_GUILESS_MAIN(TestFormatters)
#include "tst_formatters.moc"
