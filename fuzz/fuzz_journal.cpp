// Fuzzes the text of the journal that puts several pages in place all or none. Any bytes read
// as a journal either read as none or give entries that are written again and read back as the
// same entries and direction. And a journal the writer would write for entries made from the
// bytes (file names, nonces, backups or none) must read back as just those entries: a journal
// that the recovery cannot read leaves a commit half done.
//   scripts/fuzz.sh fuzz_journal 300
// Seeds: build-fuzz/fuzz/fuzz_journal -seed_corpus=fuzz/corpus/fuzz_journal writes a few
// journals as the writer composes them (and ends); scripts/fuzz.sh starts from them.
//
// The bytes, as entries (whatever is missing reads as zeros): 1 byte, its lowest bit the
// direction (set: back) and the next three the number of entries less one; then for each entry
// 4 bytes of the new file's nonce, 4 of the backup's, 1 byte whose lowest bit says there is a
// backup, a length byte and that many bytes of the file's name in UTF-8.

#include "core/AtomicFile.h"
#include "core/ReplacementJournal.h"

#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

namespace {

using Files::Direction;
using Files::JournalEntry;

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    std::uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    quint32 UInt32()
    {
        quint32 value = 0;
        for (int i = 0; i < 4; ++i)
            value |= quint32(Byte()) << (8 * i);
        return value;
    }
    QByteArray Bytes(int count)
    {
        QByteArray bytes;
        for (int i = 0; i < count && m_at < m_size; ++i)
            bytes += char(Byte());
        return bytes;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

// The entry the writer makes for a replacement of fileName: the names as the file system has
// them.
JournalEntry EntryOf(const QString& fileName, quint32 partialNonce, bool backup, quint32 backupNonce)
{
    return JournalEntry{QFile::encodeName(fileName), QFile::encodeName(Files::PartialFileName(fileName, partialNonce)),
                        backup ? QFile::encodeName(Files::BackupFileName(fileName, backupNonce)) : QByteArray()};
}

// A name a page can have: one that stays inside its folder.
bool PageName(const QByteArray& name)
{
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') && !name.contains('\0');
}

bool ReadsAs(const QByteArray& text, const std::vector<JournalEntry>& entries, Direction direction)
{
    std::vector<JournalEntry> read;
    Direction readDirection = direction == Direction::Forward ? Direction::Back : Direction::Forward;
    return Files::ParseJournal(text, &read, &readDirection) && read == entries && readDirection == direction;
}

int WriteSeeds(const QString& folder)
{
    QDir().mkpath(folder);
    const QString longName = QString(120, QChar(0x3042)) + QStringLiteral(".htm");  // cut in the new files' names
    const struct {
        const char* name;
        std::vector<JournalEntry> entries;
        Direction direction;
    } seeds[] = {
        {"two-pages-forward",
         {EntryOf(QStringLiteral("index.htm"), 0x00c0ffeeu, true, 0x0badf00du),
          EntryOf(QStringLiteral("page2.htm"), 0x12345678u, false, 0)},
         Direction::Forward},
        {"two-pages-back",
         {EntryOf(QStringLiteral("index.htm"), 0xdeadbeefu, false, 0),
          EntryOf(QStringLiteral("page2.htm"), 0x00000001u, true, 0xffffffffu)},
         Direction::Back},
        {"names-to-encode",
         {EntryOf(QStringLiteral("my album 100%.htm"), 0x0000abcdu, true, 0x0000dcbau),
          EntryOf(QStringLiteral("写真\n一覧 -.htm"), 0x11111111u, true, 0x22222222u),
          EntryOf(QStringLiteral("~-_.htm"), 0x33333333u, false, 0)},
         Direction::Forward},
        {"long-name", {EntryOf(longName, 0x44444444u, true, 0x55555555u)}, Direction::Back},
    };
    for (const auto& seed : seeds) {
        QFile file(folder + QLatin1Char('/') + QLatin1String(seed.name));
        const QByteArray text = Files::ComposeJournal(seed.entries, seed.direction);
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            return 1;
    }
    std::printf("%zu seeds written to %s\n", std::size(seeds), qPrintable(folder));
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    const char* flag = "-seed_corpus=";
    for (int i = 1; i < *argc; ++i) {
        if (std::strncmp((*argv)[i], flag, std::strlen(flag)) == 0)
            std::exit(WriteSeeds(QString::fromLocal8Bit((*argv)[i] + std::strlen(flag))));
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The bytes as a journal: what reads is written again and reads the same.
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    std::vector<JournalEntry> entries;
    Direction direction = Direction::Forward;
    if (Files::ParseJournal(text, &entries, &direction)) {
        if (entries.empty() || !ReadsAs(Files::ComposeJournal(entries, direction), entries, direction))
            std::abort();
    }

    // The bytes as entries: the journal the writer composes of them reads back as they are.
    Reader reader(data, size);
    const std::uint8_t head = reader.Byte();
    const Direction made = (head & 1) != 0 ? Direction::Back : Direction::Forward;
    const int count = 1 + ((head >> 1) & 7);
    std::vector<JournalEntry> written;
    QString firstFileName;
    for (int i = 0; i < count; ++i) {
        const quint32 partialNonce = reader.UInt32();
        const quint32 backupNonce = reader.UInt32();
        const bool backup = (reader.Byte() & 1) != 0;
        const QString fileName = QString::fromUtf8(reader.Bytes(reader.Byte()));
        const JournalEntry entry = EntryOf(fileName, partialNonce, backup, backupNonce);
        if (!PageName(entry.Name))
            return 0;
        if (written.empty())
            firstFileName = fileName;
        written.push_back(entry);
    }
    if (!ReadsAs(Files::ComposeJournal(written, made), written, made))
        std::abort();
    // The recovery looks for the journal of a commit by its first file's name.
    if (QFile::decodeName(written.front().Name) != firstFileName)
        std::abort();
    return 0;
}
