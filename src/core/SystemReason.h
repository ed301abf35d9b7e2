#pragma once
// The operating system's reason for a failed file operation, as the user is told it. A full
// disk gets a sentence of its own: the system's text alone reads as a fault of the program.

#include <QString>

namespace Files {

// error is errno on POSIX systems (and GetLastError()'s value mapped by the caller on Windows).
QString SystemReason(int error);

}  // namespace Files
