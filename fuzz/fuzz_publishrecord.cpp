// Fuzzes the reader of the record a publish finds at its destination, which whoever can write
// there may have written: any bytes either give a record or a problem, every path of a record
// read is a plain relative path inside the destination, and a record read is written and read
// back as the same record.
//   scripts/fuzz.sh fuzz_publishrecord 300
// Seeds: fuzz/corpus/fuzz_publishrecord/ (records as a publish writes them, complete and not,
// and a few that are refused).

#include "app/PublishRecord.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray content(reinterpret_cast<const char*>(data), qsizetype(size));
    const Publish::ParsedRecord read = Publish::ParseRecord(content);
    if (!read.Ok) {
        if (read.Problem.isEmpty())
            std::abort();  // a refusal must say why
        return 0;
    }
    for (const Publish::RecordedFile& file : read.Value.Files) {
        if (!Publish::IsPlainPath(file.Path) || file.Sha256.size() != 32 || file.Size < 0)
            std::abort();
    }
    for (const QString& folder : read.Value.Folders) {
        if (!Publish::IsPlainPath(folder))
            std::abort();
    }
    const Publish::ParsedRecord again = Publish::ParseRecord(Publish::ComposeRecord(read.Value));
    if (!again.Ok || !(again.Value == read.Value))
        std::abort();
    return 0;
}
