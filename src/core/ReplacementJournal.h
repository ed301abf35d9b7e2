#pragma once
// The text of the journal that puts several replacements in one folder in place all or none
// (CommitReplacements in AtomicFile.h): what it holds, how it is written and how it is read.
// Only text here, no file: the platform part writes the journal beside the pages and carries
// out what it reads.

#include <QByteArray>
#include <QLatin1StringView>

#include <vector>

namespace Files {

// The journal's first line, by which it is told from other files.
inline constexpr QLatin1StringView JournalMagic{"quillory-journal 1\n"};

// One replacement of a journal: names within the folder, as the file system has them.
struct JournalEntry {
    QByteArray Name;     // the file's
    QByteArray Partial;  // its new file's (of the pattern of PartialFileName for Name)
    QByteArray Backup;   // its backup's (of the pattern of BackupFileName); empty: nothing stood at the path

    friend bool operator==(const JournalEntry&, const JournalEntry&) = default;
};

// Forward: the new files go in place. Back: the earlier files come back (a rename failed).
enum class Direction { Forward, Back };

// The journal's text: the magic line (JournalMagic), a line of the direction ("forward" or
// "back"), one line for each entry, its name, its new file's and its backup's ("-" when it has
// none) percent-encoded and parted by spaces, and "end", so that a journal cut short reads as
// none.
QByteArray ComposeJournal(const std::vector<JournalEntry>& entries, Direction direction);

// The entries and direction of a journal's text; false (entries and direction then say nothing)
// when it does not read as one: no magic line or no "end", no entry, a name that does not stay
// inside the folder, or a new file's or backup's name that is not of the pattern for its file.
bool ParseJournal(const QByteArray& text, std::vector<JournalEntry>* entries, Direction* direction);

}  // namespace Files
