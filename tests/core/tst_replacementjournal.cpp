// The text of the journal of a commit of several pages: what is composed reads back as the same
// entries, whatever the names hold, and what is not a whole journal of the writer's reads as
// none.

#include "core/AtomicFile.h"
#include "core/ReplacementJournal.h"

#include <QFile>
#include <QTest>

#include <vector>

using Files::Direction;
using Files::JournalEntry;

// Checks the journal's text format in both directions, without touching a disk. The first test
// composes entries, parses the text and compares each field; the second feeds ParseJournal
// hand-made texts, one sound journal and variants of it, and checks which are accepted. Entries
// hold file names as encoded bytes: the page, its new file and its backup. The types are declared
// to Qt's meta-type system because the data tables carry them as columns.
Q_DECLARE_METATYPE(Direction)
Q_DECLARE_METATYPE(std::vector<JournalEntry>)

namespace {

// The entry the writer makes for a replacement of fileName; backupNonce 0: nothing stood there.
JournalEntry EntryOf(const QString& fileName, quint32 partialNonce, quint32 backupNonce = 0)
{
    // Both derived names come from the page's name and a nonce, as the parser demands. An empty
    // Backup means there was no earlier file.
    return JournalEntry{QFile::encodeName(fileName), QFile::encodeName(Files::PartialFileName(fileName, partialNonce)),
                        backupNonce == 0 ? QByteArray() : QFile::encodeName(Files::BackupFileName(fileName, backupNonce))};
}

QByteArray Magic()
{
    // Built from pointer and length, so the constant needs no terminating NUL.
    return QByteArray(Files::JournalMagic.data(), Files::JournalMagic.size());
}

}  // namespace

class TestReplacementJournal : public QObject {
    Q_OBJECT

private slots:
    void readsBackWhatWasComposed_data();
    void readsBackWhatWasComposed();
    void readsOnlyWholeJournals_data();
    void readsOnlyWholeJournals();
};

void TestReplacementJournal::readsBackWhatWasComposed_data()
{
    QTest::addColumn<std::vector<JournalEntry>>("entries");
    QTest::addColumn<Direction>("direction");
    QTest::newRow("one new page") << std::vector<JournalEntry>{EntryOf(QStringLiteral("index.htm"), 0x00c0ffeeu)}
                                  << Direction::Forward;
    // Covers both ends of the nonce's range: 1 needs leading zeros if the digits are of fixed
    // width, 0xffffffff fills 32 bits.
    QTest::newRow("two pages back, both with backups")
        << std::vector<JournalEntry>{EntryOf(QStringLiteral("index.htm"), 1, 0xffffffffu),
                                     EntryOf(QStringLiteral("page2.htm"), 0xdeadbeefu, 2)}
        << Direction::Back;
    // Spaces part the fields, newlines end the lines, percent signs begin an escape and a lone
    // dash marks a missing backup, so each of these names would be misread if written as it is.
    QTest::newRow("names with spaces, percent signs, a newline, a dash")
        << std::vector<JournalEntry>{EntryOf(QStringLiteral("my album 100%.htm"), 3, 4),
                                     EntryOf(QStringLiteral("two\nlines -.htm"), 5, 6), EntryOf(QStringLiteral("-"), 7, 8)}
        << Direction::Forward;
    QTest::newRow("Japanese and emoji") << std::vector<JournalEntry>{EntryOf(QStringLiteral("写真 一覧 😀.htm"), 9, 10)}
                                        << Direction::Back;
    // 80 characters of 3 bytes in UTF-8 and the extension make 244 bytes, which leaves little of
    // the usual limit of 255 for a nonce and suffix. The page's own name must still come back
    // whole.
    QTest::newRow("a name cut short in its new file's and backup's names")
        << std::vector<JournalEntry>{EntryOf(QString(80, QChar(0x3042)) + QStringLiteral(".htm"), 11, 12),
                                     EntryOf(QString(300, QLatin1Char('a')), 13)}
        << Direction::Forward;
}

void TestReplacementJournal::readsBackWhatWasComposed()
{
    QFETCH(std::vector<JournalEntry>, entries);
    QFETCH(Direction, direction);
    const QByteArray text = Files::ComposeJournal(entries, direction);
    QVERIFY(text.startsWith(Magic()));
    QVERIFY(text.endsWith("\nend\n"));
    std::vector<JournalEntry> read;
    // Starts as the opposite of what is expected, so a parser that never sets it fails the
    // comparison.
    Direction readDirection = direction == Direction::Forward ? Direction::Back : Direction::Forward;
    QVERIFY(Files::ParseJournal(text, &read, &readDirection));
    QCOMPARE(readDirection, direction);
    // QCOMPARE leaves the function on a mismatch, so the loop below cannot index past the end of
    // the shorter list.
    QCOMPARE(read.size(), entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        QCOMPARE(read[i].Name, entries[i].Name);
        QCOMPARE(read[i].Partial, entries[i].Partial);
        QCOMPARE(read[i].Backup, entries[i].Backup);
    }
}

void TestReplacementJournal::readsOnlyWholeJournals_data()
{
    // A journal of page.htm (its new file <P>, its backup <B>) as the writer writes it, and the
    // same changed in one way each.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("reads");
    // The layout is the magic line, the direction, a line of three fields for each entry, and end.
    // The marks in angle brackets are replaced by real names in the test function.
    const QByteArray good = Magic() + "forward\npage.htm <P> <B>\nend\n";
    QTest::newRow("as the writer writes it") << good << true;
    QTest::newRow("without a backup") << QByteArray(good).replace(" <B>", " -") << true;
    // %61 is the letter a, so this decodes to page.htm: the reader accepts escapes the writer
    // would not need.
    QTest::newRow("names percent-encoded more than needed") << QByteArray(good).replace("page.htm ", "p%61ge.htm ") << true;
    QTest::newRow("nothing") << QByteArray() << false;
    QTest::newRow("the magic line alone") << Magic() << false;
    QTest::newRow("the magic line and end") << QByteArray(Magic() + "end\n") << false;
    QTest::newRow("no entry") << QByteArray(Magic() + "forward\nend\n") << false;
    // The closing line is what shows that the journal was written to its end.
    QTest::newRow("cut short before end") << QByteArray(Magic() + "forward\npage.htm <P> <B>\n") << false;
    // Even one missing byte makes the journal incomplete.
    QTest::newRow("end without its newline") << good.chopped(1) << false;
    QTest::newRow("lines ended by CR LF") << QByteArray(good).replace("\n", "\r\n") << false;
    QTest::newRow("another magic line") << QByteArray(good).replace("journal 1", "journal 2") << false;
    QTest::newRow("no direction") << QByteArray(Magic() + "page.htm <P> <B>\nend\n") << false;
    QTest::newRow("an unknown direction") << QByteArray(good).replace("forward", "sideways") << false;
    QTest::newRow("two fields") << QByteArray(Magic() + "forward\npage.htm <P>\nend\n") << false;
    QTest::newRow("four fields") << QByteArray(Magic() + "forward\npage.htm <P> <B> -\nend\n") << false;
    QTest::newRow("two spaces between fields") << QByteArray(good).replace("page.htm ", "page.htm  ") << false;
    QTest::newRow("an empty line among the entries")
        << QByteArray(Magic() + "forward\npage.htm <P> <B>\n\nend\n") << false;
    // Names that do not stay inside the folder, each with a new file of the pattern for it.
    const auto outside = [](const QString& name) {
        // The new file's name is derived from the same bad name and so matches it; the page's name
        // alone is left as the ground for refusal.
        return Files::ComposeJournal({JournalEntry{name.toUtf8(), Files::PartialFileName(name, 1).toUtf8(), QByteArray()}},
                                     Direction::Forward);
    };
    QTest::newRow("a page in the folder above") << outside(QStringLiteral("../page.htm")) << false;
    QTest::newRow("a page in a folder below") << outside(QStringLiteral("sub/page.htm")) << false;
    QTest::newRow("a page named ..") << outside(QStringLiteral("..")) << false;
    QTest::newRow("a page named .") << outside(QStringLiteral(".")) << false;
    QTest::newRow("a page without a name") << outside(QString()) << false;
    QTest::newRow("a page name with NUL") << outside(QStringLiteral("page.htm") + QChar(0)) << false;
    // The pattern is right but belongs to other.htm: a new file must match the page on its own
    // line.
    QTest::newRow("a new file of another page") << QByteArray(good).replace("<P>", "<Q>") << false;
    QTest::newRow("a new file not of the pattern") << QByteArray(good).replace("<P>", "notes.txt") << false;
    QTest::newRow("a backup of another page") << QByteArray(good).replace("<B>", "<C>") << false;
    // New files and backups have separate patterns, and one is not taken in the other's field.
    QTest::newRow("a backup named like a new file") << QByteArray(good).replace("<B>", "<P>") << false;
    // One bad entry refuses the whole journal; the good entry before it is not returned as a
    // partial success.
    QTest::newRow("a good entry, then a bad one")
        << QByteArray(Magic() + "forward\npage.htm <P> <B>\npage.htm notes.txt -\nend\n") << false;
}

void TestReplacementJournal::readsOnlyWholeJournals()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, reads);
    const QString page = QStringLiteral("page.htm");
    // QFETCH made a local copy, so the marks can be replaced in place; rows without them pass
    // through unchanged. <Q> and <C> become well-formed names of a different page.
    text.replace("<P>", QFile::encodeName(Files::PartialFileName(page, 0x00c0ffeeu)))
        .replace("<B>", QFile::encodeName(Files::BackupFileName(page, 0x0badf00du)))
        .replace("<Q>", QFile::encodeName(Files::PartialFileName(QStringLiteral("other.htm"), 1)))
        .replace("<C>", QFile::encodeName(Files::BackupFileName(QStringLiteral("other.htm"), 2)));
    std::vector<JournalEntry> entries;
    // Back is the wrong answer for each accepted row, so Forward below proves that the parser set
    // it.
    Direction direction = Direction::Back;
    QCOMPARE(Files::ParseJournal(text, &entries, &direction), reads);
    // For refused texts just the return value is checked; what the outputs then hold is left open.
    if (reads) {
        QCOMPARE(entries.size(), size_t(1));
        QCOMPARE(entries.front().Name, QByteArray("page.htm"));
        QCOMPARE(direction, Direction::Forward);
    }
}

QTEST_GUILESS_MAIN(TestReplacementJournal)
#include "tst_replacementjournal.moc"
