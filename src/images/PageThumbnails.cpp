#include "images/PageThumbnails.h"

#include "core/Parallel.h"
#include "core/PathHelpers.h"
#include "core/TextEncoding.h"
#include "images/Thumbnail.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <system_error>
#include <vector>

namespace PageThumbnails {

namespace {

constexpr int MaxNamesListed = 20;

QString WriteSentence(const QString& path, const QString& reason)
{
    return QStringLiteral("縮小画像を書き込めませんでした。\n%1\n\n理由: %2")
        .arg(QDir::toNativeSeparators(path), reason);
}

// The folder, made with its parents where they are missing. An empty text when it stands;
// otherwise the system's reason.
QString EnsureFolder(const QString& folder)
{
    const std::filesystem::path path(folder.toStdU16String());
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (error)
        return QString::fromLocal8Bit(error.message());
    if (!std::filesystem::is_directory(path, error))
        return QString::fromLocal8Bit(std::make_error_code(std::errc::not_a_directory).message());
    return QString();
}

}  // namespace

QString FolderFor(const QString& firstPage)
{
    return Paths::ThumbnailFolderOf(firstPage);
}

QSize BoxFor(const AlbumSettings& settings)
{
    if (settings.ImageWidth <= 0 || settings.ImageHeight <= 0)
        return QSize();
    return QSize(2 * int(settings.ImageWidth), 2 * int(settings.ImageHeight));
}

QStringList PhotosOf(const Album& album)
{
    const AlbumSettings& s = album.Settings;
    const int count = album.Images.Count();
    const qint64 cells = s.GridCells();
    const qint64 shown = std::min<qint64>(count, qint64(PageSet::PageCount(s, count)) * cells);
    QStringList photos;
    QSet<QString> seen;
    for (int i = 0; i < shown; ++i) {
        const QString& path = album.Images[i].Path;
        if (path.isEmpty() || seen.contains(path))
            continue;
        seen.insert(path);
        if (QFileInfo(path).isFile())
            photos << path;
    }
    return photos;
}

QString Made::UnreadableMessage() const
{
    if (!Ok() || Unreadable.isEmpty())
        return QString();
    QStringList names;
    for (qsizetype i = 0; i < Unreadable.size() && i < MaxNamesListed; ++i)
        names << Paths::FileNameOf(Unreadable.at(i));
    QString list = names.join(QLatin1Char('\n'));
    if (Unreadable.size() > MaxNamesListed)
        list += QStringLiteral("\nほか %1 件").arg(QLocale::c().toString(Unreadable.size() - MaxNamesListed));
    return QStringLiteral("次の画像は読み込めなかったため、縮小画像を作らず、画像そのものをページに載せました:\n%1")
        .arg(list);
}

Made MakeFor(const Album& album, PageSet::Progress* progress, int threads)
{
    Made made;
    const AlbumSettings& s = album.Settings;
    const QSize box = BoxFor(s);
    const QStringList photos =
        s.MakeThumbnails && !box.isEmpty() && !s.OutputFile.isEmpty() ? PhotosOf(album) : QStringList();
    if (progress) {
        progress->Done = 0;
        progress->Total = int(photos.size());
    }
    if (photos.isEmpty())
        return made;
    const QString folder = FolderFor(s.OutputFile);
    if (const QString reason = EnsureFolder(folder); !reason.isEmpty()) {
        made.FailedPath = folder;
        made.WriteFailure = WriteSentence(folder, reason);
        return made;
    }

    // One piece of work per file: paths that name the same file share it.
    std::vector<QString> work;
    std::vector<qsizetype> workOf(size_t(photos.size()));
    QHash<QString, qsizetype> byFile;
    for (qsizetype i = 0; i < photos.size(); ++i) {
        const QString file = QDir::cleanPath(QFileInfo(photos.at(i)).absoluteFilePath());
        auto it = byFile.constFind(file);
        if (it == byFile.constEnd()) {
            it = byFile.insert(file, qsizetype(work.size()));
            work.push_back(photos.at(i));
        }
        workOf[size_t(i)] = it.value();
    }
    // Progress counts photos of the list, the ones that share a file with another too.
    std::vector<int> shares(work.size(), 0);
    for (const qsizetype index : workOf)
        ++shares[size_t(index)];

    struct Done {
        Thumbnails::Outcome Outcome;
        bool Reused = false;
    };
    std::vector<Done> results(work.size());
    std::atomic<bool> failed{false};
    const PreviewStop stop = [&failed, progress] {
        return failed.load(std::memory_order_relaxed) || (progress && progress->Cancel.load(std::memory_order_relaxed));
    };
    const auto run = [&](size_t index) {
        Done& done = results[index];
        if (stop()) {
            done.Outcome.State = Thumbnails::Outcome::Status::Stopped;
        } else if (const QString current = Thumbnails::UpToDate(work[index], folder, box); !current.isEmpty()) {
            done.Outcome.State = Thumbnails::Outcome::Status::Made;
            done.Outcome.Path = current;
            done.Reused = true;
        } else {
            done.Outcome = Thumbnails::Make(work[index], folder, box, stop);
            if (done.Outcome.State == Thumbnails::Outcome::Status::WriteFailed)
                failed = true;
        }
        if (progress)
            progress->Done.fetch_add(shares[index]);
    };

    const int workers = threads > 0 ? threads : std::max(1, QThread::idealThreadCount());
    std::atomic<size_t> next{0};
    Parallel::RunOnThreads(workers, qsizetype(work.size()), [&] {
        for (size_t i = next++; i < work.size(); i = next++)
            run(i);
    });

    for (qsizetype i = 0; i < photos.size(); ++i) {
        const size_t index = size_t(workOf[size_t(i)]);
        const Done& done = results[index];
        const bool first = work[index] == photos.at(i);
        switch (done.Outcome.State) {
        case Thumbnails::Outcome::Status::Made:
            made.Sources.insert(photos.at(i), done.Outcome.Path);
            if (first)
                (done.Reused ? made.Reused : made.Decoded) += 1;
            break;
        case Thumbnails::Outcome::Status::AsIs:
            made.AsIs += first ? 1 : 0;
            break;
        case Thumbnails::Outcome::Status::Unreadable:
            made.Unreadable << photos.at(i);
            made.UnreadableReasons << done.Outcome.Reason;
            break;
        case Thumbnails::Outcome::Status::WriteFailed:
            if (made.WriteFailure.isEmpty()) {
                made.FailedPath = done.Outcome.Path;
                made.WriteFailure = WriteSentence(done.Outcome.Path, done.Outcome.Reason);
            }
            break;
        case Thumbnails::Outcome::Status::Stopped:
            break;
        }
    }
    made.Cancelled = progress && progress->Cancel.load();
    return made;
}

QStringList RemoveUnused(const QString& firstPage, const Made& made, const QStringList& keptPages)
{
    QStringList removed;
    const QString folder = FolderFor(firstPage);
    const QFileInfo folderInfo(folder);
    if (!folderInfo.isDir() || folderInfo.isSymLink())
        return removed;
    QSet<QString> used;
    for (const QString& thumbnail : made.Sources)
        used.insert(QDir::cleanPath(QFileInfo(thumbnail).absoluteFilePath()));
    QStringList keptTexts;
    for (const QString& page : keptPages) {
        QFile file(page);
        if (file.open(QIODevice::ReadOnly))
            keptTexts << TextEncoding::FromCodePage932(file.readAll());
    }
    const auto shownByKeptPage = [&keptTexts](const QString& name) {
        return std::any_of(keptTexts.begin(), keptTexts.end(), [&name](const QString& text) { return text.contains(name); });
    };
    QDir dir(folder);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (!entry.isFile() || entry.isSymLink() || !Thumbnails::IsEngineFileName(entry.fileName()))
            continue;
        const QString path = QDir::cleanPath(entry.absoluteFilePath());
        if (used.contains(path) || shownByKeptPage(entry.fileName()))
            continue;
        if (QFile::remove(entry.filePath()))
            removed << folder + entry.fileName();
    }
    if (dir.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        QDir().rmdir(QDir::cleanPath(folder));
    return removed;
}

}  // namespace PageThumbnails
