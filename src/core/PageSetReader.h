#pragma once
// Reading an album written on several pages ("index.htm", "index-2.htm", ...) back as one
// album: the pages are joined as long as each one leads to the next by the writer's name for it
// (PageSet::PagePath) and back to the one before, with the same settings; also when the page
// opened is one of the later ones. A page that does not join is left out, and the notes say why.

#include "core/PageReader.h"

#include <QString>

namespace PageSetReader {

// The album of the page file at page (an absolute path) and of the pages of the same album
// that it leads to.
PageReader::ReadResult Read(const QString& page);

}  // namespace PageSetReader
