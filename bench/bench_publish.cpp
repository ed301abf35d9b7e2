// Times publishing over SSH to OpenSSH's own server on 127.0.0.1 (started here, as in the
// tests): an album of 128 camera-like photos with their thumbnails, made in a temporary
// folder, published into an empty folder, against OpenSSH's own client putting the same files
// in one batch (sftp -b, the same key, the same server), in turns; then a second publish with
// nothing changed, whole (the pages made again, the files looked at, the server compared), and
// its part at the server alone, beside one ssh connection running nothing (ssh ... true).
// Prints the medians of RUNS turns.
//
// bench_publish [RUNS] [PHOTOS]   (5 and 128 when not given)

#include "Fixture.h"
#include "PreviewFixture.h"
#include "PublishFixture.h"
#include "SshServer.h"

#include "app/PublishFiles.h"
#include "app/Publisher.h"
#include "core/PageTargets.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

[[noreturn]] void Fail(const char* what, const QString& message)
{
    std::fprintf(stderr, "%s: %s\n", what, qPrintable(message));
    std::exit(1);
}

// A photo as a camera writes it, in size and in the way it compresses: a gradient under fine
// noise, 4000 x 3000.
QByteArray CameraLikePhoto(int seed)
{
    constexpr int Width = 4000;
    constexpr int Height = 3000;
    std::mt19937 random{unsigned(seed)};
    PreviewFixture::JpegOptions options;
    options.Quality = 90;
    return PreviewFixture::JpegBytes(Width, Height, options, [&random, seed](int y, unsigned char* rgb) {
        for (int x = 0; x < Width; ++x) {
            const unsigned noise = random() & 0x1F;
            rgb[3 * x] = static_cast<unsigned char>((x * 255 / Width + noise + seed * 7) & 0xFF);
            rgb[3 * x + 1] = static_cast<unsigned char>((y * 255 / Height + noise) & 0xFF);
            rgb[3 * x + 2] = static_cast<unsigned char>((128 + noise * 3) & 0xFF);
        }
    });
}

// Empties folder, keeping it.
void Clear(const QString& folder)
{
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
}

double RunTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    if (!process.waitForFinished(600000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        Fail(qPrintable(program), QString::fromLocal8Bit(process.readAll()));
    return Fixture::Ms(timer);
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int photos = argc > 2 ? std::max(1, std::atoi(argv[2])) : 128;

    QTemporaryDir work;
    const QString albumFolder = work.filePath(QStringLiteral("album"));
    const QString site = work.filePath(QStringLiteral("site"));
    QDir().mkpath(site);

    // The album: photos that get thumbnails, 16 x 8 on one page.
    QElapsedTimer made;
    made.start();
    QStringList names;
    for (int i = 0; i < photos; ++i)
        names << QStringLiteral("IMG_%1.jpg").arg(1000 + i);
    Album album = PublishFixture::MakeAlbum(albumFolder, {});
    album.Settings.Rows = 16;
    album.Settings.Columns = 8;
    album.Settings.ImageWidth = 150;
    album.Settings.ImageHeight = 100;
    qint64 photoBytes = 0;
    for (int i = 0; i < photos; ++i) {
        const QString path = albumFolder + QStringLiteral("/photos/") + names.at(i);
        const QByteArray photo = CameraLikePhoto(i);
        photoBytes += photo.size();
        if (!Fixture::WriteFile(path, photo))
            Fail("photo", path);
        album.Images.Append({path, names.at(i)});
    }
    QString outputPath;
    const PageCreation::Outcome created = PageCreation::Run(album, QString(), outputPath);
    if (!created.Ok())
        Fail("create", created.ErrorMessage());
    const double makeMs = Fixture::Ms(made);

    SshServer server(work.filePath(QStringLiteral("server")));
    if (!server.Start())
        Fail("sshd", server.Problem());
    const QString client = server.AddClient(QStringLiteral("bench"));
    if (client.isEmpty() || !server.TrustHostKey(client))
        Fail("client", server.Problem());

    Publish::Job job;
    job.Source = album;
    job.To = Publish::ParseDestination(server.Address(site)).Value;
    job.Ssh.KeyFolder = client;
    job.Ssh.KnownHosts = QDir(client).filePath(QStringLiteral("known_hosts"));
    job.Ssh.GlobalKnownHosts = work.filePath(QStringLiteral("none"));
    job.Ssh.AgentSocket.clear();
    job.CacheFolder = work.filePath(QStringLiteral("cache"));

    // The files as the pages use them, read once (the first publish of an album reads them).
    QElapsedTimer digestTimer;
    digestTimer.start();
    Publish::FileSet files = Publish::CollectFiles(PageTargets::PagePaths(album));
    if (!files.Ok())
        Fail("files", files.Problem());
    Publish::DigestCache cache(Publish::DigestCache::FileFor(job.CacheFolder, files.Root));
    if (!Publish::DigestFiles(files, cache))
        Fail("digests", files.ReadFailure);
    cache.Save();
    const double digestMs = Fixture::Ms(digestTimer);
    qint64 bytes = 0;
    for (const Publish::LocalFile& file : files.Files)
        bytes += file.Size;

    // OpenSSH's client: the same folders made and the same files put, in one batch.
    const QString batchFile = work.filePath(QStringLiteral("batch"));
    QByteArray batch = "cd " + site.toUtf8() + "\n";
    QStringList folders;
    for (const Publish::LocalFile& file : files.Files) {
        const QString folder = QFileInfo(file.Path).path();
        if (folder != u"." && !folders.contains(folder)) {
            folders << folder;
            batch += "mkdir " + folder.toUtf8() + "\n";
        }
    }
    for (const Publish::LocalFile& file : files.Files)
        batch += "put \"" + file.Source.toUtf8() + "\" \"" + file.Path.toUtf8() + "\"\n";
    Fixture::WriteFile(batchFile, batch);
    const QStringList sshOptions{QStringLiteral("-i"), QDir(client).filePath(QStringLiteral("id_ed25519")),
                                 QStringLiteral("-o"), QStringLiteral("UserKnownHostsFile=") + job.Ssh.KnownHosts,
                                 QStringLiteral("-o"), QStringLiteral("GlobalKnownHostsFile=/dev/null"),
                                 QStringLiteral("-o"), QStringLiteral("BatchMode=yes"),
                                 QStringLiteral("-o"), QStringLiteral("IdentitiesOnly=yes"),
                                 QStringLiteral("-F"), QStringLiteral("/dev/null")};

    std::vector<double> ours, theirs, again, againServer, connection;
    int sentAgain = 0;
    for (int run = 0; run < runs; ++run) {
        // In turns, each starting first every other run.
        for (int turn = 0; turn < 2; ++turn) {
            Clear(site);
            if ((turn + run) % 2 == 0) {
                QElapsedTimer timer;
                timer.start();
                const std::unique_ptr<Publish::Transport> transport = Publish::TransportFor(job.To, job.Ssh);
                const Publish::Outcome outcome = Publish::PublishFiles(files, *transport, nullptr);
                ours.push_back(Fixture::Ms(timer));
                if (!outcome.Published || outcome.Sent != int(files.Files.size()))
                    Fail("publish", outcome.Failure);
            } else {
                theirs.push_back(RunTool(QStringLiteral("sftp"), QStringList{QStringLiteral("-q"), QStringLiteral("-b"), batchFile}
                                                                     + sshOptions
                                                                     + QStringList{QStringLiteral("-P"), QString::number(server.Port()),
                                                                                   server.User() + QStringLiteral("@127.0.0.1")}));
            }
        }
        // The site as the last publish left it, then published again with nothing changed.
        Clear(site);
        const std::unique_ptr<Publish::Transport> transport = Publish::TransportFor(job.To, job.Ssh);
        if (!Publish::PublishFiles(files, *transport, nullptr).Published)
            Fail("publish", transport->Failure());
        QElapsedTimer whole;
        whole.start();
        const Publish::JobOutcome second = Publish::Run(job, nullptr);
        again.push_back(Fixture::Ms(whole));
        if (!second.Ok())
            Fail("second publish", second.ErrorMessage());
        sentAgain += second.Published.Sent;
        QElapsedTimer atServer;
        atServer.start();
        const std::unique_ptr<Publish::Transport> compare = Publish::TransportFor(job.To, job.Ssh);
        const Publish::Outcome compared = Publish::PublishFiles(files, *compare, nullptr);
        againServer.push_back(Fixture::Ms(atServer));
        sentAgain += compared.Sent;
        connection.push_back(RunTool(QStringLiteral("ssh"), sshOptions + QStringList{QStringLiteral("-p"), QString::number(server.Port()),
                                                                                     server.User() + QStringLiteral("@127.0.0.1"),
                                                                                     QStringLiteral("true")}));
    }

    std::printf("%d photos of 4000 x 3000, %.1f MB; with thumbnails and the page, %zu files, %.1f MB; made in %.1f s\n", photos,
                double(photoBytes) / (1 << 20), files.Files.size(), double(bytes) / (1 << 20), makeMs / 1000);
    std::printf("reading the files for their digests the first time: %.0f ms\n\n", digestMs);
    std::printf("%-58s %10s\n", qPrintable(QStringLiteral("medians of %1 runs, sshd on 127.0.0.1").arg(runs)), "ms");
    const double ourMedian = Fixture::Median(ours);
    const double theirMedian = Fixture::Median(theirs);
    std::printf("%-58s %10.1f\n", "first publish (connect, compare, send, record)", ourMedian);
    std::printf("%-58s %10.1f\n", "sftp -b, the same files in one batch", theirMedian);
    std::printf("%-58s %10.2f  (goal within 1.3)\n", "  ratio", ourMedian / theirMedian);
    std::printf("%-58s %10.1f\n", "second publish, nothing changed: whole (pages made too)", Fixture::Median(again));
    std::printf("%-58s %10.1f\n", "second publish, nothing changed: at the server alone", Fixture::Median(againServer));
    std::printf("%-58s %10.1f\n", "one ssh connection (ssh ... true)", Fixture::Median(connection));
    std::printf("files sent by the second publishes: %d (goal 0)\n", sentAgain);
    return sentAgain == 0 ? 0 : 1;
}
