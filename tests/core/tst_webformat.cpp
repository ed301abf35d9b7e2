// The responsive page's value formatters: what each escapes, that its inverse gives the value
// back, and that the inverse refuses what the writer never writes (so that a page read back is
// one this program wrote).

#include "core/WebFormat.h"

#include <QTest>

// Checks pairs of functions that turn a value into page text and back, for URLs, attribute texts
// and style sheet strings, and one function without an inverse that reduces markup to plain text.
// For the pairs, a row gives the value and its exact written form; the test writes the value,
// compares, and reads it back. The inverses are also given forms that a browser would accept but
// the writer does not produce, and must refuse them. Each value thus has one written form.
class TestWebFormat : public QObject {
    Q_OBJECT

private slots:
    void referencesBecomeUrlsAndBack_data();
    void referencesBecomeUrlsAndBack();
    void urlsTheWriterNeverWritesAreRefused_data();
    void urlsTheWriterNeverWritesAreRefused();
    void textsInAttributesAndBack_data();
    void textsInAttributesAndBack();
    void plainTextIsWhatABrowserShows_data();
    void plainTextIsWhatABrowserShows();
    void fontNamesInTheStyleSheetAndBack_data();
    void fontNamesInTheStyleSheetAndBack();
};

void TestWebFormat::referencesBecomeUrlsAndBack_data()
{
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("url");
    QTest::newRow("plain name and folders") << "photos/a-b_c.d~e.jpg" << "photos/a-b_c.d~e.jpg";
    QTest::newRow("up a folder") << "../pics/a.gif" << "../pics/a.gif";
    // The percent sign must be escaped as well: left as it is, "b%c" would look like a broken
    // escape when read back.
    QTest::newRow("blank and the characters that end or change a URL")
        << "a b%c\"d#e&f?g.gif" << "a%20b%25c%22d%23e%26f%3Fg.gif";
    // Without the escape a browser would take "http:" for a scheme and not look for a file of that
    // name.
    QTest::newRow("colon, which would make a scheme of the first name") << "http:x.jpg" << "http%3Ax.jpg";
    QTest::newRow("Japanese as UTF-8 bytes") << "写真.jpg" << "%E5%86%99%E7%9C%9F.jpg";
    QTest::newRow("emoji, four bytes") << "😀.png" << "%F0%9F%98%80.png";
    QTest::newRow("markup and a line break") << "<b>\r\n.gif" << "%3Cb%3E%0D%0A.gif";
    QTest::newRow("empty") << "" << "";
}

// The inverse gets the writer's real output, so a value passes only if both directions agree with
// each other and with the table.
void TestWebFormat::referencesBecomeUrlsAndBack()
{
    QFETCH(QString, reference);
    QFETCH(QString, url);
    QCOMPARE(WebFormat::Url(reference), url);
    QString back;
    QVERIFY(WebFormat::ReferenceOfUrl(WebFormat::Url(reference), &back));
    QCOMPARE(back, reference);
}

void TestWebFormat::urlsTheWriterNeverWritesAreRefused_data()
{
    QTest::addColumn<QString>("url");
    QTest::newRow("a blank as it is") << "a b.jpg";
    // %61 is the letter a, which the writer leaves plain. To accept it would give "a.jpg" a second
    // written form.
    QTest::newRow("an escape of a character kept as it is") << "%61.jpg";
    QTest::newRow("lower-case digits") << "%e5%86%99.jpg";
    QTest::newRow("an escape cut short") << "a%2";
    // Both escapes are well formed, but 0xFF and 0xFE occur nowhere in UTF-8.
    QTest::newRow("bytes that are no UTF-8") << "%FF%FE.jpg";
    QTest::newRow("a colon as it is") << "mailto:a@b";
    QTest::newRow("a reference of the page") << "a&amp;b.jpg";
}

void TestWebFormat::urlsTheWriterNeverWritesAreRefused()
{
    QFETCH(QString, url);
    QString reference = QStringLiteral("unchanged");
    QVERIFY(!WebFormat::ReferenceOfUrl(url, &reference));
    // A refusal must leave the caller's string as it was, with no half-decoded text in it.
    QCOMPARE(reference, QStringLiteral("unchanged"));
}

void TestWebFormat::textsInAttributesAndBack_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("escaped");
    QTest::newRow("plain") << "海辺 2026" << "海辺 2026";
    QTest::newRow("the four that end or start markup")
        << "Tom & \"Jerry\" <b>" << "Tom &amp; &quot;Jerry&quot; &lt;b&gt;";
    // The ampersand is escaped even where it already starts a reference. Otherwise the typed
    // "&amp;" would come back as a single "&".
    QTest::newRow("a reference typed as text stays text") << "&amp;" << "&amp;amp;";
    QTest::newRow("address with a query") << "https://a.example/?x=1&y=2" << "https://a.example/?x=1&amp;y=2";
}

// After the round trip each row also tries forms that must be refused: bare markup characters, an
// ampersand that starts no reference, and references other than the four that the table shows.
void TestWebFormat::textsInAttributesAndBack()
{
    QFETCH(QString, text);
    QFETCH(QString, escaped);
    QCOMPARE(WebFormat::Escaped(text), escaped);
    QString back;
    QVERIFY(WebFormat::Unescaped(escaped, &back));
    QCOMPARE(back, text);
    // What Escaped never leaves in its result.
    for (const char* foreign : {"a\"b", "a<b", "a>b", "a&b", "a&#38;b", "a&nbsp;b"})
        QVERIFY2(!WebFormat::Unescaped(QString::fromUtf8(foreign), &back), foreign);
}

void TestWebFormat::plainTextIsWhatABrowserShows_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("plain");
    QTest::newRow("plain text") << "海辺にて" << "海辺にて";
    QTest::newRow("inline tags dropped") << "横長 <b>海</b>と<i>空</i>" << "横長 海と空";
    QTest::newRow("a line break is a blank") << "一行目<br>二行目" << "一行目 二行目";
    // The end of one paragraph and the start of the next leave a single blank between them, not
    // two.
    QTest::newRow("a paragraph and a break between words")
        << "<p>one</p><p>two</p>three<br/>four" << "one two three four";
    QTest::newRow("references decoded") << "a &amp; b &lt;c&gt; &#26085;&#x672C; &quot;q&quot;"
                                        << "a & b <c> 日本 \"q\"";
    // Zero and a surrogate are no characters that a reference can stand for, so the text stays as
    // typed.
    QTest::newRow("a reference a browser does not know stays") << "&unknown; &#0; &#xD800;"
                                                               << "&unknown; &#0; &#xD800;";
    QTest::newRow("blanks run together, none at the ends") << "  a \t\r\n b  " << "a b";
    // The comment goes as a whole, up to its "-->". The ">" of the tag inside does not end it, and
    // no blank takes its place.
    QTest::newRow("a comment of the markup") << "a<!-- hidden <b> -->b" << "ab";
    QTest::newRow("a less-than sign that starts no tag") << "1 < 2" << "1 < 2";
    // The blank before the tag is then at the end of the text and goes too.
    QTest::newRow("a tag that never ends hides the rest") << "a <b c" << "a";
    QTest::newRow("only markup") << "<br><b></b>" << "";
    QTest::newRow("emoji") << "&#128512; 😀" << "😀 😀";
}

void TestWebFormat::plainTextIsWhatABrowserShows()
{
    QFETCH(QString, html);
    QFETCH(QString, plain);
    QCOMPARE(WebFormat::PlainText(html), plain);
}

void TestWebFormat::fontNamesInTheStyleSheetAndBack_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("string");
    QTest::newRow("Japanese name") << "ＭＳ Ｐゴシック" << "\"ＭＳ Ｐゴシック\"";
    // Six digits are the most that a CSS escape can have, so the c after the backslash stays a
    // letter. Written shorter, "\5cc" would take that c as a third digit.
    QTest::newRow("quotation mark and backslash") << "a\"b\\c" << "\"a\\000022b\\00005cc\"";
    QTest::newRow("what could end the style sheet") << "</style>&" << "\"\\00003c/style\\00003e\\000026\"";
    QTest::newRow("control characters") << "a\nb\x01" << "\"a\\00000ab\\000001\"";
}

// The forms refused at the end lack their quotes, hold a bare quotation mark or "<", have an
// escape of fewer than six digits, or escape the letter A, which needs none.
void TestWebFormat::fontNamesInTheStyleSheetAndBack()
{
    QFETCH(QString, name);
    QFETCH(QString, string);
    QCOMPARE(WebFormat::CssString(name), string);
    QString back;
    QVERIFY(WebFormat::FromCssString(string, &back));
    QCOMPARE(back, name);
    for (const char* foreign : {"no quotes", "\"a\"b\"", "\"\\41\"", "\"\\000041\"", "\"a<b\"", "\"\\00002\""})
        QVERIFY2(!WebFormat::FromCssString(QString::fromUtf8(foreign), &back), foreign);
}

QTEST_GUILESS_MAIN(TestWebFormat)
#include "tst_webformat.moc"
