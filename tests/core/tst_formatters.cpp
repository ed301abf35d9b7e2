// The page's value formatters and its code page 932 encoding.

#include "core/PageFormat.h"
#include "core/PathHelpers.h"
#include "core/TextEncoding.h"

#include <QTest>

using namespace PageFormat;

// Pins down the exact text that the page's formatting functions give and the exact bytes of the
// code page 932 encoding, by comparing each result with a literal. Qt Test calls a slot ending in
// _data first, to fill a table, and then runs the slot of the same name once for each row, which
// it fetches by column name. The slots share no state, so one can be run or changed without the
// others. Column names and types must agree between the two slots of a pair, as they are matched
// only at run time.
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
    // A quotation mark inside the text is not escaped: a"b comes out as "a"b". A caller whose text
    // may hold one has to escape it before quoting.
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
    // Only a pair at the very end is dropped, and only one: of the two pairs after a in the row
    // below, the first becomes <br> and the second goes.
    QTest::newRow("final pair dropped") << "GoodBye\r\n" << "GoodBye";
    QTest::newRow("two pairs in the middle") << "a\r\n\r\nb" << "a<br><br>b";
    QTest::newRow("two pairs at the end: the first stays") << "a\r\n\r\n" << "a<br>";
    QTest::newRow("only a pair") << "\r\n" << "";
    QTest::newRow("leading pair") << "\r\na" << "<br>a";
    QTest::newRow("lone CR stays") << "a\rb" << "a\rb";
    QTest::newRow("lone LF stays") << "a\nb" << "a\nb";
    QTest::newRow("LF CR is no pair") << "a\n\rb" << "a\n\rb";
    // After a CR that starts no pair, the next character must be looked at afresh; skipping it
    // would miss the pair made by the second CR and the LF.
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
    // Guards the test's own premise. 5000 lines of 12 characters make 60000, past the largest
    // signed 16-bit number, so a length held in 16 bits would show; a shorter loop would prove
    // nothing.
    QVERIFY(text.size() > 32767);
    QCOMPARE(TextToHtml(text), expected);
}

void TestFormatters::colorToHtml_data()
{
    QTest::addColumn<int>("red");
    QTest::addColumn<int>("green");
    QTest::addColumn<int>("blue");
    QTest::addColumn<QString>("expected");
    QTest::newRow("white") << 0xFF << 0xFF << 0xFF << "\"#ffffff\"";
    QTest::newRow("black") << 0 << 0 << 0 << "\"#000000\"";
    QTest::newRow("pure red, first") << 0xFF << 0 << 0 << "\"#ff0000\"";
    QTest::newRow("green 0x80, blue 0xFF") << 0 << 0x80 << 0xFF << "\"#0080ff\"";
    QTest::newRow("digits below 16 get a zero") << 0x0C << 0x0B << 0x0A << "\"#0c0b0a\"";
    // Three different values, so that channels in the wrong order show: reversed, these would read
    // #123456.
    QTest::newRow("each channel in its place") << 0x56 << 0x34 << 0x12 << "\"#563412\"";
}

void TestFormatters::colorToHtml()
{
    QFETCH(int, red);
    QFETCH(int, green);
    QFETCH(int, blue);
    QFETCH(QString, expected);
    // Braces refuse a narrowing from int to a byte, hence the explicit conversions of the table's
    // int columns.
    const Rgb color{quint8(red), quint8(green), quint8(blue)};
    QCOMPARE(ColorToHtml(color), expected);
    // The swatches show the same text, without its quotation marks.
    QCOMPARE(color.Html(), expected.mid(1).chopped(1));
}

void TestFormatters::alignValue_data()
{
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("centre") << false << int(HorizontalAlign::Centre) << "\"center\"";
    QTest::newRow("left") << false << int(HorizontalAlign::Left) << "\"left\"";
    QTest::newRow("right") << false << int(HorizontalAlign::Right) << "\"right\"";
    QTest::newRow("middle") << true << int(VerticalAlign::Middle) << "\"middle\"";
    QTest::newRow("top") << true << int(VerticalAlign::Top) << "\"top\"";
    QTest::newRow("bottom") << true << int(VerticalAlign::Bottom) << "\"bottom\"";
}

void TestFormatters::alignValue()
{
    QFETCH(bool, vertical);
    QFETCH(int, value);
    QFETCH(QString, expected);
    // Both enums travel as int in one column, so the flag has to match the enum that the row's
    // value came from; the cast itself would accept either.
    QCOMPARE(vertical ? AlignValue(VerticalAlign(value)) : AlignValue(HorizontalAlign(value)), expected);
}

void TestFormatters::escapeAttributePath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::newRow("nothing to escape") << "../pics/a b.gif" << "../pics/a b.gif";
    QTest::newRow("the five characters") << "a%b\"c#d&e?f.gif" << "a%25b%22c%23d%26e%3Ff.gif";
    // The percent sign is escaped too, so a file really named %20.gif is still found: a browser
    // decodes %2520 to %20, not to a space.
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
    // An address counts as encoded already. Treated as a path, its %20 would become %2520, and its
    // ? and # would no longer part query and fragment.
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
    // Two slashes are required after http: or https:, while mailto: needs none.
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
    // The second byte, 0x4F, is also the ASCII letter O, so encoded bytes cannot be searched as
    // though every byte below 0x80 were a character of its own.
    QTest::newRow("kanji") << "前" << QByteArray("\x91\x4F");
    QTest::newRow("half-width katakana") << "ﾌｧｲﾙ" << QByteArray("\xCC\xA7\xB2\xD9");
    QTest::newRow("full-width ampersand") << "＆" << QByteArray("\x81\x95");
    // The emoji is two UTF-16 units in a QString but must give one reference, to the whole code
    // point: U+1F600 is 128512.
    QTest::newRow("emoji becomes a numeric reference") << "a😀b" << QByteArray("a&#128512;b");
    QTest::newRow("accented letter outside the code page") << "é" << QByteArray("&#233;");
    QTest::newRow("two unknown characters in a row") << "éü" << QByteArray("&#233;&#252;");
    // 0x1A is the ASCII substitute character, which some converters put in place of what they
    // cannot encode; here it is real input and must not be taken for a failure.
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
    // The last four characters come from the vendor extensions of code page 932, beyond plain JIS
    // X 0208, so a stricter Shift JIS table would fail here.
    const QString text = QStringLiteral("ページ全体の設定／画像・コメント①ⅰ髙﨑");
    const QByteArray bytes = TextEncoding::ToCodePage932(text);
    // A numeric reference would come back as its literal characters, so the round trip holds only
    // for text that the code page has in full.
    QVERIFY(!bytes.contains("&#"));
    QCOMPARE(TextEncoding::FromCodePage932(bytes), text);
    // Long texts convert whole.
    const QString longText = text.repeated(5000);
    QCOMPARE(TextEncoding::FromCodePage932(TextEncoding::ToCodePage932(longText)), longText);
}

QTEST_GUILESS_MAIN(TestFormatters)
#include "tst_formatters.moc"
