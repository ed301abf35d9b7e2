#pragma once
// Test only, POSIX systems: what the file-safety tests put where a page or a thumbnail would go
// (special files), and the restart of a test program with the fault injection library preloaded.

#include <QString>

namespace PosixFiles {

// Binds a Unix socket at path (and closes it: the socket file stays). False when it failed.
bool MakeSocket(const QString& path);

// When library is not loaded into this process yet, starts the program again with it preloaded
// (and the sanitizers told that their runtime no longer comes first); returns only when the
// library is loaded, or when the restart failed (false). loadedSymbol: a symbol the library
// defines, by which it is found.
bool RunWithPreloaded(const char* library, const char* loadedSymbol, char* argv[]);

}  // namespace PosixFiles
