#pragma once
// JPEG pictures read with libjpeg directly, for the two things Qt's reader cannot do: tell the
// facts of a frame as the decoder itself reads them, and decode a picture that comes in several
// scans (progressive, or one component at a time) only as far as a preview needs.
//
// Such a picture keeps the coefficients of the whole frame in memory while it decodes, 128 bytes
// per 8 × 8 block of each component, beyond the reach of Qt's allocation limit: 144 MB for a
// 48-megapixel photo. Here that buffer gets a budget of its own, enforced by libjpeg's memory
// manager before it allocates, and a picture drawn at an eighth of its size or less is decoded
// from its first scans only: once every component has had its first (DC) coefficients, the
// eighth-size picture is complete and the rest of the file is not read.

#include "images/PreviewStop.h"

#include <QImage>
#include <QSize>
#include <QtGlobal>

#include <memory>

class QIODevice;

// The most that the coefficients of a picture in several scans may take: a 48-megapixel photo at
// 4:2:2, or a 36-megapixel one without chroma subsampling, with room under the 300 MB that a
// preview may take in all.
inline constexpr qint64 JpegCoefficientBudget = 224 * 1024 * 1024;

// More scans than this are refused: each scan is a pass over the whole frame, and a small file
// can hold thousands of them. Encoders write about ten.
inline constexpr int JpegScanLimit = 100;

// The frame as libjpeg reads it (jpeg_read_header), up to the first scan.
struct JpegFrame {
    bool Read = false;        // the header was read up to the first scan
    int Width = 0;
    int Height = 0;
    int Components = 0;
    bool MultiScan = false;   // progressive, or the first scan does not hold every component
    // The whole-frame coefficient buffer that decoding a multi-scan picture allocates; 0 for a
    // picture in one scan, which is decoded a few rows at a time.
    qint64 CoefficientBytes = 0;
};
JpegFrame ReadJpegFrame(QIODevice& device, const PreviewStop& stop = {});

struct JpegPreviewResult {
    enum class Status {
        Decoded,  // Picture holds the picture, at least as large as asked (or its natural size)
        Refused,  // over JpegCoefficientBudget or JpegScanLimit; nothing large was allocated
        Failed,   // not a JPEG libjpeg can decode
        Stopped,  // stop said true
    };
    Status State = Status::Failed;
    QImage Picture;  // RGB32 or Grayscale8, as stored (orientation tags not applied)
    int ScansRead = 0;
    // The decoder with its memory (the coefficient buffer above all), released when the last
    // copy of this goes: handing the picture on first keeps the release (tens of milliseconds
    // for a large buffer) out of the time to the picture.
    std::shared_ptr<void> Memory;
};

// Decodes the JPEG on device at the smallest of the decoder's reduced sizes (1/8, 1/4, 1/2, 1)
// that is at least atLeast in both directions (as stored, before any orientation tag), with
// block smoothing off. At 1/8 a picture in several scans is read only up to the end of the
// first scan that completes the first coefficients of every component. budget bounds the
// decoder's memory (the coefficient buffer above all); stop is asked at every read and row.
JpegPreviewResult DecodeJpegPreview(QIODevice& device, QSize atLeast, qint64 budget = JpegCoefficientBudget,
                                    const PreviewStop& stop = {});
