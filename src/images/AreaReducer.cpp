#include "images/AreaReducer.h"

#include <algorithm>

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
#include <emmintrin.h>
#define QUILLORY_AREA_SSE2 1
#else
#define QUILLORY_AREA_SSE2 0
#endif
// AVX2 in functions of their own, chosen when the processor has it: GCC and Clang build them
// without the whole program being built for AVX2.
#if QUILLORY_AREA_SSE2 && (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define QUILLORY_AREA_AVX2 1
#define QUILLORY_TARGET_AVX2 __attribute__((target("avx2")))
#else
#define QUILLORY_AREA_AVX2 0
#endif

namespace {

constexpr int RowWeightBits = 8;      // a result row's weights add up to 256
constexpr int ColumnWeightBits = 14;  // a result column's add up to 16384
// The rows' sums (at most 255 × 256) are halved to fit a signed 16-bit lane for the columns'
// multiplication: the result is then in units of 2^-(8 - 1 + 14).
constexpr int ResultShift = RowWeightBits - 1 + ColumnWeightBits;

// The part of what lies between start and end (in the result's units, start <= end) that falls
// into [0, span), as a weight of one in 2^bits; the parts of one span add up to exactly 2^bits,
// since each is the difference of the same rounded positions.
int WeightOf(qint64 start, qint64 end, qint64 span, int bits)
{
    const auto position = [&](qint64 at) { return (std::clamp<qint64>(at, 0, span) << bits) / span; };
    return int(position(end) - position(start));
}

// Each of the row's lanes (bytes) times weight, stored into sums (first) or added to them, from
// lane j on; the lanes done are returned.
int RowsPlain(const uchar* row, std::uint16_t* sums, int lanes, int weight, bool first, int j)
{
    if (first) {
        for (; j < lanes; ++j)
            sums[j] = std::uint16_t(row[j] * weight);
    } else {
        for (; j < lanes; ++j)
            sums[j] = std::uint16_t(sums[j] + row[j] * weight);
    }
    return j;
}

// One result row from the rows' sums: each channel of a result pixel is the sum of its columns'
// (halved) sums times their weights, rounded.
void ColumnsPlain(const std::uint16_t* in, const int* first, const std::uint32_t* weights, int width, int pairs,
                  uchar* out)
{
    for (int x = 0; x < width; ++x, weights += pairs) {
        const std::uint16_t* pixel = in + size_t(first[x]) * 4;
        for (int c = 0; c < 4; ++c) {
            std::int32_t total = 1 << (ResultShift - 1);
            for (int k = 0; k < pairs; ++k) {
                const std::uint32_t pair = weights[k];
                total += std::int32_t(pixel[8 * k + c] >> 1) * std::int32_t(pair & 0xFFFF);
                total += std::int32_t(pixel[8 * k + 4 + c] >> 1) * std::int32_t(pair >> 16);
            }
            out[4 * x + c] = uchar(std::clamp(total >> ResultShift, 0, 255));
        }
    }
}

#if QUILLORY_AREA_SSE2
int RowsSse2(const uchar* row, std::uint16_t* sums, int lanes, int weight, bool first)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i w = _mm_set1_epi16(short(weight));
    int j = 0;
    for (; j + 16 <= lanes; j += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + j));
        auto* at = reinterpret_cast<__m128i*>(sums + j);
        __m128i low = _mm_mullo_epi16(_mm_unpacklo_epi8(bytes, zero), w);
        __m128i high = _mm_mullo_epi16(_mm_unpackhi_epi8(bytes, zero), w);
        if (!first) {
            low = _mm_add_epi16(_mm_loadu_si128(at), low);
            high = _mm_add_epi16(_mm_loadu_si128(at + 1), high);
        }
        _mm_storeu_si128(at, low);
        _mm_storeu_si128(at + 1, high);
    }
    return j;
}

// One pair of a result pixel: the two pixels' lanes, halved, interleaved as b0 b1 g0 g1 r0 r1
// x0 x1 against the pair's two weights, so that each 32-bit lane is one channel of both.
inline __m128i PairSse2(const std::uint16_t* pixels, std::uint32_t weights)
{
    const __m128i two = _mm_srli_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels)), 1);
    const __m128i mixed = _mm_unpacklo_epi16(two, _mm_srli_si128(two, 8));
    return _mm_madd_epi16(mixed, _mm_set1_epi32(int(weights)));
}

inline std::uint32_t PixelSse2(__m128i total)
{
    total = _mm_srai_epi32(total, ResultShift);
    const __m128i words = _mm_packs_epi32(total, total);
    return std::uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
}

template <int Pairs>
void ColumnsSse2(const std::uint16_t* in, const int* first, const std::uint32_t* weights, int from, int width,
                 int pairs, std::uint32_t* out)
{
    const int count = Pairs > 0 ? Pairs : pairs;
    const __m128i round = _mm_set1_epi32(1 << (ResultShift - 1));
    weights += size_t(from) * size_t(count);
    for (int x = from; x < width; ++x, weights += count) {
        const std::uint16_t* pixel = in + size_t(first[x]) * 4;
        __m128i total = round;
        for (int k = 0; k < count; ++k)
            total = _mm_add_epi32(total, PairSse2(pixel + 8 * k, weights[k]));
        out[x] = PixelSse2(total);
    }
}

void ColumnsSse2(const std::uint16_t* in, const int* first, const std::uint32_t* weights, int from, int width,
                 int pairs, std::uint32_t* out)
{
    switch (pairs) {
    case 1: ColumnsSse2<1>(in, first, weights, from, width, pairs, out); break;
    case 2: ColumnsSse2<2>(in, first, weights, from, width, pairs, out); break;
    case 3: ColumnsSse2<3>(in, first, weights, from, width, pairs, out); break;
    case 4: ColumnsSse2<4>(in, first, weights, from, width, pairs, out); break;
    case 5: ColumnsSse2<5>(in, first, weights, from, width, pairs, out); break;
    default: ColumnsSse2<0>(in, first, weights, from, width, pairs, out); break;
    }
}
#endif

#if QUILLORY_AREA_AVX2
QUILLORY_TARGET_AVX2 int RowsAvx2(const uchar* row, std::uint16_t* sums, int lanes, int weight, bool first)
{
    const __m256i w = _mm256_set1_epi16(short(weight));
    int j = 0;
    for (; j + 32 <= lanes; j += 32) {
        auto* at = reinterpret_cast<__m256i*>(sums + j);
        __m256i low = _mm256_mullo_epi16(
            _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + j))), w);
        __m256i high = _mm256_mullo_epi16(
            _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + j + 16))), w);
        if (!first) {
            low = _mm256_add_epi16(_mm256_loadu_si256(at), low);
            high = _mm256_add_epi16(_mm256_loadu_si256(at + 1), high);
        }
        _mm256_storeu_si256(at, low);
        _mm256_storeu_si256(at + 1, high);
    }
    return j;
}

// Two result pixels at once, one in each 128-bit half, with the arithmetic of PairSse2.
template <int Pairs>
QUILLORY_TARGET_AVX2 int ColumnsAvx2(const std::uint16_t* in, const int* first, const std::uint32_t* weights,
                                     int width, std::uint32_t* out)
{
    const __m256i round = _mm256_set1_epi32(1 << (ResultShift - 1));
    int x = 0;
    for (; x + 2 <= width; x += 2, weights += 2 * Pairs) {
        const std::uint16_t* a = in + size_t(first[x]) * 4;
        const std::uint16_t* b = in + size_t(first[x + 1]) * 4;
        __m256i total = round;
        for (int k = 0; k < Pairs; ++k) {
            const __m256i two = _mm256_srli_epi16(
                _mm256_inserti128_si256(
                    _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 8 * k))),
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 8 * k)), 1),
                1);
            const __m256i mixed = _mm256_unpacklo_epi16(two, _mm256_srli_si256(two, 8));
            const __m256i w = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_set1_epi32(int(weights[k]))),
                                                      _mm_set1_epi32(int(weights[Pairs + k])), 1);
            total = _mm256_add_epi32(total, _mm256_madd_epi16(mixed, w));
        }
        total = _mm256_srai_epi32(total, ResultShift);
        const __m256i words = _mm256_packs_epi32(total, total);
        const __m256i bytes = _mm256_packus_epi16(words, words);
        out[x] = std::uint32_t(_mm_cvtsi128_si32(_mm256_castsi256_si128(bytes)));
        out[x + 1] = std::uint32_t(_mm_cvtsi128_si32(_mm256_extracti128_si256(bytes, 1)));
    }
    return x;
}
#endif

}  // namespace

bool AreaReducer::HasAvx2()
{
#if QUILLORY_AREA_AVX2
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
#else
    return false;
#endif
}

bool AreaReducer::Serves(QSize from, QSize to)
{
    return !to.isEmpty() && to.width() <= from.width() && to.height() <= from.height() &&
           qint64(from.width()) <= qint64(to.width()) * MaxRatio && qint64(from.height()) <= qint64(to.height()) * MaxRatio;
}

AreaReducer::AreaReducer(QSize from, QSize to, Arithmetic arithmetic) : m_from(from), m_to(to)
{
    if (QUILLORY_AREA_SSE2 && arithmetic != Arithmetic::Plain)
        m_path = arithmetic == Arithmetic::Fastest && HasAvx2() ? Path::Avx2 : Path::Sse2;
    if (!Serves(from, to))
        return;
    const int fw = from.width();
    const int tw = to.width();
    // Source column i covers [i·tw, (i+1)·tw) and result column x covers [x·fw, (x+1)·fw).
    m_first.resize(size_t(tw));
    auto columns = std::vector<std::vector<int>>(size_t(tw));
    for (int x = 0; x < tw; ++x) {
        const qint64 start = qint64(x) * fw;
        const int first = int(start / tw);
        const int last = int((start + fw - 1) / tw);
        m_first[size_t(x)] = first;
        for (int i = first; i <= last; ++i)
            columns[size_t(x)].push_back(WeightOf(qint64(i) * tw - start, qint64(i + 1) * tw - start, fw, ColumnWeightBits));
        m_pairs = std::max(m_pairs, int(columns[size_t(x)].size() + 1) / 2);
    }
    m_weights.assign(size_t(tw) * size_t(m_pairs), 0);
    for (int x = 0; x < tw; ++x) {
        const std::vector<int>& w = columns[size_t(x)];
        for (size_t k = 0; k < w.size(); ++k) {
            std::uint32_t& pair = m_weights[size_t(x) * size_t(m_pairs) + k / 2];
            pair |= std::uint32_t(w[k]) << (k % 2 ? 16 : 0);
        }
    }
    // Room past the row's end for the pairs that read one column beyond the last (of weight 0).
    for (std::vector<std::uint16_t>& sums : m_sums)
        sums.assign((size_t(fw) + 2 * size_t(m_pairs)) * 4, 0);
    m_result = QImage(to, QImage::Format_RGB32);
}

void AreaReducer::AddToSums(const uchar* row, int which, int weight)
{
    if (weight == 0)
        return;
    const int lanes = m_from.width() * 4;
    std::uint16_t* sums = m_sums[which].data();
    // The first row of a result row is stored, not added: the sums need no clearing.
    const bool first = m_empty[which];
    m_empty[which] = false;
    int j = 0;
#if QUILLORY_AREA_AVX2
    if (m_path == Path::Avx2)
        j = RowsAvx2(row, sums, lanes, weight, first);
#endif
#if QUILLORY_AREA_SSE2
    if (m_path == Path::Sse2)
        j = RowsSse2(row, sums, lanes, weight, first);
#endif
    RowsPlain(row, sums, lanes, weight, first, j);
}

void AreaReducer::FinishRow(int which, int y)
{
    auto* out = reinterpret_cast<std::uint32_t*>(m_result.scanLine(y));
    const std::uint16_t* in = m_sums[which].data();
    m_empty[which] = true;
    const int tw = m_to.width();
    const int* first = m_first.data();
    const std::uint32_t* weights = m_weights.data();
    int x = 0;
#if QUILLORY_AREA_AVX2
    if (m_path == Path::Avx2) {
        switch (m_pairs) {
        case 1: x = ColumnsAvx2<1>(in, first, weights, tw, out); break;
        case 2: x = ColumnsAvx2<2>(in, first, weights, tw, out); break;
        case 3: x = ColumnsAvx2<3>(in, first, weights, tw, out); break;
        case 4: x = ColumnsAvx2<4>(in, first, weights, tw, out); break;
        case 5: x = ColumnsAvx2<5>(in, first, weights, tw, out); break;
        default: break;
        }
    }
#endif
#if QUILLORY_AREA_SSE2
    if (m_path != Path::Plain) {
        ColumnsSse2(in, first, weights, x, tw, m_pairs, out);
        return;
    }
#endif
    ColumnsPlain(in, first, weights, tw, m_pairs, reinterpret_cast<uchar*>(out));
}

void AreaReducer::AddRow(const uchar* row)
{
    if (m_result.isNull() || m_row >= m_from.height())
        return;
    const int fh = m_from.height();
    const int th = m_to.height();
    // Source row y covers [y·th, (y+1)·th) and result row r covers [r·fh, (r+1)·fh): a source
    // row no taller than a result row falls into one result row or two.
    const qint64 start = qint64(m_row) * th;
    const qint64 end = start + th;
    const int r = int(start / fh);
    AddToSums(row, r % 2, WeightOf(start - qint64(r) * fh, end - qint64(r) * fh, fh, RowWeightBits));
    if (r + 1 < th && end > qint64(r + 1) * fh)
        AddToSums(row, (r + 1) % 2, WeightOf(start - qint64(r + 1) * fh, end - qint64(r + 1) * fh, fh, RowWeightBits));
    if (end >= qint64(r + 1) * fh) {
        FinishRow(r % 2, r);
        m_done = r + 1;
    }
    ++m_row;
}

QImage AreaReducer::Take()
{
    if (m_done < m_to.height())
        return QImage();
    m_sums[0] = {};
    m_sums[1] = {};
    return std::move(m_result);
}

QImage AreaReducer::Reduce(const QImage& picture, QSize to)
{
    if (picture.format() != QImage::Format_RGB32 || !Serves(picture.size(), to))
        return QImage();
    AreaReducer reducer(picture.size(), to);
    for (int y = 0; y < picture.height(); ++y)
        reducer.AddRow(picture.constScanLine(y));
    return reducer.Take();
}
