/*
 * Turns a list of file replacements into journal text and reads such text back, working on bytes
 * in memory. ComposeJournal percent-encodes the names so that ParseJournal can cut the text at
 * newlines and spaces. ParseJournal fills its outputs as it goes, so they count only when it
 * returns true.
 */
#include "core/ReplacementJournal.h"

#include "core/AtomicFile.h"

#include <QFile>
#include <QList>

#include <utility>

namespace Files {

namespace {

// A name that stays inside the folder.
bool PlainName(const QByteArray& name)
{
    // The name arrives decoded, so a slash written as "%2F" in the journal is caught here too.
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') && !name.contains('\0');
}

}  // namespace

QByteArray ComposeJournal(const std::vector<JournalEntry>& entries, Direction direction)
{
    QByteArray text = QByteArray(JournalMagic.data(), JournalMagic.size());
    text += direction == Direction::Forward ? "forward\n" : "back\n";
    for (const JournalEntry& entry : entries) {
        // Encoding keeps spaces and newlines out of the fields: "a b.htm" is written as
        // "a%20b.htm".
        text += entry.Name.toPercentEncoding() + ' ' + entry.Partial.toPercentEncoding() + ' '
                + (entry.Backup.isEmpty() ? QByteArray("-") : entry.Backup.toPercentEncoding()) + '\n';
    }
    text += "end\n";
    return text;
}

bool ParseJournal(const QByteArray& text, std::vector<JournalEntry>* entries, Direction* direction)
{
    const QByteArray magic(JournalMagic.data(), JournalMagic.size());
    if (!text.startsWith(magic) || !text.endsWith("\nend\n"))
        return false;
    QList<QByteArray> lines = text.mid(magic.size()).split('\n');
    lines.removeLast();  // after the last newline
    lines.removeLast();  // "end"
    // The magic line followed at once by "end" passes the test above and leaves no line here.
    if (lines.isEmpty())
        return false;
    if (lines.front() == "forward")
        *direction = Direction::Forward;
    else if (lines.front() == "back")
        *direction = Direction::Back;
    else
        return false;
    entries->clear();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].split(' ');
        if (fields.size() != 3)
            return false;
        JournalEntry entry{QByteArray::fromPercentEncoding(fields[0]), QByteArray::fromPercentEncoding(fields[1]),
                           fields[2] == "-" ? QByteArray() : QByteArray::fromPercentEncoding(fields[2])};
        const QString name = QFile::decodeName(entry.Name);
        // The new file's and backup's names are held to the patterns for this entry's own name, so
        // they cannot be swapped between entries.
        if (!PlainName(entry.Name) || !IsPartialFileNameOf(QFile::decodeName(entry.Partial), name)
            || (!entry.Backup.isEmpty() && !IsBackupFileNameOf(QFile::decodeName(entry.Backup), name))) {
            return false;
        }
        entries->push_back(std::move(entry));
    }
    return !entries->empty();
}

}  // namespace Files
