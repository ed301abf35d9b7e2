#pragma once
// The metadata library keeps a few things of its own for the whole process: its XMP toolkit
// must be set up once before any thread reads a file, and it writes warnings about odd files to
// the standard error stream unless told not to. Every reader of metadata calls this first.

namespace Exiv2Setup {

// Sets the library up, once for the process; safe from any thread at any time.
void Prepare();

}  // namespace Exiv2Setup
