#pragma once
// The program's command line:
//   quillory [ALBUM]                        the window, with ALBUM open
//   quillory --write ALBUM [--output PAGE]  the page of ALBUM, written without any window
//   quillory --publish ALBUM [--to DESTINATION] [--accept-new-host-key]
//                                           the pages of ALBUM made and published
//   quillory --help | --version
// Writing exits with 0 when the page was written; otherwise it says why on standard error,
// exits with a status other than 0, and the earlier page stays as it was. Publishing exits as
// writing does, and with NotPublished when the pages were made but not published.

namespace CommandLine {

// Exit status of a --write whose album could not be read, and of one whose page could not be
// written.
inline constexpr int AlbumUnreadable = 2;
inline constexpr int PageNotWritten = 1;
// Exit status of a --publish whose pages were written but not published (no destination, the
// server not reached, the login or the host key refused, a file there that the program did not
// publish, the connection lost...).
inline constexpr int NotPublished = 3;

// Runs the program with these arguments; returns its exit status.
int Run(int argc, char* argv[]);

}  // namespace CommandLine
