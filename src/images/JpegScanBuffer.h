#pragma once
// A look at a JPEG file's frame and first scan header, without decoding it.

#include <QString>
#include <QtGlobal>

// Bytes that the JPEG decoder sets aside, beyond Qt's reach, for a picture that comes in
// several scans (progressive, or one component at a time): the coefficients of the whole
// picture, 64 of 2 bytes per 8 × 8 block of each component. 0 for a picture in one scan,
// which is decoded a few rows at a time, or when the frame cannot be read.
qint64 JpegScanBufferBytes(const QString& path);
