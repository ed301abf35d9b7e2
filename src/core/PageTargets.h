#pragma once
// Where a Create may put an album's pages. An album file can come from anyone, and its output
// says where its pages go: nothing may let it replace the album's own files, and a place the
// user did not choose in this window is shown to them before anything is written there.

#include "core/AlbumModel.h"

#include <QString>
#include <QStringList>

namespace PageTargets {

// The paths of the pages a Create of album writes, the first page first.
QStringList PagePaths(const Album& album);

// The files of the album that no page may replace: the album file (empty: none), the list's
// images, both illustrations, the background image and the link images.
QStringList OwnFiles(const Album& album, const QString& albumFile);

// A sentence naming the first page that would stand where one of the album's own files stands
// (the same file, by whatever path); empty when there is none.
QString OwnFileRefusal(const Album& album, const QString& albumFile);

// Whether pages written at page must first be shown to the user of an album read from a file
// in folder: the page lies outside that folder (neither in it nor below it), or below it only
// through a hidden folder (".ssh"), or has a hidden name or a name that does not end in .htm
// or .html (a page named ".profile" or "authorized_keys" is no page a browser opens).
bool NeedsConfirmation(const QString& page, const QString& folder);

// Why a place is shown first: the first of the reasons above that holds.
enum class Unusual { None, Outside, Hidden, NotAPageName };
Unusual UnusualPlace(const QString& page, const QString& folder);

// The question that shows the place and says why, for the window.
QString ConfirmationQuestion(const QString& page, const QString& folder);

}  // namespace PageTargets
