#pragma once
// How QCOMPARE shows the album's own values when two of them differ: a colour as the page
// writes it, an alignment by its name. Found by argument-dependent lookup; include it in a test
// that compares these.

#include "core/AlbumModel.h"

char* toString(const Rgb& color);
char* toString(HorizontalAlign align);
char* toString(VerticalAlign align);
