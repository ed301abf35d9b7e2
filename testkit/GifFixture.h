#pragma once
// Qt writes no GIF, so the tests and benchmarks write their own: a 256-colour table and LZW
// codes that stay 9 bits wide, by sending a clear code before the code table would grow.

#include <QByteArray>
#include <QImage>

namespace GifFixture {

QByteArray GifBytes(const QImage& source);

}  // namespace GifFixture
