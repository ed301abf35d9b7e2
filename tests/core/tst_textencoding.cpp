// The page's encoder: every character either keeps the code page 932 bytes that read back as
// itself, or is written as "&#" + its code point + ";". Checked for every code point against
// the rule worked out here independently, one character at a time, with the C library's
// converter.

#include "core/TextEncoding.h"

#include "pagewriter_support.h"

#include <QRandomGenerator>
#include <QTest>

#include <iconv.h>

using PageWriterTestSupport::DecodeCodePage932;
using TextEncoding::FromCodePage932;
using TextEncoding::FromCodePage932Strict;
using TextEncoding::ToCodePage932;

namespace {

// The number is decimal: U+00A5 gives "&#165;". A lone surrogate is numbered by its own value, so
// 0xD83D gives "&#55357;".
QByteArray Reference(char32_t codePoint)
{
    return "&#" + QByteArray::number(quint32(codePoint)) + ';';
}

// A code point from 0x10000 up becomes two UTF-16 units, a high and a low surrogate; one below
// that is a single unit.
QString Character(char32_t codePoint)
{
    if (codePoint >= 0x10000)
        return QString::fromUcs4(&codePoint, 1);
    return QString(QChar(char16_t(codePoint)));  // a lone surrogate stays one unit
}

// The rule, one character at a time: the converter's bytes when they read back as the same
// character, a reference otherwise (nothing taken, nothing written, or another character).
class Oracle {
public:
    // iconv_open reports failure as -1 cast to its handle type, not as null. The constructor only
    // stores the result, and IsValid tells whether it can be used.
    Oracle() : m_cd(iconv_open("CP932", "UTF-8")) {}
    ~Oracle()
    {
        // The object owns the descriptor. The failure value is no descriptor and must not be
        // passed to iconv_close.
        if (m_cd != reinterpret_cast<iconv_t>(-1))
            iconv_close(m_cd);
    }
    bool IsValid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Converts one character to code page 932, decodes the result again and keeps the bytes only
    // if the same character comes back. It needs a valid converter, which initTestCase makes sure
    // of before the other tests run.
    QByteArray Expected(char32_t codePoint)
    {
        // A lone surrogate has no UTF-8 form. toUtf8 would put a replacement in its place, and the
        // converter would then judge a different character.
        if (codePoint >= 0xD800 && codePoint <= 0xDFFF)
            return Reference(codePoint);
        const QByteArray utf8 = Character(codePoint).toUtf8();
        // A call without buffers puts the descriptor back into its initial state, so a character
        // that failed before cannot affect this one.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        // Ample room: one character takes at most two bytes in this code page.
        char out[16];
        // iconv takes a pointer to non-const char for its input but does not write through it, so
        // the cast leaves utf8 as it was.
        char* in = const_cast<char*>(utf8.constData());
        size_t inLeft = size_t(utf8.size());
        char* outPtr = out;
        size_t outLeft = sizeof out;
        if (iconv(m_cd, &in, &inLeft, &outPtr, &outLeft) == size_t(-1) || inLeft != 0)
            return Reference(codePoint);
        // outLeft counts the bytes still free. Hiragana U+3042 leaves 14 of 16, so the first two
        // are the result. Giving the length also keeps a NUL, which is one zero byte and not an
        // empty result.
        const QByteArray bytes(out, qsizetype(sizeof out - outLeft));
        bool ok = false;
        // Empty bytes mean that the converter dropped the character, as it may do with tags. A
        // look-alike fails the comparison: a yen sign turned into byte 0x5C reads back as a
        // backslash. The order matters, because ok is set by the decoding and may be read only
        // after it.
        if (bytes.isEmpty() || DecodeCodePage932(bytes, &ok) != Character(codePoint) || !ok)
            return Reference(codePoint);
        return bytes;
    }

private:
    iconv_t m_cd;
};

// A text from pieces that stress the encoder's runs and its growing buffer: ASCII runs,
// kana, Hangul (eight bytes each), emoji pairs, lone surrogates, look-alikes and tags.
QString MixedText(quint32 seed, int pieces)
{
    static const char32_t samples[] = {
        U'a', U' ', U'\\', U'~', U'\r', U'\n', 0x3042, 0x30AB, 0x6F22, 0xFF71, 0xAC00, 0xD7A3,
        0x1F600, 0x1F468, 0x00A5, 0x203E, 0x301C, 0xFF5E, 0x2015, 0xE0041, 0xE007F, 0x10FFFF,
        0xD800, 0xDC00, 0xFFFF, 0x0000, 0x00E9, 0x2460,
    };
    // A fixed seed gives the same text in each run, so a failure can be repeated.
    QRandomGenerator random(seed);
    QString text;
    for (int i = 0; i < pieces; ++i) {
        const char32_t c = samples[random.bounded(int(std::size(samples)))];
        // The upper bound is excluded, so a sample is repeated 1 to 39 times. A run of 0xD800
        // followed by a run of 0xDC00 makes one real pair, U+10000, where they meet; whoever walks
        // the text has to join these two units.
        const int repeat = random.bounded(1, 40);
        for (int r = 0; r < repeat; ++r)
            text += Character(c);
    }
    return text;
}

}  // namespace

// Tests the encoder first on chosen characters, then on every code point and on long texts against
// the oracle, and the decoders on bytes. The one oracle is shared by all tests; it keeps no result
// between calls, so their order does not matter.
class TestTextEncoding : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void writesCharacter_data();
    void writesCharacter();
    void everyCharacterFollowsTheRule_data();
    void everyCharacterFollowsTheRule();
    void textIsItsCharactersInOrder_data();
    void textIsItsCharactersInOrder();
    void readsBackWhatItKeeps();
    void strictDecodingNamesTheLineOfBytesThatAreNoCharacter_data();
    void strictDecodingNamesTheLineOfBytesThatAreNoCharacter();
    void strictDecodingReadsEveryCharacterAsTheConverterDoes();

private:
    Oracle m_oracle;
};

// Qt Test runs this first and, if it fails, runs none of the other tests, so none of them reaches
// Expected with a converter that could not be opened.
void TestTextEncoding::initTestCase()
{
    QVERIFY2(m_oracle.IsValid(), "the C library has no CP932 converter");
}

void TestTextEncoding::writesCharacter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    // The converter's look-alikes: their bytes stand for another character.
    QTest::newRow("yen sign, not the backslash byte") << QStringLiteral("¥100.gif") << QByteArray("&#165;100.gif");
    QTest::newRow("overline, not the tilde byte") << QString(QChar(0x203E)) << QByteArray("&#8254;");
    QTest::newRow("cent sign") << QStringLiteral("¢") << QByteArray("&#162;");
    QTest::newRow("pound sign") << QStringLiteral("£") << QByteArray("&#163;");
    QTest::newRow("not sign") << QStringLiteral("¬") << QByteArray("&#172;");
    QTest::newRow("em dash") << QString(QChar(0x2014)) << QByteArray("&#8212;");
    QTest::newRow("double vertical line") << QString(QChar(0x2016)) << QByteArray("&#8214;");
    QTest::newRow("minus sign") << QString(QChar(0x2212)) << QByteArray("&#8722;");
    QTest::newRow("wave dash as input methods type it") << QString(QChar(0x301C)) << QByteArray("&#12316;");
    // What the converter would drop.
    QTest::newRow("tag letter A") << Character(0xE0041) << QByteArray("&#917569;");
    // Four code points in, four references out. The base flag alone would also look plausible, so
    // the row shows that no tag is lost without a trace.
    QTest::newRow("flag with tag characters")
        << Character(0x1F3F4) + Character(0xE0067) + Character(0xE0062) + Character(0xE007F)
        << QByteArray("&#127988;&#917607;&#917602;&#917631;");
    // Surrogates that are no pair: their own number.
    QTest::newRow("lone high surrogate at the end") << QStringLiteral("a") + QChar(0xD83D) << QByteArray("a&#55357;");
    QTest::newRow("lone low surrogate") << QString(QChar(0xDE00)) << QByteArray("&#56832;");
    QTest::newRow("high surrogate before a letter") << QString(QChar(0xD83D)) + QLatin1Char('x')
                                                     << QByteArray("&#55357;x");
    QTest::newRow("pair in the wrong order") << QString(QChar(0xDE00)) + QChar(0xD83D)
                                              << QByteArray("&#56832;&#55357;");
    // The first high surrogate is followed by another high one and stands alone. The second joins
    // the low one: 0x10000 + 0x3D * 0x400 + 0x200 = 128512.
    QTest::newRow("two high surrogates, then a pair")
        << QString(QChar(0xD83D)) + QChar(0xD83D) + QChar(0xDE00) << QByteArray("&#55357;&#128512;");
    // Outside the code page.
    QTest::newRow("emoji") << QStringLiteral("😀") << QByteArray("&#128512;");
    QTest::newRow("last code point") << Character(0x10FFFF) << QByteArray("&#1114111;");
    QTest::newRow("hangul") << QStringLiteral("한") << QByteArray("&#54620;");
    QTest::newRow("accented letter") << QStringLiteral("é") << QByteArray("&#233;");
    // What reads back keeps its bytes, as before.
    QTest::newRow("backslash and tilde stay bytes") << QStringLiteral("\\~") << QByteArray("\\~");
    QTest::newRow("fullwidth tilde") << QString(QChar(0xFF5E)) << QByteArray("\x81\x60");
    QTest::newRow("fullwidth yen") << QString(QChar(0xFFE5)) << QByteArray("\x81\x8F");
    // The second byte has the value of a backslash. It belongs to the pair and must not be taken
    // for a character of its own.
    QTest::newRow("horizontal bar") << QString(QChar(0x2015)) << QByteArray("\x81\x5C");
    QTest::newRow("hiragana") << QStringLiteral("あ") << QByteArray("\x82\xA0");
    QTest::newRow("halfwidth katakana") << QStringLiteral("ｱ") << QByteArray("\xB1");
    QTest::newRow("NEC circled digit") << QStringLiteral("①") << QByteArray("\x87\x40");
    // Code page 932 holds this kanji at two places. Either would read back as the same character,
    // so this row fixes which of them is written.
    QTest::newRow("IBM extension kanji") << QStringLiteral("髙") << QByteArray("\xFB\xFC");
    // Built with a length, since QByteArray("\0") would stop at the zero and be empty.
    QTest::newRow("NUL") << QString(QChar(0)) << QByteArray(1, '\0');
    QTest::newRow("empty") << QString() << QByteArray();
    QTest::newRow("price in a comment") << QStringLiteral("¥500 と ～")
                                         << QByteArray("&#165;500 \x82\xC6 \x81\x60");
}

void TestTextEncoding::writesCharacter()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(ToCodePage932(text), bytes);
}

void TestTextEncoding::everyCharacterFollowsTheRule_data()
{
    QTest::addColumn<uint>("first");
    QTest::addColumn<uint>("last");
    QTest::newRow("ASCII and Latin-1") << 0x0u << 0xFFu;
    QTest::newRow("rest of the Basic Multilingual Plane, surrogates included") << 0x100u << 0xFFFFu;
    QTest::newRow("supplementary planes, tags included") << 0x10000u << 0x10FFFFu;
}

// Encodes each code point by itself and compares it with the oracle. The three rows together cover
// all 1,114,112 values from 0 to 0x10FFFF without a gap.
void TestTextEncoding::everyCharacterFollowsTheRule()
{
    QFETCH(uint, first);
    QFETCH(uint, last);
    int kept = 0;
    int references = 0;
    for (char32_t c = first; c <= last; ++c) {
        const QByteArray expected = m_oracle.Expected(c);
        const QByteArray actual = ToCodePage932(Character(c));
        // Compared by hand so that the message can name the code point, which bytes alone would
        // not show. QFAIL leaves the function, so a row reports only its first mismatch.
        if (actual != expected) {
            QFAIL(qPrintable(QStringLiteral("U+%1: expected %2, got %3")
                                 .arg(quint32(c), 4, 16, QLatin1Char('0'))
                                 .arg(QString::fromLatin1(expected.toHex(' ')),
                                      QString::fromLatin1(actual.toHex(' ')))));
        }
        // An ampersand that is kept is the single byte "&" and does not start with "&#", so it
        // counts as kept.
        ++(expected.startsWith("&#") ? references : kept);
    }
    // The counts are information only; no check depends on them.
    qInfo("%d characters keep their bytes, %d are references", kept, references);
}

void TestTextEncoding::textIsItsCharactersInOrder_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("short mix") << MixedText(1, 40);
    // At about 20 repeats a piece, 20000 pieces make some 400,000 characters.
    QTest::newRow("long mix, the buffer grows several times") << MixedText(2, 20000);
    // U+AC00 is 44032, so each unit grows to the eight bytes of "&#44032;" and the text to 240,003
    // bytes. A buffer sized at one or two bytes a unit would be too small.
    QTest::newRow("Hangul only, eight bytes a character")
        << QString(30000, QChar(0xAC00)) + QStringLiteral("end");
    QTest::newRow("emoji only") << QStringLiteral("😀").repeated(20000);
    // The high surrogate is the last unit, so looking for its partner must not go past the end of
    // the text.
    QTest::newRow("ASCII then a pair cut at the very end")
        << QString(5000, QLatin1Char('a')) + QChar(0xD83D);
}

// Builds the expected bytes by joining the oracle's answer for each character, then encodes the
// whole text in one call. A difference therefore comes from how the encoder handles runs, pairs or
// its buffer, as single characters are tested elsewhere.
void TestTextEncoding::textIsItsCharactersInOrder()
{
    QFETCH(QString, text);
    QByteArray expected;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar unit = text[i];
        // The index is checked before the next unit is read. A high surrogate without a low one
        // after it goes to the other branch as a lone unit.
        if (unit.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            expected += m_oracle.Expected(QChar::surrogateToUcs4(unit, text[i + 1]));
            ++i;
        } else {
            expected += m_oracle.Expected(unit.unicode());
        }
    }
    const QByteArray actual = ToCodePage932(text);
    // Sizes come first: if bytes were lost or doubled, the report is two short numbers and not two
    // very long arrays.
    QCOMPARE(actual.size(), expected.size());
    QVERIFY(actual == expected);
}

void TestTextEncoding::readsBackWhatItKeeps()
{
    const QString text = QStringLiteral("ページ全体の設定／画像・コメント①ⅰ髙﨑ﾌｧｲﾙ ～＼￥ \\~ abc\r\n");
    const QByteArray bytes = ToCodePage932(text);
    // Makes sure that the sample has only characters that keep their bytes; a reference would come
    // back from the decoder as its own text.
    QVERIFY(!bytes.contains("&#"));
    QCOMPARE(FromCodePage932(bytes), text);
    // A byte that is no character reads as U+FFFD; references stay as they are.
    QCOMPARE(FromCodePage932(QByteArray("a\x80&#165;")), QStringLiteral("a\uFFFD&#165;"));
}

void TestTextEncoding::strictDecodingNamesTheLineOfBytesThatAreNoCharacter_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("decoded");
    QTest::addColumn<int>("badLine");  // line breaks before the first bytes that are no character

    QTest::newRow("nothing") << QByteArray() << true << 0;
    QTest::newRow("ASCII, kana and kanji over lines")
        << ToCodePage932(QStringLiteral("abc\r\nページ\r\n髙﨑 ﾌｧｲﾙ\r\n")) << true << 0;
    QTest::newRow("a byte that is no character on the third line") << QByteArray("a\r\nb\r\nx\x80y\r\n") << false << 2;
    QTest::newRow("a lead byte cut off at the end") << QByteArray("ok\r\n\x82") << false << 1;
    QTest::newRow("a lead byte before a byte that is no second byte") << QByteArray("\x82\x20\r\n") << false << 0;
    QTest::newRow("a line feed alone is no line break") << QByteArray("a\nb\rc\r\n\xA0") << false << 1;
    // A hundred lines precede the bad pair, so a line count that is lost between runs shows up.
    QTest::newRow("a bad pair after many ASCII runs")
        << QByteArray("0123456789abcdef\r\n").repeated(100) + "\x85\x40" << false << 100;
}

void TestTextEncoding::strictDecodingNamesTheLineOfBytesThatAreNoCharacter()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, decoded);
    QFETCH(int, badLine);

    QString text = QStringLiteral("untouched");
    // No line number can be -1, so the check after a success shows that line was left alone.
    qsizetype line = -1;
    QCOMPARE(FromCodePage932Strict(bytes, &text, &line), decoded);
    if (decoded) {
        QCOMPARE(text, FromCodePage932(bytes));
        QCOMPARE(line, qsizetype(-1));
    } else {
        QCOMPARE(line, qsizetype(badLine));
    }
}

void TestTextEncoding::strictDecodingReadsEveryCharacterAsTheConverterDoes()
{
    // Every byte from 0x80 and, where it is no character alone, every pair it leads: decoded
    // when the converter reads it as one character, as that character; refused otherwise.
    const auto asOne = [](const QByteArray& bytes, QString* converted) {
        *converted = FromCodePage932(bytes);
        // Two bytes that are read as two characters give size 2 and do not count as one; a byte
        // that cannot be read gives U+FFFD.
        return converted->size() == 1 && (*converted)[0] != QChar(0xFFFD);
    };
    int characters = 0;
    for (int lead = 0x80; lead < 0x100; ++lead) {
        const QByteArray single(1, char(lead));
        QList<QByteArray> probes{single};
        QString converted;
        // A byte that is a character alone, such as halfwidth katakana 0xB1, leads no pair. Any
        // other is tried with all 256 second bytes, also by itself, where it must be refused.
        if (!asOne(single, &converted)) {
            for (int trail = 0; trail < 0x100; ++trail)
                probes << single + char(trail);
        }
        for (const QByteArray& bytes : probes) {
            const bool one = asOne(bytes, &converted);
            QString text;
            qsizetype line = -1;
            QVERIFY2(FromCodePage932Strict(bytes, &text, &line) == one, bytes.toHex().constData());
            if (one) {
                QCOMPARE(text, converted);
                ++characters;
            } else {
                QCOMPARE(line, qsizetype(0));
            }
        }
    }
    // Without this the test would also pass if both decoders refused everything, since they would
    // still agree.
    QVERIFY(characters > 7000);  // kanji, kana, symbols
}

QTEST_GUILESS_MAIN(TestTextEncoding)
#include "tst_textencoding.moc"
