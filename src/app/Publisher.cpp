/*
 * Makes a destination hold the files of an album's pages, sending what differs and removing what
 * the album no longer uses. Run creates the pages, collects and digests their files and hands them
 * to PublishFiles, which lets a Publication do the work through a Transport. Publication first
 * looks at the destination and compares it with the record and the new files; a file there that
 * cannot be shown to be the program's own stops the publish before anything is sent. The changes
 * then follow a fixed order: an incomplete record, pictures, pages, removals, and last the
 * complete record. Wherever it stops, the record at the destination still covers what the program
 * put there, so the next publish can go on from it.
 */
#include "app/Publisher.h"

#include "app/LocalFolderTransport.h"
#include "core/CreateLock.h"
#include "core/PageTargets.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QMap>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSet>

#include <algorithm>

namespace Publish {

namespace {

constexpr int MaxListed = 10;

// Gives "a/b" for "a/b/c.jpg", and an empty string for "index.html", which is the key of the
// destination's own folder in m_folders.
QString ParentOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash);
}

QString NameOf(const QString& path)
{
    // Without a slash lastIndexOf gives -1, so mid starts at 0 and the whole path is the name.
    return path.mid(path.lastIndexOf(u'/') + 1);
}

QString InFolder(const QString& folder, const QString& name)
{
    return folder.isEmpty() ? name : folder + u'/' + name;
}

// The folders a path lies in, the outermost first ("a/b/c.jpg" gives "a", "a/b").
QStringList FoldersOf(const QString& path)
{
    QStringList folders;
    qsizetype at = -1;
    while ((at = path.indexOf(u'/', at + 1)) >= 0)
        folders << path.left(at);
    return folders;
}

// Keeps a message short: of 12 items the first 10 are shown, one to a line, and a last line says
// that there are 2 more.
QString Listed(const QStringList& items)
{
    QStringList shown = items.mid(0, MaxListed);
    if (items.size() > MaxListed)
        shown << QCoreApplication::translate("Publisher", "ほか %1 件").arg(items.size() - MaxListed);
    return shown.join(u'\n');
}

// Counts in steps of 1024 with one decimal: 1000 stays in bytes, 1536 gives "1.5 KB" and 1572864
// gives "1.5 MB".
QString Bytes(qint64 bytes)
{
    if (bytes < 1024)
        return QCoreApplication::translate("Publisher", "%1 バイト").arg(bytes);
    if (bytes < 1024 * 1024)
        return QStringLiteral("%1 KB").arg(double(bytes) / 1024, 0, 'f', 1);
    return QStringLiteral("%1 MB").arg(double(bytes) / (1024 * 1024), 0, 'f', 1);
}

// Makes the temporary names of one publish differ from those of another, and from leftovers, with
// a different number for each name.
quint32 Nonce()
{
    return QRandomGenerator::global()->generate();
}

// What a folder at the destination holds, as far as the publish has looked.
struct Listing {
    bool Missing = false;  // not there
    bool Blocked = false;  // something else than a folder stands at its name, or on the way
    QHash<QString, Transport::Entry> Entries;
};

// What stands at the destination after a publish that stopped.
enum class Site { Untouched, PagesAsBefore, PagesPartly, PagesNew };

// One publish to one destination, used for a single Go(). It keeps references to the files, the
// transport and the hooks, so they must outlive it. Look, ClearLeftovers, Compare and Change run
// in that order, each relying on the members the earlier ones filled.
class Publication {
public:
    Publication(const FileSet& files, Transport& transport, Questions* questions, Progress* progress, const Hooks& hooks)
        : m_files(files), m_transport(transport), m_questions(questions), m_progress(progress), m_hooks(hooks)
    {
    }

    Outcome Go();

private:
    // Without a progress there is nothing to cancel by, so the publish then runs to its end.
    bool Cancelled() const { return m_progress && m_progress->Cancel.load(); }
    void SetStage(Stage stage)
    {
        if (m_progress) {
            m_progress->Step = int(stage);
            m_progress->Tell();
        }
    }
    // Returns false so that a step can end with "return Fail()". It takes the transport's last
    // failure, so it has to come before any further transport call that could put another sentence
    // there.
    bool Fail() { return Fail(m_transport.Failure()); }
    bool Fail(const QString& sentence)
    {
        m_out.Failure = sentence;
        return false;
    }
    bool Look();
    bool ClearLeftovers();
    bool Compare();
    bool WriteRecord(const Record& record);
    // Sends file under its sending name; temporary is set to that name.
    bool Send(const LocalFile& file, QString& temporary);
    bool PutInPlace(const LocalFile& file, const QString& temporary, bool replace);
    bool Change();

    // Answers from the listings made by Look, without asking the transport. Null means either that
    // the folder was not looked at or that it holds no such name. The pointer leads into m_folders
    // and is good until that listing changes.
    const Transport::Entry* EntryAt(const QString& path) const
    {
        const auto listing = m_folders.constFind(ParentOf(path));
        if (listing == m_folders.constEnd())
            return nullptr;
        const auto entry = listing->Entries.constFind(NameOf(path));
        return entry == listing->Entries.constEnd() ? nullptr : &entry.value();
    }

    const FileSet& m_files;
    Transport& m_transport;
    Questions* m_questions;
    Progress* m_progress;
    const Hooks& m_hooks;
    Outcome m_out;
    // Moves forward as Change passes each point, and picks the sentence that Go adds to a failure.
    Site m_site = Site::Untouched;

    QMap<QString, Listing> m_folders;  // by path, "" for the destination's folder
    bool m_haveRecord = false;
    Record m_old;
    // Every version the record lists for a path. The record of an interrupted publish may give
    // two, the old content and the new, and either one marks the file there as the program's own.
    QHash<QString, std::vector<RecordedFile>> m_recorded;

    struct Sending {
        const LocalFile* File = nullptr;
        bool Replace = false;  // something of ours stands at its path
    };
    // The files to send, as pointers into m_files, in the order of that set.
    std::vector<Sending> m_sends;
    QStringList m_removals;
    QStringList m_newFolders;
    // Paths where a file of this publish would land on something that is not known to be the
    // program's. One entry is enough to stop the publish.
    QStringList m_foreign;
};

// Fills m_old, m_recorded and m_folders by reading alone. A destination without a record is a
// first publish: m_old stays empty and complete, so whatever stands there is unknown to the
// program.
bool Publication::Look()
{
    std::vector<Transport::Entry> entries;
    bool missing = false;
    if (!m_transport.List(QString(), entries, &missing))
        return Fail();
    Listing& root = m_folders[QString()];
    for (const Transport::Entry& entry : entries)
        root.Entries.insert(entry.Name, entry);

    // The record, when there is one.
    if (const Transport::Entry* record = EntryAt(RecordName)) {
        if (record->Type != Transport::Kind::File)
            return Fail(QCoreApplication::translate("Publisher", "公開先の %1 はファイルではありません。公開の記録のはずの名前なので、公開をやめました。何も送っていません。")
                            .arg(RecordName));
        QByteArray content;
        if (!m_transport.Read(RecordName, MaxRecordBytes, content))
            return Fail();
        const ParsedRecord parsed = ParseRecord(content);
        // An unreadable record cannot be treated as a missing one: the program would lose track of
        // its own files, so the publish stops here.
        if (!parsed.Ok) {
            return Fail(QCoreApplication::translate("Publisher", "公開先の記録 (%1) を読めません: %2\n何を公開したかがわからないため、公開をやめました。何も送っていません。"
                                       "記録を直すか、公開先の中身を確かめてから記録を削除してください。")
                            .arg(RecordName, parsed.Problem));
        }
        m_old = parsed.Value;
        m_haveRecord = true;
    }
    for (const RecordedFile& file : m_old.Files)
        m_recorded[file.Path].push_back(file);

    // Every folder a file of this publish or of the record lies in, and the folders the record
    // names, each looked at once, the outer ones first.
    QSet<QString> needed;
    for (const LocalFile& file : m_files.Files)
        for (const QString& folder : FoldersOf(file.Path))
            needed.insert(folder);
    for (const RecordedFile& file : m_old.Files)
        for (const QString& folder : FoldersOf(file.Path))
            needed.insert(folder);
    for (const QString& folder : m_old.Folders) {
        needed.insert(folder);
        for (const QString& outer : FoldersOf(folder))
            needed.insert(outer);
    }
    QStringList folders(needed.begin(), needed.end());
    // Sorted by depth so that a folder's parent is already in m_folders when its turn comes: "b"
    // (no slash) goes before "a/c" (one slash), though plain name order would put it after.
    std::sort(folders.begin(), folders.end(), [](const QString& a, const QString& b) {
        const qsizetype depthA = a.count(u'/');
        const qsizetype depthB = b.count(u'/');
        return depthA != depthB ? depthA < depthB : a < b;
    });
    for (const QString& folder : folders) {
        const Listing parent = m_folders.value(ParentOf(folder));
        Listing& listing = m_folders[folder];
        // What lies below a missing or blocked folder shares its state and is not listed. For a
        // link at "a", "a" and "a/b" both become blocked, so the publish does not reach through
        // the link.
        if (parent.Missing || parent.Blocked) {
            listing.Missing = parent.Missing;
            listing.Blocked = parent.Blocked;
            continue;
        }
        const auto entry = parent.Entries.constFind(NameOf(folder));
        if (entry == parent.Entries.constEnd()) {
            listing.Missing = true;
            continue;
        }
        if (entry->Type != Transport::Kind::Folder) {
            listing.Blocked = true;
            continue;
        }
        if (!m_transport.List(folder, entries, &missing))
            return Fail();
        listing.Missing = missing;
        for (const Transport::Entry& each : entries)
            listing.Entries.insert(each.Name, each);
    }
    return true;
}

// Runs before Compare and keeps the listings in step with each rename and removal, so that an old
// file put back under its name is compared like any other. It covers just the folders Look has
// listed.
bool Publication::ClearLeftovers()
{
    for (auto folder = m_folders.begin(); folder != m_folders.end(); ++folder) {
        // A copy to loop over, since the loop adds to and removes from the folder's own entries.
        const QHash<QString, Transport::Entry> entries = folder->Entries;
        for (const Transport::Entry& entry : entries) {
            bool aside = false;
            QString original;
            if (entry.Type != Transport::Kind::File || !IsPublishLeftover(entry.Name, &aside, &original))
                continue;
            const QString path = InFolder(folder.key(), entry.Name);
            // Three cases: an aside file whose name is free goes back to it; an aside file whose
            // name is taken is removed, as the replacement did get its place; and one whose
            // original name was cut cannot be put back, so it is removed like a half-sent file.
            if (aside && !original.isEmpty() && !folder->Entries.contains(original)) {
                // An old file set aside by a replacement that stopped half way: back to its name.
                if (!m_transport.Rename(path, InFolder(folder.key(), original)))
                    return Fail();
                Transport::Entry back = entry;
                back.Name = original;
                folder->Entries.insert(original, back);
            } else if (!m_transport.Remove(path)) {
                return Fail();
            }
            folder->Entries.remove(entry.Name);
        }
    }
    return true;
}

// Sorts each path into unchanged, to send, to remove, changed there or foreign, and changes
// nothing at the destination. The cheap tests on kind and size come first, because Digest reads
// the whole file there. Foreign paths are gathered to the end, so that one message can name them
// together.
bool Publication::Compare()
{
    QSet<QString> publishing;
    for (const LocalFile& file : m_files.Files) {
        publishing.insert(file.Path);
        const Listing& listing = m_folders[ParentOf(file.Path)];
        if (listing.Blocked) {
            m_foreign << file.Path + QCoreApplication::translate("Publisher", " (その途中にフォルダーでないものがあります)");
            continue;
        }
        const Transport::Entry* entry = EntryAt(file.Path);
        if (!entry) {
            m_sends.push_back({&file, false});
            for (const QString& folder : FoldersOf(file.Path))
                if (m_folders.value(folder).Missing && !m_newFolders.contains(folder))
                    m_newFolders << folder;
            continue;
        }
        if (entry->Type != Transport::Kind::File) {
            m_foreign << file.Path + QCoreApplication::translate("Publisher", " (ファイルではありません)");
            continue;
        }
        const std::vector<RecordedFile>& known = m_recorded.value(file.Path);
        // A complete record that lists this very content, of the size that stands there.
        if (m_old.Complete && known.size() == 1 && known.front().Sha256 == file.Sha256 && known.front().Size == entry->Size
            && entry->Size == file.Size) {
            ++m_out.Unchanged;
            continue;
        }
        // A file of a size that fits neither the new content nor a recorded version is foreign
        // without being read. With 500 bytes to send and 480 recorded, a file of 480 there goes on
        // to the digest, while one of 510 stops here.
        const bool sizeFits = entry->Size == file.Size
                              || std::any_of(known.begin(), known.end(),
                                             [entry](const RecordedFile& each) { return each.Size == entry->Size; });
        if (!sizeFits) {
            m_foreign << file.Path;
            continue;
        }
        QByteArray there;
        if (!m_transport.Digest(file.Path, there))
            return Fail();
        // Holds for a file the record does not list, too: with the very same content there is
        // nothing to overwrite, and the next record takes it in as the program's own.
        if (there == file.Sha256 && entry->Size == file.Size) {
            ++m_out.Unchanged;  // what would be sent is there already (an earlier publish stopped after it)
            continue;
        }
        // The file there is an earlier version that the program published, so it may be replaced.
        // Any other content was put there or edited by someone else.
        if (std::any_of(known.begin(), known.end(), [&there](const RecordedFile& each) { return each.Sha256 == there; }))
            m_sends.push_back({&file, true});
        else
            m_foreign << file.Path;
    }
    // What the record lists and the album no longer uses: removed when it is still what was
    // published; left alone when it was changed there since.
    for (auto it = m_recorded.constBegin(); it != m_recorded.constEnd(); ++it) {
        const QString& path = it.key();
        if (publishing.contains(path))
            continue;
        const Listing& listing = m_folders[ParentOf(path)];
        const Transport::Entry* entry = EntryAt(path);
        // Already gone from the destination, so there is nothing to remove, and the path drops out
        // of the next record.
        if (listing.Missing || listing.Blocked || !entry)
            continue;
        const std::vector<RecordedFile>& known = it.value();
        if (entry->Type != Transport::Kind::File
            || std::none_of(known.begin(), known.end(), [entry](const RecordedFile& each) { return each.Size == entry->Size; })) {
            // Such a file is not in the next record either, so later publishes no longer count it
            // as the program's own.
            m_out.ChangedThere << path;
            continue;
        }
        QByteArray there;
        if (!m_transport.Digest(path, there))
            return Fail();
        if (std::any_of(known.begin(), known.end(), [&there](const RecordedFile& each) { return each.Sha256 == there; }))
            m_removals << path;
        else
            m_out.ChangedThere << path;
    }
    m_removals.sort();
    m_out.ChangedThere.sort();
    // Outer folders first, because MakeFolder is called in this order: "a" has to exist before
    // "a/b" is made.
    std::sort(m_newFolders.begin(), m_newFolders.end(),
              [](const QString& a, const QString& b) { return a.count(u'/') != b.count(u'/') ? a.count(u'/') < b.count(u'/') : a < b; });
    if (!m_foreign.isEmpty()) {
        return Fail(QCoreApplication::translate("Publisher", "公開先の次の場所に、このプログラムが公開したものではないもの (または公開したあとで変更されたもの) があります:\n%1\n\n"
                                   "公開すると置き換えてしまうため、公開をやめました。何も送っていません。"
                                   "公開先でこれらを削除するか名前を変えてから、もう一度公開してください。")
                        .arg(Listed(m_foreign)));
    }
    return true;
}

// Written under a sending name first and then moved over the old record, so an upload that breaks
// off leaves the record of before in place.
bool Publication::WriteRecord(const Record& record)
{
    const QString temporary = SendingName(RecordName, Nonce());
    if (!m_transport.Write(temporary, QString(), ComposeRecord(record), {}))
        return Fail();
    const bool placed = m_haveRecord ? m_transport.Replace(temporary, RecordName, AsideName(RecordName, Nonce()))
                                     : m_transport.Rename(temporary, RecordName);
    if (!placed) {
        // Fetched before Remove, whose own failure could otherwise take the place of the reason
        // the user needs.
        const QString failure = m_transport.Failure();
        m_transport.Remove(temporary);
        return Fail(failure);
    }
    // From here on a record stands there, so the second one of this publish has to replace it; a
    // plain rename needs a free name.
    m_haveRecord = true;
    return true;
}

// Uploads beside the final name, so that what stands there stays whole during the transfer. On a
// failure the transport clears away the incomplete file, and BytesSent keeps its value from before
// this file.
bool Publication::Send(const LocalFile& file, QString& temporary)
{
    temporary = InFolder(ParentOf(file.Path), SendingName(NameOf(file.Path), Nonce()));
    const qint64 before = m_out.BytesSent;
    const bool sent = m_transport.Write(temporary, file.Source, QByteArray(), [this, before](qint64 bytes) {
        if (m_progress) {
            m_progress->BytesDone = before + bytes;
            m_progress->Tell();
        }
    });
    if (!sent)
        return Fail();
    m_out.BytesSent += file.Size;
    if (m_progress) {
        m_progress->BytesDone = m_out.BytesSent;
        m_progress->FilesDone.fetch_add(1);
        m_progress->Tell();
    }
    return true;
}

// Gives an uploaded file its final name. When that fails it removes the temporary file itself, so
// the caller must not remove it again.
bool Publication::PutInPlace(const LocalFile& file, const QString& temporary, bool replace)
{
    const bool placed =
        replace ? m_transport.Replace(temporary, file.Path, InFolder(ParentOf(file.Path), AsideName(NameOf(file.Path), Nonce())))
                : m_transport.Rename(temporary, file.Path);
    if (!placed) {
        const QString failure = m_transport.Failure();
        m_transport.Remove(temporary);
        return Fail(failure);
    }
    ++m_out.Sent;
    if (m_hooks.AfterFile)
        m_hooks.AfterFile(file.Path);
    return true;
}

// Does the changes in an order that can stop between any two steps. Recording both versions before
// the first file moves is what lets the next publish recognise each file, whichever version it
// finds.
bool Publication::Change()
{
    Record next;
    next.Complete = true;
    for (const LocalFile& file : m_files.Files)
        next.Files.push_back({file.Path, file.Size, file.Sha256});
    // The folders the program made: those of the record that are still there, and the new ones.
    for (const QString& folder : m_old.Folders) {
        const Listing& listing = m_folders[folder];
        if (!listing.Missing && !listing.Blocked)
            next.Folders << folder;
    }
    next.Folders += m_newFolders;
    next.Folders.sort();
    next.Folders.removeDuplicates();

    if (m_sends.empty() && m_removals.isEmpty()) {
        // Nothing to send: the record is written only when it would say something new.
        Record old = m_old;
        old.Folders.sort();
        // Compared as composed text, so the complete mark counts as well: after an interrupted
        // publish whose files all arrived there is nothing to send, but the record still says
        // incomplete and is replaced by a complete one.
        if (!m_haveRecord || !(ComposeRecord(old) == ComposeRecord(next)))
            return WriteRecord(next);
        return true;
    }

    // While the site changes, the record lists both what stands there and what comes.
    Record changing;
    changing.Complete = false;
    changing.Files = m_old.Files;
    changing.Files.insert(changing.Files.end(), next.Files.begin(), next.Files.end());
    changing.Folders = next.Folders;
    if (!WriteRecord(changing))
        return false;
    m_site = Site::PagesAsBefore;

    // The totals are set before the stage changes, so that the first report of the new stage
    // already carries them.
    if (m_progress) {
        qint64 bytes = 0;
        for (const Sending& send : m_sends)
            bytes += send.File->Size;
        m_progress->FilesTotal = int(m_sends.size());
        m_progress->BytesTotal = bytes;
        m_progress->FilesDone = 0;
        m_progress->BytesDone = 0;
    }
    SetStage(Stage::Sending);
    for (const QString& folder : m_newFolders) {
        if (!m_transport.MakeFolder(folder))
            return Fail();
    }
    // The pictures and every other file, each in its place as soon as it is whole: pages of
    // before show none of them that is new, and one that changed is whole at every moment.
    for (const Sending& send : m_sends) {
        if (send.File->Rank != 0)
            continue;
        if (Cancelled()) {
            m_out.Cancelled = true;
            return false;
        }
        QString temporary;
        if (!Send(*send.File, temporary) || !PutInPlace(*send.File, temporary, send.Replace))
            return false;
    }
    // The pages, each whole under its sending name before the first takes its own.
    std::vector<std::pair<const Sending*, QString>> pages;
    // Removes the uploaded pages that never got their final names, on each way out of this
    // function. A temporary name is cleared once its page is in place, so after a full run nothing
    // is left for it to remove.
    const auto dropPages = qScopeGuard([&] {
        for (const auto& [send, temporary] : pages)
            if (!temporary.isEmpty())
                m_transport.Remove(temporary);
    });
    for (const Sending& send : m_sends) {
        if (send.File->Rank == 0)
            continue;
        if (Cancelled()) {
            m_out.Cancelled = true;
            return false;
        }
        QString temporary;
        if (!Send(*send.File, temporary))
            return false;
        pages.emplace_back(&send, temporary);
    }
    // Pages take their names in order of rank, and pages of equal rank keep the order of the file
    // set. Cancel is no longer asked from here on, as stopping among these renames would leave old
    // and new pages side by side.
    std::stable_sort(pages.begin(), pages.end(),
                     [](const auto& a, const auto& b) { return a.first->File->Rank < b.first->File->Rank; });
    for (auto& [send, temporary] : pages) {
        if (!PutInPlace(*send->File, temporary, send->Replace)) {
            temporary.clear();  // removed by PutInPlace
            return false;
        }
        temporary.clear();
        // Set after the first page is in place: if that first rename fails, the pages are still
        // those of before and the message says so.
        m_site = Site::PagesPartly;
    }
    m_site = Site::PagesNew;

    SetStage(Stage::Removing);
    // Removals wait until every new page stands, because a page of before may still use these
    // files.
    for (const QString& path : m_removals) {
        if (!m_transport.Remove(path))
            return Fail();
        ++m_out.Removed;
    }
    // Folders the program made that hold nothing of the album any more: removed when empty.
    QSet<QString> used;
    for (const LocalFile& file : m_files.Files)
        for (const QString& folder : FoldersOf(file.Path))
            used.insert(folder);
    QStringList deepestFirst = next.Folders;
    // Inner folders first: "a" can become empty only after "a/b" is gone. A folder that stays,
    // because it holds something else, remains in the record and is tried again by the next
    // publish.
    std::sort(deepestFirst.begin(), deepestFirst.end(),
              [](const QString& a, const QString& b) { return a.count(u'/') > b.count(u'/'); });
    for (const QString& folder : deepestFirst) {
        if (!used.contains(folder) && m_transport.RemoveEmptyFolder(folder))
            next.Folders.removeAll(folder);
    }
    return WriteRecord(next);
}

// Returns the outcome with Published set only when every step succeeded. A failure before Change
// goes back as it is; one inside Change also gets a sentence on the state the destination was left
// in.
Outcome Publication::Go()
{
    m_out.Where = m_transport.Where();
    SetStage(Stage::Connecting);
    if (!m_transport.Open(m_questions)) {
        Fail();
        return m_out;
    }
    // Made only after Open has succeeded, so Close runs on every later return but not after a
    // failed Open.
    const auto close = qScopeGuard([this] { m_transport.Close(); });
    SetStage(Stage::Comparing);
    if (!Look() || !ClearLeftovers() || !Compare())
        return m_out;
    if (!Change()) {
        if (m_out.Cancelled)
            m_out.Failure.clear();
        // What stands there since, for the message.
        switch (m_site) {
        case Site::Untouched:
            m_out.Failure += QCoreApplication::translate("Publisher", "\n\n公開先は何も変わっていません。");
            break;
        case Site::PagesAsBefore:
            m_out.Failure += QCoreApplication::translate("Publisher", "\n\n公開先のページは以前のままで、ページが使うファイルもそろっています。"
                                            "もう一度公開すると、続きから送ります。");
            break;
        case Site::PagesPartly:
            m_out.Failure += QCoreApplication::translate("Publisher", "\n\n公開先のページの一部はすでに新しくなっています。もう一度公開すると、残りを送ります。");
            break;
        case Site::PagesNew:
            m_out.Failure += QCoreApplication::translate("Publisher", "\n\nページはすべて新しくなりましたが、後片付けが済んでいません。"
                                            "もう一度公開すると片付けます。");
            break;
        }
        // The sentences above begin with two line breaks to stand apart from a failure. After a
        // cancel no failure precedes them, so the breaks are cut, and FailureMessage puts its own
        // single one in.
        if (m_out.Cancelled)
            m_out.Failure = m_out.Failure.trimmed();
        return m_out;
    }
    m_out.Published = true;
    SetStage(Stage::Finished);
    return m_out;
}

}  // namespace

QString Outcome::Summary() const
{
    QStringList parts;
    if (Sent == 0 && Removed == 0)
        parts << QCoreApplication::translate("Publisher", "%1 に公開しました。公開先はすでに最新で、送ったファイルはありません。").arg(Where);
    else
        parts << QCoreApplication::translate("Publisher", "%1 に公開しました。送ったファイル: %2 (%3)、変わらないファイル: %4、削除したファイル: %5")
                     .arg(Where)
                     .arg(Sent)
                     .arg(Bytes(BytesSent))
                     .arg(Unchanged)
                     .arg(Removed);
    if (!MissingMessage.isEmpty())
        parts << MissingMessage;
    if (!ChangedThere.isEmpty())
        parts << QCoreApplication::translate("Publisher", "次のファイルはもう使われていませんが、公開したあとで公開先で変更されているため、削除していません:\n%1")
                     .arg(Listed(ChangedThere));
    return parts.join(QStringLiteral("\n\n"));
}

QString Outcome::FailureMessage() const
{
    if (Cancelled)
        return QCoreApplication::translate("Publisher", "公開を中止しました。") + (Failure.isEmpty() ? QString() : u'\n' + Failure);
    return Failure;
}

Outcome PublishFiles(const FileSet& files, Transport& transport, Questions* questions, Progress* progress,
                     const Hooks& hooks)
{
    return Publication(files, transport, questions, progress, hooks).Go();
}

std::unique_ptr<Transport> TransportFor(const Destination& destination, const SshSettings& ssh)
{
    if (destination.Type == Destination::Kind::Sftp)
        return std::make_unique<SftpTransport>(destination, ssh);
    return std::make_unique<LocalFolderTransport>(destination.Folder);
}

QString JobOutcome::ErrorTitle() const
{
    if (CreateFailed())
        return Created.ErrorTitle();
    return QCoreApplication::translate("Publisher", "公開できません");
}

QString JobOutcome::ErrorMessage() const
{
    if (CreateFailed())
        return Created.ErrorMessage() + QCoreApplication::translate("Publisher", "\n\n公開はしていません。");
    return Published.FailureMessage();
}

QString JobOutcome::Notice() const
{
    QStringList parts;
    if (const QString created = Created.Notice(); !created.isEmpty())
        parts << created;
    parts << Published.Summary();
    return parts.join(QStringLiteral("\n\n"));
}

// Does the whole job on the calling thread and blocks until it is over. Each step that fails
// returns at once, and the outcome tells whether creating the pages or publishing them went wrong.
// Both questions and progress may be null.
JobOutcome Run(Job& job, Questions* questions, Progress* progress, const Hooks& hooks)
{
    JobOutcome out;
    // Set here for the returns below that come before PublishFiles, which fills it again from the
    // transport.
    out.Published.Where = job.To.Text();
    if (!job.To.IsSet()) {
        out.Published.Failure = QCoreApplication::translate("Publisher", "公開先が決まっていません。");
        return out;
    }
    // The pages as 作成 makes them; the lock of their folder is kept until the publish ends,
    // so that no Create changes them while they are sent.
    PageCreation::Prepared prepared;
    if (progress) {
        progress->Step = int(Stage::Creating);
        progress->Tell();
    }
    if (!PageCreation::Begin(job.Source, job.AlbumFile, job.Agreed, prepared)) {
        out.Created = prepared.Result;
        return out;
    }
    QString outputPath;
    PageCreation::Prepare(prepared, outputPath, progress ? &progress->Create : nullptr);
    // Moved into a local variable, so the lock lives until Run returns, whichever return that is.
    Files::CreateLock lock = std::move(prepared.Lock);
    out.Created = PageCreation::Finish(prepared);
    if (!out.Created.Ok()) {
        if (out.Created.Cancelled())
            out.Published.Cancelled = true;
        return out;
    }

    if (progress) {
        progress->Step = int(Stage::Reading);
        progress->Tell();
    }
    FileSet files = CollectFiles(PageTargets::PagePaths(job.Source));
    if (!files.Ok()) {
        out.Published.Failure = files.Problem();
        return out;
    }
    DigestCache cache(DigestCache::FileFor(job.CacheFolder, files.Root));
    const bool digested = DigestFiles(files, cache, {}, [progress] { return progress && progress->Cancel.load(); });
    // Saved before the result is looked at, so a cancelled or failed pass saves the cache as well.
    cache.Save();
    if (!digested) {
        if (progress && progress->Cancel.load())
            out.Published.Cancelled = true;
        else
            out.Published.Failure = files.ReadFailure + QCoreApplication::translate("Publisher", "\n\n何も送っていません。");
        return out;
    }
    const std::unique_ptr<Transport> transport = TransportFor(job.To, job.Ssh);
    const QString missing = files.MissingMessage();
    out.Published = PublishFiles(files, *transport, questions, progress, hooks);
    // Set after the call, since the assignment above replaces Published as a whole.
    out.Published.MissingMessage = missing;
    return out;
}

}  // namespace Publish
