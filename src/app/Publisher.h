#pragma once
// A publish: the album's pages made as 作成 makes them, then the files they use sent to the
// album's destination, only what changed.
//
// At the destination, the record of the last publish (PublishRecord.h) says what the program
// put there. A file equal to what it would send is skipped; a file the album no longer uses is
// removed; a file the record does not list is never touched. A file standing at a path this
// publish would write that the record does not list, and that differs from what would go there,
// stops the publish before anything is sent (so does a folder or link in a file's place): the
// user removes or renames it there first.
//
// Every file goes under its sending name first and takes its own name only once it is whole:
// the pictures and other files first, one after the other, then the pages, each sent whole
// before the first of them takes its name, the album's first page last; files no longer used
// go after that, and the record last. Until then, the record lists both what stood at each path
// and what this publish puts there. So a visitor never sees a page whose pictures are not there
// yet, and a publish that is stopped (cancelled between files, the connection lost, the program
// ended) leaves every earlier page with every file it uses; the next publish finishes it.

#include "app/PageCreation.h"
#include "app/PublishDestination.h"
#include "app/PublishFiles.h"
#include "app/PublishRecord.h"
#include "app/PublishTransport.h"
#include "app/SftpTransport.h"
#include "core/AlbumModel.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

namespace Publish {

enum class Stage { Creating, Reading, Connecting, Comparing, Sending, Removing, Finished };

// How far a publish has come, for a window that shows it and may stop it.
struct Progress {
    std::atomic<int> Step{int(Stage::Creating)};
    std::atomic<int> FilesDone{0};
    std::atomic<int> FilesTotal{0};
    std::atomic<qint64> BytesDone{0};
    std::atomic<qint64> BytesTotal{0};
    std::atomic<bool> Cancel{false};
    // The Create's own, while the pages are made.
    PageCreation::Progress Create;
    // Told after each step, on the thread that made it; set before the work starts.
    std::function<void()> Stepped;

    Stage Current() const { return Stage(Step.load()); }
    void Tell()
    {
        if (Stepped)
            Stepped();
    }
};

// Test only: runs after each file has taken its own name at the destination (path as there).
struct Hooks {
    std::function<void(const QString& path)> AfterFile;
};

struct Outcome {
    bool Published = false;
    bool Cancelled = false;
    // The sentence for the user when the publish did not end: what failed, or why it was refused.
    QString Failure;
    QString Where;  // the destination, for messages
    int Sent = 0;
    int Unchanged = 0;
    int Removed = 0;
    qint64 BytesSent = 0;
    // Files the pages refer to that are not there: not sent.
    QString MissingMessage;
    // Files the record lists that were changed at the destination since: left there as they are.
    QStringList ChangedThere;

    // After a publish that ended: what was sent, removed and left, in a few lines.
    QString Summary() const;
    // After one that did not: the failure, and what stands at the destination since.
    QString FailureMessage() const;
};

// Publishes files (digested) through transport, which is opened, asked questions through
// questions (may be null) and closed.
Outcome PublishFiles(const FileSet& files, Transport& transport, Questions* questions, Progress* progress = nullptr,
                     const Hooks& hooks = {});

// The transport for a destination.
std::unique_ptr<Transport> TransportFor(const Destination& destination, const SshSettings& ssh);

// Everything one publish of an album needs.
struct Job {
    Album Source;
    QString AlbumFile;               // the album file it was read from, or empty
    PageCreation::Consent Agreed;    // for the Create
    Destination To;
    SshSettings Ssh = SshSettings::ForThisUser();
    QString CacheFolder;             // where the digests of the files are kept; empty: not kept
};

struct JobOutcome {
    PageCreation::Outcome Created;
    Outcome Published;
    bool CreateFailed() const { return !Created.Ok() && !Created.Cancelled(); }
    bool Ok() const { return Created.Ok() && Published.Published; }
    // The title and text of the message after a publish that did not end.
    QString ErrorTitle() const;
    QString ErrorMessage() const;
    // After one that did: what the Create and the publish have to tell.
    QString Notice() const;
};

// A whole publish, on the thread that calls it: the Create (holding the lock of the pages'
// folder throughout), then the files collected, digested and published.
JobOutcome Run(Job& job, Questions* questions, Progress* progress = nullptr, const Hooks& hooks = {});

}  // namespace Publish
