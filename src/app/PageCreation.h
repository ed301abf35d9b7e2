#pragma once
// A Create in two halves, for the window (which runs the first on a worker behind a progress
// dialog) and for the command line: Prepare makes the page's thumbnails and web copies, when the
// album asks for them, reads the shapes of its photos when the page shows them (the responsive
// style, or the classic page keeping the photos' aspect), and composes and writes every page to
// its temporary file, the photo pages of the responsive style too; Finish puts the pages in place
// and then clears the thumbnails, copies and photo pages that no page uses any more. Until
// Finish, nothing a page or a browser already relies on has changed: new thumbnails and copies
// have names of their own.
//
// A Create holds the lock of its page's folder from its first thumbnail to its last clean-up
// (one Create of a page at a time), and refuses, before it touches anything, a page that would
// stand where one of the album's own files stands. A file at a page's path that the program
// did not write is replaced only when the caller says the user agreed.

#include "core/AlbumModel.h"
#include "core/CreateLock.h"
#include "core/PageSet.h"
#include "images/PageThumbnails.h"

#include <QString>

#include <atomic>

namespace PageCreation {

// How far a Create has come: the thumbnails first, then the pages.
struct Progress {
    PageSet::Progress Thumbnails;
    PageSet::Progress Pages;
    std::atomic<bool> MakingPages{false};

    void Cancel()
    {
        Thumbnails.Cancel = true;
        Pages.Cancel = true;
    }
    bool Cancelled() const { return Thumbnails.Cancel || Pages.Cancel; }
};

// What a Create did, and what the user is told about it.
struct Outcome {
    PageSet::Result Pages;
    PageThumbnails::Made Thumbnails;
    // Set when the Create did not begin: another Create holds the folder, or a page would
    // replace one of the album's own files. Nothing was written.
    QString Refusal;
    // The images beyond the one page's grid, with several pages off: not on the page.
    int LeftOut = 0;
    qint64 Cells = 0;

    bool Cancelled() const { return Pages.Cancelled || Thumbnails.Cancelled; }
    bool Ok() const { return Refusal.isEmpty() && !Cancelled() && Thumbnails.Ok() && Pages.Ok(); }
    // After a failure: the title and sentence of the message box.
    QString ErrorTitle() const;
    QString ErrorMessage() const;
    // After a success: what the user should know (pages no longer linked, images beyond the
    // grid, photos that could not be read and are shown as they are, photos not there); empty
    // when there is nothing to tell.
    QString Notice() const;
};

// What the user has agreed to for one Create.
struct Consent {
    // Files at the pages' paths that the program did not write may be replaced.
    bool ReplaceOtherFiles = false;
};

// The prepared pages between the two halves.
struct Prepared {
    Album Source;
    Consent Agreed;
    PageWriter::PhotoViews Views;  // what the pages show of their photos
    PageSet::PreparedPages Pages;
    Outcome Result;
    Files::CreateLock Lock;  // held from Begin to the end of Finish
};

// The Create's first step, on the thread that will call Finish: takes the lock of the page's
// folder and makes the checks that need no file; false (with prepared.Result.Refusal) when the
// Create must not begin. albumFile: the album file the album was read from, or empty.
bool Begin(const Album& album, const QString& albumFile, const Consent& agreed, Prepared& prepared);

// After a Begin that succeeded: sets outputPath to the album's output file, makes the
// thumbnails and prepares every page. May run on any thread; progress may be null.
void Prepare(Prepared& prepared, QString& outputPath, Progress* progress = nullptr);

// Puts what Prepare made in place (nothing after a failure or a cancel: the temporary files are
// removed), clears the thumbnails no page uses and gives the lock back.
Outcome Finish(Prepared& prepared);

// The files at the pages' paths that the program did not write (regular files of the user's
// own), which a Create replaces only with Consent::ReplaceOtherFiles.
QStringList OtherFilesAtPages(const Album& album);
// The question for them, for the window.
QString ReplaceQuestion(const QStringList& files);

// Whether a Create of album is quick enough for its caller to run it at once (Run), without a
// progress that can stop it: a classic page on its own, with neither thumbnails, web copies nor
// shapes to read and no photo pages to write.
bool RunsAtOnce(const Album& album);

// The photos whose shapes the pages of album show: the grid's photos for the responsive style
// and for the classic page that keeps their aspect; none otherwise.
QStringList PhotosToMeasure(const Album& album);

// Every step, for a caller that shows no progress.
Outcome Run(const Album& album, const QString& albumFile, QString& outputPath, const Consent& agreed = {});

}  // namespace PageCreation
