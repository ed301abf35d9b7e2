#pragma once
// A Create in two halves, for the window (which runs the first on a worker behind a progress
// dialog) and for the command line: Prepare makes the page's thumbnails, when the album asks for
// them, and composes and writes every page to its temporary file; Finish puts the pages in place
// and then clears the thumbnails that no page uses any more. Until Finish, nothing a page or a
// browser already relies on has changed: new thumbnails have names of their own.

#include "core/AlbumModel.h"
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

    bool Cancelled() const { return Pages.Cancelled || Thumbnails.Cancelled; }
    bool Ok() const { return !Cancelled() && Thumbnails.Ok() && Pages.Ok(); }
    // After a failure: the title and sentence of the message box.
    QString ErrorTitle() const;
    QString ErrorMessage() const;
    // After a success: what the user should know (pages no longer linked, photos that could
    // not be read and are shown as they are); empty when there is nothing to tell.
    QString Notice() const;
};

// The prepared pages between the two halves.
struct Prepared {
    Album Source;
    PageSet::PreparedPages Pages;
    Outcome Result;
};

// Sets outputPath to the album's output file, makes the thumbnails and prepares every page.
// May run on any thread; progress may be null.
void Prepare(const Album& album, QString& outputPath, Prepared& prepared, Progress* progress = nullptr);

// Puts what Prepare made in place (nothing after a failure or a cancel: the temporary files are
// removed) and clears the thumbnails no page uses.
Outcome Finish(Prepared& prepared);

// Both halves, for a caller that shows no progress.
Outcome Run(const Album& album, QString& outputPath);

}  // namespace PageCreation
