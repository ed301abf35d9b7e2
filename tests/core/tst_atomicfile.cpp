// What a replacement may replace, what InspectTarget tells of a path, and what is left alone of
// a journal of a commit of several files that does not read as the writer's.

#include "PosixFiles.h"
#include "core/AtomicFile.h"
#include "core/ReplacementJournal.h"

#include "Fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

using Files::Existing;
using Files::ReplaceStep;
using Files::Target;

// Drives the file replacement code against real files in a temporary folder, one table row at a
// time. Put builds the thing named by a row's kind at a path, and a test then classifies it,
// replaces it, or finishes an interrupted commit beside it. Refusals are checked by comparing the
// folder's state from before the call with its state after it, so that snapshot has to be taken
// once the fixtures stand. The enums are declared as metatypes because QTest carries table columns
// in QVariant-like storage.
Q_DECLARE_METATYPE(Existing)
Q_DECLARE_METATYPE(ReplaceStep)
Q_DECLARE_METATYPE(Target)
Q_DECLARE_METATYPE(Files::Interrupted)

namespace {

// Ownership is judged by these leading bytes, so a fixture counts as the writer's when it begins
// with them, whatever follows.
const QByteArray Signature = "<html>\r\n<!-- written by the writer -->\r\n";

// Puts kind at path: "own" (begins with Signature), "foreign" (the user's own notes), "link"
// (to an own file beside it), "folder", "fifo", "socket", "other user" (an own file given to
// nobody); false when it cannot be made here.
bool Put(const QString& kind, const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    if (kind == QLatin1String("nothing"))
        return true;
    if (kind == QLatin1String("own"))
        return Fixture::WriteFile(path, Signature + "page\r\n");
    if (kind == QLatin1String("foreign"))
        return Fixture::WriteFile(path, "my notes\n");
    // The first five bytes are "<html", a true prefix of the signature that is still not the whole
    // of it.
    if (kind == QLatin1String("short"))
        return Fixture::WriteFile(path, Signature.left(5));
    // The target is written first, so the link never dangles; it stays beside the link as an extra
    // entry in the folder.
    if (kind == QLatin1String("link"))
        return Fixture::WriteFile(path + QStringLiteral(".target"), Signature) && QFile::link(path + QStringLiteral(".target"), path);
    if (kind == QLatin1String("folder"))
        return QDir().mkpath(path);
    if (kind == QLatin1String("fifo"))
        return ::mkfifo(name.constData(), 0666) == 0;
    if (kind == QLatin1String("socket"))
        return PosixFiles::MakeSocket(path);
    // The user check comes first, so without superuser rights no file is written before the chown
    // that would be refused.
    if (kind == QLatin1String("other user"))
        return ::geteuid() == 0 && Fixture::WriteFile(path, Signature) && ::chown(name.constData(), 65534, 65534) == 0;
    // An unknown kind also ends here, so a misspelt row in the tests that skip on false shows up
    // as skipped, not failed.
    return false;
}

}  // namespace

// QTest finds the private slots through the meta-object and runs each test once per row of the
// slot of the same name ending in _data. Each run makes its own QTemporaryDir, so rows share no
// files.
class TestAtomicFile : public QObject {
    Q_OBJECT

private slots:
    void inspectTarget_data();
    void inspectTarget();
    void replacesByPolicy_data();
    void replacesByPolicy();
    void journalNotOfTheWriterIsLeftAlone_data();
    void journalNotOfTheWriterIsLeftAlone();
};

void TestAtomicFile::inspectTarget_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<Target>("expected");
    QTest::newRow("nothing there") << "nothing" << Target::Missing;
    QTest::newRow("a file the writer wrote") << "own" << Target::Own;
    QTest::newRow("the user's own notes") << "foreign" << Target::Foreign;
    // Matching only as many bytes as the file has would call this one Own; the full signature must
    // be present.
    QTest::newRow("a file shorter than the signature, its start") << "short" << Target::Foreign;
    QTest::newRow("a link to a file the writer wrote") << "link" << Target::NotRegular;
    QTest::newRow("a folder") << "folder" << Target::NotRegular;
    // A blocking open for reading waits for a writer, and none comes here, so a mistake would show
    // as a hang rather than a wrong value.
    QTest::newRow("a FIFO, looked at without waiting") << "fifo" << Target::NotRegular;
    QTest::newRow("a socket") << "socket" << Target::NotRegular;
    QTest::newRow("a file of the writer's, of another user") << "other user" << Target::OtherOwner;
}

void TestAtomicFile::inspectTarget()
{
    QFETCH(QString, kind);
    QFETCH(Target, expected);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString path = root.filePath(QStringLiteral("page.htm"));
    if (!Put(kind, path))
        QSKIP("cannot be made here (another user's file needs the superuser)");
    const Files::TargetState state = Files::InspectTarget(path, Signature);
    QCOMPARE(state.Kind, expected);
    // Kinds that may not be replaced are still successful answers, so the error stays 0 for them
    // too.
    QCOMPARE(state.Error, 0);
    // A path through a missing folder has nothing at it either.
    QCOMPARE(Files::InspectTarget(root.filePath(QStringLiteral("none/page.htm")), Signature).Kind, Target::Missing);
}

void TestAtomicFile::replacesByPolicy_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<Existing>("existing");
    QTest::addColumn<ReplaceStep>("refused");  // None: replaced
    QTest::newRow("nothing there, pages only") << "nothing" << Existing::Own << ReplaceStep::None;
    QTest::newRow("the writer's file, pages only") << "own" << Existing::Own << ReplaceStep::None;
    QTest::newRow("the user's notes, pages only") << "foreign" << Existing::Own << ReplaceStep::NotOwnFile;
    // The same notes are refused two rows apart in policy only: Own demands the signature,
    // AnyRegular waives it. The rows below show that AnyRegular waives neither the file type nor
    // the owner.
    QTest::newRow("the user's notes, the user agreed") << "foreign" << Existing::AnyRegular << ReplaceStep::None;
    QTest::newRow("a link, the user agreed") << "link" << Existing::AnyRegular << ReplaceStep::NotRegularFile;
    QTest::newRow("a FIFO, the user agreed") << "fifo" << Existing::AnyRegular << ReplaceStep::NotRegularFile;
    QTest::newRow("another user's file, the user agreed") << "other user" << Existing::AnyRegular
                                                          << ReplaceStep::OtherOwner;
}

void TestAtomicFile::replacesByPolicy()
{
    QFETCH(QString, kind);
    QFETCH(Existing, existing);
    QFETCH(ReplaceStep, refused);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString path = root.filePath(QStringLiteral("page.htm"));
    if (!Put(kind, path))
        QSKIP("cannot be made here (another user's file needs the superuser)");
    // Hidden and System bring in dot files, FIFOs and sockets, so a leftover temporary file would
    // change the list.
    const QStringList namesBefore = QDir(root.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
    // lstat describes a link itself, not its target. With nothing at the path the call fails and
    // the zeros stay, which does no harm because only refused rows read them.
    struct stat before {};
    ::lstat(QFile::encodeName(path).constData(), &before);

    const QByteArray content = Signature + "new\r\n";
    const Files::ReplaceResult result = Files::ReplaceFile(path, content, Signature, existing);
    QCOMPARE(result.FailedStep, refused);
    if (refused == ReplaceStep::None) {
        QCOMPARE(Fixture::ReadFile(path), content);
        return;
    }
    QCOMPARE(result.State, Files::PathState::EarlierFileKept);
    QVERIFY(!result.Reason().isEmpty());
    struct stat after {};
    QCOMPARE(::lstat(QFile::encodeName(path).constData(), &after), 0);
    // An equal inode shows that the entry was not swapped for another file; the mode compared next
    // also holds the file type bits.
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(QDir(root.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System), namesBefore);
    // Writing through the link would leave its inode alone, so the target's content is checked
    // separately.
    if (kind == QLatin1String("link"))
        QCOMPARE(Fixture::ReadFile(path + QStringLiteral(".target")), Signature);
}

void TestAtomicFile::journalNotOfTheWriterIsLeftAlone_data()
{
    // A journal beside page.htm that names a file to put in place; its new file stands beside it.
    QTest::addColumn<QByteArray>("journal");  // %N stands for the new file's name
    QTest::addColumn<QString>("newFile");     // what stands under that name
    QTest::addColumn<bool>("readable");       // the journal reads as the writer's (and then goes)
    const QByteArray magic(Files::JournalMagic.data(), Files::JournalMagic.size());
    // %N is filled in by the test, since the new file's name comes from PartialFileName at run
    // time.
    const QByteArray good = magic + "forward\npage.htm %N -\nend\n";
    QTest::newRow("a journal cut short") << QByteArray(magic + "forward\npage.htm %N -\n") << "own" << false;
    QTest::newRow("another program's magic") << QByteArray("journal 1\nforward\npage.htm %N -\nend\n") << "own" << false;
    // %2F is a percent-encoded slash, so the entry decodes to ../page.htm, one level above the
    // journal's folder.
    QTest::newRow("a page outside the folder") << QByteArray(magic + "forward\n..%2Fpage.htm %N -\nend\n") << "own" << false;
    QTest::newRow("a new file not of the pattern") << QByteArray(magic + "forward\npage.htm notes.txt -\nend\n")
                                                   << "own" << false;
    // Readable and put in place are separate matters: here the journal is accepted and removed,
    // yet the page keeps its content and the link stays.
    QTest::newRow("a good journal, its new file a link") << good << "link" << true;
    QTest::newRow("a good journal, its new file not the writer's") << good << "foreign" << true;
}

void TestAtomicFile::journalNotOfTheWriterIsLeftAlone()
{
    QFETCH(QByteArray, journal);
    QFETCH(QString, newFile);
    QFETCH(bool, readable);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString page = root.filePath(QStringLiteral("page.htm"));
    QVERIFY(Fixture::WriteFile(page, Signature + "earlier\r\n"));
    // This file begins with the signature, so in the row that names it as the new file only its
    // name can disqualify it.
    QVERIFY(Fixture::WriteFile(root.filePath(QStringLiteral("notes.txt")), Signature + "notes\r\n"));
    const QString partial = Files::PartialFileName(QStringLiteral("page.htm"), 0x00c0ffeeu);
    QVERIFY(Put(newFile, root.filePath(partial)));
    const QString journalName = Files::JournalFileName(QStringLiteral("page.htm"), 0x0badf00du);
    // The journal is written after the files it names. A row without %N, such as the notes.txt
    // one, goes in unchanged.
    QVERIFY(Fixture::WriteFile(root.filePath(journalName), journal.replace("%N", QFile::encodeName(partial))));
    QDir dir(root.path());
    QStringList before = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System);

    const Files::Interrupted outcome = Files::FinishInterruptedCommit(page, Signature);
    QCOMPARE(outcome, readable ? Files::Interrupted::Finished : Files::Interrupted::Unreadable);
    // Nothing is put in place, nothing but a journal carried out goes.
    QCOMPARE(Fixture::ReadFile(page), Signature + "earlier\r\n");
    // Only the journal may vanish, and only when it was readable; the new file must remain in both
    // cases.
    if (readable)
        before.removeOne(journalName);
    QCOMPARE(dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System), before);
}

// The guiless main creates a QCoreApplication, so the tests need no display. The moc output is
// included below because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestAtomicFile)
#include "tst_atomicfile.moc"
