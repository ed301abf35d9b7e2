#pragma once
// Brings an RGB32 picture down to a smaller size by area averaging (each pixel of the result is
// the mean of the source's pixels under it, parts of a pixel counted by their part), one source
// row at a time as a decoder gives them: the whole source is never held, only two rows of sums.
// This is what a web copy is made with from the JPEG's decode, so that the 24 MB picture of a
// camera's photo at half size is neither written to memory nor read back, and the thumbnail
// from the copy.
//
// The sums are kept in fixed point: the rows' weights in 1/256, the columns' in 1/16384, which is
// why a source may be at most MaxRatio times the result in either direction (each weight then
// has enough steps). On x86-64 the arithmetic runs in SSE2, or AVX2 where the processor has it
// (built with GCC or Clang); elsewhere in plain code: the very same results each way.

#include <QImage>
#include <QSize>

#include <cstdint>
#include <vector>

class AreaReducer {
public:
    // How many times larger than the result a source may be in either direction.
    static constexpr int MaxRatio = 8;

    // Whether a source of size from can be brought to size to: to not empty, in neither
    // direction larger than from nor more than MaxRatio times smaller.
    static bool Serves(QSize from, QSize to);

    // The instructions the arithmetic runs in; one that is not at hand falls back to the next.
    enum class Arithmetic { Fastest, Sse2, Plain };
    // Whether this build, on this processor, runs AVX2 for Fastest.
    static bool HasAvx2();

    // For a source of size from and a result of size to (Serves(from, to)).
    AreaReducer(QSize from, QSize to, Arithmetic arithmetic = Arithmetic::Fastest);

    // The result could not be allocated: nothing is done, Take gives a null picture.
    bool IsNull() const { return m_result.isNull(); }

    // The next row of the source: from.width() pixels of RGB32. Rows past the last are ignored.
    void AddRow(const uchar* row);

    // The result (RGB32) once every row of the source has been added; a null picture before.
    QImage Take();

    // A whole RGB32 picture brought to size to at once; a null picture when it is not RGB32 or
    // Serves(picture.size(), to) does not hold.
    static QImage Reduce(const QImage& picture, QSize to);

private:
    void AddToSums(const uchar* row, int which, int weight);
    void FinishRow(int which, int y);

    QSize m_from;
    QSize m_to;
    enum class Path { Plain, Sse2, Avx2 };
    Path m_path = Path::Plain;
    int m_pairs = 0;                      // pairs of source columns a result pixel reads
    std::vector<int> m_first;             // per result column: its first source column
    std::vector<std::uint32_t> m_weights; // per result column, m_pairs pairs of 16-bit weights
    std::vector<std::uint16_t> m_sums[2]; // the rows' weighted sums of two result rows, 4 a pixel
    bool m_empty[2] = {true, true};       // no row added to those sums yet
    int m_row = 0;                        // source rows added
    int m_done = 0;                       // result rows finished
    QImage m_result;
};
