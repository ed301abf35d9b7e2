// Times the page's code page 932 encoder on long texts of one kind each (Hangul, kana, ASCII,
// emoji, Japanese with look-alikes) against the converter loop it replaced, which restarted
// the C library's converter at every character the code page could not hold. Both run in the
// same process on the same texts, taking turns; the figures are medians.
//   bench_encoding [--quick]   --quick leaves out the 1,000,000-character texts

#include "Fixture.h"
#include "core/TextEncoding.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {

// The encoder as it was: the whole text as UTF-8 through iconv; at every character the code
// page cannot hold, a reference and a restart of the conversion.
namespace Before {

void AppendReference(QByteArray& out, char32_t codePoint)
{
    out += "&#";
    out += QByteArray::number(static_cast<quint32>(codePoint));
    out += ';';
}

int DecodeUtf8(const unsigned char* p, size_t available, char32_t* codePoint)
{
    const unsigned char lead = p[0];
    int length = 1;
    char32_t value = lead;
    if (lead >= 0xF0) {
        length = 4;
        value = lead & 0x07u;
    } else if (lead >= 0xE0) {
        length = 3;
        value = lead & 0x0Fu;
    } else if (lead >= 0xC0) {
        length = 2;
        value = lead & 0x1Fu;
    }
    if (static_cast<size_t>(length) > available)
        length = static_cast<int>(available);
    for (int i = 1; i < length; ++i)
        value = (value << 6) | (p[i] & 0x3Fu);
    *codePoint = value;
    return length;
}

QByteArray ToCodePage932(const QString& text)
{
    static iconv_t cd = iconv_open("CP932", "UTF-8");
    const QByteArray input = text.toUtf8();
    QByteArray out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(input.constData());
    size_t inLeft = static_cast<size_t>(input.size());
    QByteArray buffer(static_cast<qsizetype>(inLeft + 16), Qt::Uninitialized);
    while (inLeft > 0) {
        char* outPtr = buffer.data();
        size_t outLeft = static_cast<size_t>(buffer.size());
        const size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer.constData(), buffer.size() - static_cast<qsizetype>(outLeft));
        if (rc != static_cast<size_t>(-1))
            break;
        if (errno == E2BIG)
            continue;
        char32_t codePoint = 0;
        const int length = DecodeUtf8(reinterpret_cast<const unsigned char*>(in), inLeft, &codePoint);
        AppendReference(out, codePoint);
        in += length;
        inLeft -= static_cast<size_t>(length);
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
}

}  // namespace Before

// A text of length UTF-16 units (the length a QString and the album's 16-bit counts give),
// the alphabet over and over; an emoji takes two units.
QString Cycle(qsizetype length, const std::vector<char32_t>& alphabet)
{
    QString text;
    text.reserve(length);
    for (size_t i = 0; text.size() < length; ++i) {
        const char32_t c = alphabet[i % alphabet.size()];
        if (c >= 0x10000 && text.size() + 2 <= length)
            text += QString::fromUcs4(&c, 1);
        else if (c < 0x10000)
            text += QChar(char16_t(c));
        else
            text += QLatin1Char('.');
    }
    return text;
}

std::vector<char32_t> Range(char32_t first, char32_t last)
{
    std::vector<char32_t> range;
    for (char32_t c = first; c <= last; ++c)
        range.push_back(c);
    return range;
}

double Milliseconds(const std::function<QByteArray()>& encode, qsizetype* bytes)
{
    QElapsedTimer timer;
    timer.start();
    const QByteArray out = encode();
    const double ms = Fixture::Ms(timer);
    *bytes = out.size();
    return ms;
}

struct Figures {
    double Before = 0;
    double After = 0;
    int BeforeRuns = 0;
    int AfterRuns = 0;
    qsizetype Bytes = 0;
};

// Both encoders take turns on the same text: every round runs the new one (once unmeasured,
// so that the old one's run does not leave it cold caches, then measured), and the old one
// until it has had its minimum number of runs and its time budget is spent.
Figures Measure(const QString& text)
{
    const int afterRuns = 101;
    const int beforeMinRuns = 3;
    const double beforeBudgetMs = 3000;
    std::vector<double> before;
    std::vector<double> after;
    double beforeSpent = 0;
    qsizetype bytes = 0;
    qsizetype beforeBytes = 0;
    for (int round = 0; round < afterRuns; ++round) {
        Milliseconds([&] { return TextEncoding::ToCodePage932(text); }, &bytes);
        after.push_back(Milliseconds([&] { return TextEncoding::ToCodePage932(text); }, &bytes));
        if (int(before.size()) < beforeMinRuns || beforeSpent < beforeBudgetMs) {
            before.push_back(Milliseconds([&] { return Before::ToCodePage932(text); }, &beforeBytes));
            beforeSpent += before.back();
        }
    }
    return {Fixture::Median(before), Fixture::Median(after), int(before.size()), int(after.size()), bytes};
}

}  // namespace

int main(int argc, char* argv[])
{
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;

    // The first call works out the table of the code page once.
    QElapsedTimer first;
    first.start();
    TextEncoding::ToCodePage932(QStringLiteral("あ"));
    std::printf("code page 932 table, worked out once: %.1f ms\n\n", Fixture::Ms(first));

    const std::vector<char32_t> hangul = Range(0xAC00, 0xD7A3);
    std::vector<char32_t> kana = Range(0x3041, 0x3093);
    for (char32_t c : Range(0x30A1, 0x30F3))
        kana.push_back(c);
    const std::vector<char32_t> ascii = Range(0x20, 0x7E);
    const std::vector<char32_t> emoji = Range(0x1F600, 0x1F64F);
    // Japanese prose with the characters that are written as references: ¥, the wave dash,
    // the minus sign.
    std::vector<char32_t> japanese;
    for (const char32_t c : QStringLiteral("価格は¥500〜¥800（税込−10%）です。").toUcs4())
        japanese.push_back(c);

    struct Kind {
        const char* Name;
        const std::vector<char32_t>* Alphabet;
    };
    const Kind kinds[] = {{"kana", &kana},   {"Hangul", &hangul},         {"ASCII", &ascii},
                          {"emoji", &emoji}, {"Japanese, yen, dash", &japanese}};
    std::vector<qsizetype> lengths = {32767, 128000};
    if (!quick)
        lengths.push_back(1000000);

    std::printf("%-22s %9s %9s %14s %13s %9s %8s %9s\n", "text", "length", "bytes out",
                "before ms", "after ms", "speed-up", "vs kana", "ns/unit");
    for (const qsizetype length : lengths) {
        double kanaMs = 0;
        for (const Kind& kind : kinds) {
            const QString text = Cycle(length, *kind.Alphabet);
            const Figures f = Measure(text);
            if (kind.Alphabet == &kana)
                kanaMs = f.After;
            std::printf("%-22s %9lld %9lld %9.3f (%2d) %8.3f (%d) %8.0fx %7.2fx %9.2f\n", kind.Name,
                        static_cast<long long>(length), static_cast<long long>(f.Bytes), f.Before,
                        f.BeforeRuns, f.After, f.AfterRuns, f.Before / f.After, f.After / kanaMs,
                        f.After * 1e6 / double(length));
        }
        std::printf("\n");
    }
    std::printf("length in UTF-16 units (an emoji is two); before/after: median milliseconds (runs);\n"
                "vs kana: after, against kana of the same length.\n");
    return 0;
}
