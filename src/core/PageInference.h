#pragma once
// What an album is, from the pages read: every value a page shows, and what no page states
// inferred where the pages show it (a cell written with empty references says that both blank
// rules were off; a written picture that is missing says that missing files were not blanked)
// and otherwise its start value, with a note for the user of each thing the pages could not tell.

#include "core/PageParser.h"
#include "core/PageReader.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace PageInference {

// The album of pages read and joined (the first at firstPage, at least one), with the notes of
// what they could not tell; joinNotes say why a page that the last one leads to was not joined.
PageReader::ReadResult Assemble(const std::vector<PageParser::PageRead>& pages, const QString& firstPage,
                                const QStringList& joinNotes);

// Adds to notes the note of the settings that lie outside what the window's controls can set,
// which the window would change; none when all lie inside.
void RangeNotes(const AlbumSettings& settings, QStringList* notes);

}  // namespace PageInference
