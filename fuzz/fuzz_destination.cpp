// Fuzzes the reader of a destination's address, which comes from album files anyone may have
// written and from the command line: any text either gives a destination or a problem; an
// address read names a host, a port and a folder without "." or ".." steps and without a
// password, and written back it reads as the same destination.
//   scripts/fuzz.sh fuzz_destination 300
// Seeds: fuzz/corpus/fuzz_destination/ (addresses with ports, IPv6, escapes, the login folder,
// and local folders).

#include "app/PublishDestination.h"

#include <QList>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const Publish::ParsedDestination read = Publish::ParseDestination(text);
    if (!read.Ok) {
        if (read.Problem.isEmpty())
            std::abort();
        return 0;
    }
    const Publish::Destination& d = read.Value;
    if (d.Type == Publish::Destination::Kind::Sftp) {
        if (d.Host.isEmpty() || d.Port < 1 || d.Port > 65535 || d.User.contains(u':'))
            std::abort();
        if (!d.RemoteFolder.isEmpty() && !d.RemoteFolder.endsWith(u'/'))
            std::abort();
        for (const QStringView step : QStringView(d.RemoteFolder).split(u'/', Qt::SkipEmptyParts)) {
            if (step == u"." || step == u"..")
                std::abort();
        }
    }
    const Publish::ParsedDestination again = Publish::ParseDestination(d.Text());
    if (!again.Ok || again.Value.Type != d.Type || again.Value.User != d.User || again.Value.Host != d.Host
        || again.Value.Port != d.Port || again.Value.RemoteFolder != d.RemoteFolder || again.Value.Folder != d.Folder)
        std::abort();
    return 0;
}
