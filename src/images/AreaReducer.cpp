#include "images/AreaReducer.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
#include <emmintrin.h>
#define QUILLORY_AREA_SSE2 1
#else
#define QUILLORY_AREA_SSE2 0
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

}  // namespace

bool AreaReducer::Serves(QSize from, QSize to)
{
    return !to.isEmpty() && to.width() <= from.width() && to.height() <= from.height() &&
           qint64(from.width()) <= qint64(to.width()) * MaxRatio && qint64(from.height()) <= qint64(to.height()) * MaxRatio;
}

AreaReducer::AreaReducer(QSize from, QSize to, bool plain)
    : m_from(from), m_to(to), m_plain(plain || !QUILLORY_AREA_SSE2)
{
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
    std::uint16_t* out = m_sums[which].data();
    // The first row of a result row is stored, not added: the sums need no clearing.
    const bool first = m_empty[which];
    m_empty[which] = false;
    int j = 0;
#if QUILLORY_AREA_SSE2
    if (!m_plain) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i w = _mm_set1_epi16(short(weight));
        if (first) {
            for (; j + 16 <= lanes; j += 16) {
                const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + j));
                auto* at = reinterpret_cast<__m128i*>(out + j);
                _mm_storeu_si128(at, _mm_mullo_epi16(_mm_unpacklo_epi8(bytes, zero), w));
                _mm_storeu_si128(at + 1, _mm_mullo_epi16(_mm_unpackhi_epi8(bytes, zero), w));
            }
        } else {
            for (; j + 16 <= lanes; j += 16) {
                const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + j));
                auto* at = reinterpret_cast<__m128i*>(out + j);
                const __m128i low = _mm_mullo_epi16(_mm_unpacklo_epi8(bytes, zero), w);
                const __m128i high = _mm_mullo_epi16(_mm_unpackhi_epi8(bytes, zero), w);
                _mm_storeu_si128(at, _mm_add_epi16(_mm_loadu_si128(at), low));
                _mm_storeu_si128(at + 1, _mm_add_epi16(_mm_loadu_si128(at + 1), high));
            }
        }
    }
#endif
    if (first) {
        for (; j < lanes; ++j)
            out[j] = std::uint16_t(row[j] * weight);
    } else {
        for (; j < lanes; ++j)
            out[j] = std::uint16_t(out[j] + row[j] * weight);
    }
}

#if QUILLORY_AREA_SSE2
namespace {

// One result row from the rows' sums (halved into signed lanes): each result pixel is its
// columns' pairs of pixels interleaved channel by channel and multiplied with the pairs' weights.
template <int Pairs>
void ColumnsSse2(const std::uint16_t* in, const int* first, const std::uint32_t* weights, int width, int pairs,
                 std::uint32_t* out)
{
    const int count = Pairs > 0 ? Pairs : pairs;
    const __m128i round = _mm_set1_epi32(1 << (ResultShift - 1));
    for (int x = 0; x < width; ++x, weights += count) {
        const std::uint16_t* pixel = in + size_t(first[x]) * 4;
        __m128i total = round;
        for (int k = 0; k < count; ++k) {
            const __m128i two = _mm_srli_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pixel + 8 * k)), 1);
            const __m128i mixed = _mm_unpacklo_epi16(two, _mm_srli_si128(two, 8));
            total = _mm_add_epi32(total, _mm_madd_epi16(mixed, _mm_set1_epi32(int(weights[k]))));
        }
        total = _mm_srai_epi32(total, ResultShift);
        const __m128i words = _mm_packs_epi32(total, total);
        out[x] = std::uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
    }
}

}  // namespace
#endif

void AreaReducer::FinishRow(int which, int y)
{
    auto* out = reinterpret_cast<std::uint32_t*>(m_result.scanLine(y));
    const std::uint16_t* in = m_sums[which].data();
    m_empty[which] = true;
    const int tw = m_to.width();
    const int pairs = m_pairs;
    const int* first = m_first.data();
    const std::uint32_t* weights = m_weights.data();
#if QUILLORY_AREA_SSE2
    if (!m_plain) {
        switch (pairs) {
        case 1: ColumnsSse2<1>(in, first, weights, tw, pairs, out); return;
        case 2: ColumnsSse2<2>(in, first, weights, tw, pairs, out); return;
        case 3: ColumnsSse2<3>(in, first, weights, tw, pairs, out); return;
        default: ColumnsSse2<0>(in, first, weights, tw, pairs, out); return;
        }
    }
#endif
    auto* bytes = reinterpret_cast<uchar*>(out);
    for (int x = 0; x < tw; ++x, weights += pairs) {
        const std::uint16_t* pixel = in + size_t(first[x]) * 4;
        for (int c = 0; c < 4; ++c) {
            std::int32_t total = 1 << (ResultShift - 1);
            for (int k = 0; k < pairs; ++k) {
                const std::uint32_t pair = weights[k];
                total += std::int32_t(pixel[8 * k + c] >> 1) * std::int32_t(pair & 0xFFFF);
                total += std::int32_t(pixel[8 * k + 4 + c] >> 1) * std::int32_t(pair >> 16);
            }
            bytes[4 * x + c] = uchar(std::clamp(total >> ResultShift, 0, 255));
        }
    }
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
        AddToSums(row, (r + 1) % 2,
                  WeightOf(start - qint64(r + 1) * fh, end - qint64(r + 1) * fh, fh, RowWeightBits));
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
