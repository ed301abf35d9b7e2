// Fuzzes the album file reader: any bytes either give an album or a problem, within bounded
// time and memory; and an album that was read is written and read back as the same album.
//   scripts/fuzz.sh fuzz_albumfile 300
// Seeds: fuzz/corpus/fuzz_albumfile/ (an album written by the program, and a few broken ones).

#include "core/AlbumFile.h"

#include <QCoreApplication>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString where = QStringLiteral("/fuzz/albums/album.quillory");
    const QByteArray content(reinterpret_cast<const char*>(data), qsizetype(size));
    const AlbumFile::ReadResult read = AlbumFile::Parse(content, where);
    if (!read.Ok) {
        if (read.Problem.isEmpty())
            std::abort();  // a refusal must say why
        return 0;
    }
    const AlbumFile::ReadResult again = AlbumFile::Parse(AlbumFile::Compose(read.Value, where), where);
    if (!again.Ok || !(again.Value == read.Value))
        std::abort();
    return 0;
}
