#include "images/PageThumbnails.h"

#include "core/OwnFolder.h"
#include "core/Parallel.h"
#include "core/PathHelpers.h"
#include "core/SystemReason.h"
#include "images/Thumbnail.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <optional>
#include <vector>

namespace PageThumbnails {

namespace {

constexpr int MaxNamesListed = 20;
// From this many photos on, their files are put on disk together (Thumbnails::Placement).
constexpr size_t PhotosPlacedTogether = 32;

// Which of the engine's folders a sentence is about.
enum class Folder { Thumbnails, WebCopies };

QString WriteSentence(const QString& path, const QString& reason, Folder kind = Folder::Thumbnails)
{
    const QString sentence = kind == Folder::Thumbnails
                                 ? QCoreApplication::translate("PageThumbnails", "縮小画像を書き込めませんでした。\n%1\n\n理由: %2")
                                 : QCoreApplication::translate("PageThumbnails", "公開用の写真を書き込めませんでした。\n%1\n\n理由: %2");
    return sentence.arg(QDir::toNativeSeparators(path), reason);
}

// The engine's folder of that kind beside the page, opened inside the page's own folder by its
// name (made when create says so and it is missing).
Files::OwnFolder OpenFolder(const QString& firstPage, bool create, Folder kind = Folder::Thumbnails)
{
    const QString parent = Paths::DirectoryOf(firstPage);
    const QString folder = kind == Folder::Thumbnails ? FolderFor(firstPage) : WebFolderFor(firstPage);
    return Files::OwnFolder::Open(parent, folder.mid(parent.size()).chopped(1), create);
}

// The sentence for a folder of the engine that could not be opened, and the path it names.
void Refused(const Files::OwnFolder& folder, const QString& firstPage, Made& made, Folder kind = Folder::Thumbnails)
{
    const QString untouched = QCoreApplication::translate("PageThumbnails", "そこには何も書き込まず、何も削除しませんでした。");
    const bool thumbnails = kind == Folder::Thumbnails;
    QString reason;
    made.FailedPath = folder.Path();
    switch (folder.Status()) {
    case Files::OwnFolder::State::SymbolicLink:
        reason = (thumbnails ? QCoreApplication::translate("PageThumbnails", "縮小画像のフォルダーの名前がシンボリックリンクなので、")
                             : QCoreApplication::translate("PageThumbnails", "公開用の写真のフォルダーの名前がシンボリックリンクなので、"))
                 + untouched;
        break;
    case Files::OwnFolder::State::NotAFolder:
        reason = (thumbnails ? QCoreApplication::translate("PageThumbnails", "縮小画像のフォルダーの名前がフォルダーでないものに使われているので、")
                             : QCoreApplication::translate("PageThumbnails", "公開用の写真のフォルダーの名前がフォルダーでないものに使われているので、"))
                 + untouched;
        break;
    case Files::OwnFolder::State::NotOwned:
        reason = (thumbnails ? QCoreApplication::translate("PageThumbnails", "縮小画像のフォルダーがこのユーザーのものではないので、")
                             : QCoreApplication::translate("PageThumbnails", "公開用の写真のフォルダーがこのユーザーのものではないので、"))
                 + untouched;
        break;
    case Files::OwnFolder::State::ParentMissing:
        made.FailedPath = Paths::DirectoryOf(firstPage);
        reason = (thumbnails ? QCoreApplication::translate("PageThumbnails", "ページを置くフォルダーがないので、縮小画像のフォルダーを作りませんでした (%1)")
                             : QCoreApplication::translate("PageThumbnails", "ページを置くフォルダーがないので、公開用の写真のフォルダーを作りませんでした (%1)"))
                     .arg(Files::SystemReason(folder.Error()));
        break;
    case Files::OwnFolder::State::Open:
    case Files::OwnFolder::State::Missing:
    case Files::OwnFolder::State::Failed:
        reason = Files::SystemReason(folder.Error());
        break;
    }
    made.WriteFailure = WriteSentence(made.FailedPath, reason, kind);
}

}  // namespace

QString FolderFor(const QString& firstPage)
{
    return Paths::ThumbnailFolderOf(firstPage);
}

QString WebFolderFor(const QString& firstPage)
{
    return Paths::WebCopyFolderOf(firstPage);
}

QSize BoxFor(const AlbumSettings& settings)
{
    if (settings.ImageWidth <= 0 || settings.ImageHeight <= 0)
        return QSize();
    return QSize(2 * int(settings.ImageWidth), 2 * int(settings.ImageHeight));
}

QStringList PhotosOf(const Album& album, QStringList* missing)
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
        else if (missing)
            *missing << path;
    }
    return photos;
}

namespace {

// File names, at most MaxNamesListed of them, then how many more.
QString NameList(const QStringList& paths)
{
    QStringList names;
    for (qsizetype i = 0; i < paths.size() && i < MaxNamesListed; ++i)
        names << Paths::FileNameOf(paths.at(i));
    QString list = names.join(QLatin1Char('\n'));
    if (paths.size() > MaxNamesListed)
        list += QCoreApplication::translate("PageThumbnails", "\nほか %1 件").arg(QLocale::c().toString(paths.size() - MaxNamesListed));
    return list;
}

}  // namespace

QString Made::UnreadableMessage() const
{
    if (!Ok() || Unreadable.isEmpty())
        return QString();
    if (!Thumbnails) {
        return QCoreApplication::translate("PageThumbnails", "次の画像は読み込めなかったため、公開用の写真を作らず、画像そのものにリンクしました:\n%1")
            .arg(NameList(Unreadable));
    }
    if (WebCopies) {
        return QCoreApplication::translate("PageThumbnails", "次の画像は読み込めなかったため、縮小画像も公開用の写真も作らず、画像そのものをページに載せました:\n%1")
            .arg(NameList(Unreadable));
    }
    return QCoreApplication::translate("PageThumbnails", "次の画像は読み込めなかったため、縮小画像を作らず、画像そのものをページに載せました:\n%1")
        .arg(NameList(Unreadable));
}

QString Made::MissingMessage() const
{
    if (!Ok() || Missing.isEmpty())
        return QString();
    if (!Thumbnails) {
        return QCoreApplication::translate("PageThumbnails", "次の画像のファイルが見つからないため、公開用の写真を作れませんでした。"
                              "ページはそのファイルを指したままです:\n%1")
            .arg(NameList(Missing));
    }
    return QCoreApplication::translate("PageThumbnails", "次の画像のファイルが見つからないため、縮小画像を作れませんでした。"
                          "ページはそのファイルを指したままです:\n%1")
        .arg(NameList(Missing));
}

Made MakeFor(const Album& album, PageSet::Progress* progress, int threads)
{
    Made made;
    const AlbumSettings& s = album.Settings;
    const QSize box = BoxFor(s);
    const bool oneX = s.Style == PageStyle::Responsive;
    const int longSide = s.MakeWebCopies ? std::max<int>(s.WebCopyLongSide, 0) : 0;
    const bool keep = s.KeepShootingInfo;
    made.Thumbnails = s.MakeThumbnails && !box.isEmpty() && !s.OutputFile.isEmpty();
    made.WebCopies = longSide > 0 && !s.OutputFile.isEmpty();
    const QStringList photos = made.Thumbnails || made.WebCopies ? PhotosOf(album, &made.Missing) : QStringList();
    if (progress) {
        progress->Done = 0;
        progress->Total = int(photos.size());
    }
    if (photos.isEmpty())
        return made;
    Files::OwnFolder folder;
    if (made.Thumbnails) {
        folder = OpenFolder(s.OutputFile, true);
        if (!folder.IsOpen()) {
            Refused(folder, s.OutputFile, made);
            return made;
        }
    }
    Files::OwnFolder webFolder;
    if (made.WebCopies) {
        webFolder = OpenFolder(s.OutputFile, true, Folder::WebCopies);
        if (!webFolder.IsOpen()) {
            Refused(webFolder, s.OutputFile, made, Folder::WebCopies);
            return made;
        }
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
        bool Decoded = false;  // something was made now
    };
    std::vector<Done> results(work.size());
    // For many photos each folder is listed once, and only the names it holds are looked at: a
    // look for a name that is not there waits for the folder's lock as long as another thread
    // names a new file in it. (The Create's lock keeps others from writing there meanwhile.)
    QSet<QString> thumbnailNames, copyNames;
    const QSet<QString>* listed = nullptr;
    const QSet<QString>* listedCopies = nullptr;
    if (work.size() >= PhotosPlacedTogether) {
        if (folder.IsOpen()) {
            const QStringList names = folder.Names();
            thumbnailNames = QSet<QString>(names.begin(), names.end());
            listed = &thumbnailNames;
        }
        if (webFolder.IsOpen()) {
            const QStringList names = webFolder.Names();
            copyNames = QSet<QString>(names.begin(), names.end());
            listedCopies = &copyNames;
        }
    }
    // Many photos' files are put on disk together, by one sync of the file system for all that
    // are written meanwhile (Thumbnails::Placement); a few photos' files each by their own sync,
    // which costs less than a sync of the whole file system, of all that other programs have
    // written to it too.
    std::optional<Thumbnails::Placement> placement;
    if (Files::OwnFolder::SyncsFileSystem() && work.size() >= PhotosPlacedTogether)
        placement.emplace();
    std::atomic<bool> failed{false};
    Thumbnails::Placement* const placer = placement ? &*placement : nullptr;
    const PreviewStop stop = [&failed, progress, placer] {
        return failed.load(std::memory_order_relaxed) || (placer && placer->Failed())
               || (progress && progress->Cancel.load(std::memory_order_relaxed));
    };
    const auto run = [&](size_t index) {
        Done& done = results[index];
        if (stop()) {
            done.Outcome.State = Thumbnails::Outcome::Status::Stopped;
            if (progress)
                progress->Advance(shares[index]);
            return;
        }
        // What is up to date stays; what is not is made, from one decode.
        QString small;
        const QString current =
            made.Thumbnails ? Thumbnails::UpToDate(work[index], folder, box, oneX ? &small : nullptr, listed) : QString();
        const QString currentCopy =
            made.WebCopies ? Thumbnails::CopyUpToDate(work[index], webFolder, longSide, keep, listedCopies) : QString();
        Thumbnails::Request request;
        request.Placer = placer;
        if (made.Thumbnails && current.isEmpty()) {
            request.ThumbnailFolder = &folder;
            request.Box = box;
            request.OneX = oneX;
        }
        if (made.WebCopies && currentCopy.isEmpty()) {
            request.CopyFolder = &webFolder;
            request.LongSide = longSide;
            request.KeepShootingInfo = keep;
        }
        if (request.ThumbnailFolder || request.CopyFolder) {
            done.Outcome = Thumbnails::MakeViews(work[index], request, stop);
            if (done.Outcome.State == Thumbnails::Outcome::Status::WriteFailed)
                failed = true;
            done.Decoded = !done.Outcome.Path.isEmpty() || !done.Outcome.CopyPath.isEmpty();
        } else {
            done.Outcome.State = Thumbnails::Outcome::Status::Made;
        }
        // A part that was up to date is taken as it stands beside what was made now.
        const bool shown = done.Outcome.State == Thumbnails::Outcome::Status::Made
                           || done.Outcome.State == Thumbnails::Outcome::Status::AsIs;
        if (shown && !current.isEmpty()) {
            done.Outcome.State = Thumbnails::Outcome::Status::Made;
            done.Outcome.Path = current;
            done.Outcome.Path1x = small;
        }
        if (shown && !currentCopy.isEmpty())
            done.Outcome.CopyPath = currentCopy;
        if (progress)
            progress->Advance(shares[index]);
    };

    const int workers = threads > 0 ? threads : std::max(1, QThread::idealThreadCount());
    std::atomic<size_t> next{0};
    Parallel::RunOnThreads(workers, qsizetype(work.size()), [&] {
        for (size_t i = next++; i < work.size(); i = next++)
            run(i);
    });
    if (placement) {
        // A photo whose files could not be put in place failed as one that could not be written.
        QHash<QString, size_t> indexOf;
        for (size_t i = 0; i < work.size(); ++i)
            indexOf.insert(work[i], i);
        for (auto& [photo, failure] : placement->Finish()) {
            Done& done = results[indexOf.value(photo)];
            done.Outcome = std::move(failure);
            done.Decoded = false;
        }
    }

    for (qsizetype i = 0; i < photos.size(); ++i) {
        const size_t index = size_t(workOf[size_t(i)]);
        const Done& done = results[index];
        const bool first = work[index] == photos.at(i);
        switch (done.Outcome.State) {
        case Thumbnails::Outcome::Status::Made:
        case Thumbnails::Outcome::Status::AsIs:
            if (!done.Outcome.Path.isEmpty()) {
                made.Sources.insert(photos.at(i), done.Outcome.Path);
                if (oneX)
                    made.Sources1x.insert(photos.at(i), done.Outcome.Path1x);
            }
            if (!done.Outcome.CopyPath.isEmpty())
                made.Copies.insert(photos.at(i), done.Outcome.CopyPath);
            if (first) {
                const bool some = !done.Outcome.Path.isEmpty() || !done.Outcome.CopyPath.isEmpty();
                if (done.Decoded)
                    made.Decoded += 1;
                else if (some)
                    made.Reused += 1;
                // Shown as it is: its own thumbnail, or a picture that gets neither.
                if (made.Thumbnails ? done.Outcome.Path.isEmpty() : done.Outcome.CopyPath.isEmpty())
                    made.AsIs += 1;
            }
            break;
        case Thumbnails::Outcome::Status::Unreadable:
            made.Unreadable << photos.at(i);
            made.UnreadableReasons << done.Outcome.Reason;
            break;
        case Thumbnails::Outcome::Status::WriteFailed:
            if (made.WriteFailure.isEmpty()) {
                made.FailedPath = done.Outcome.Path;
                const bool copy = made.WebCopies && done.Outcome.Path.startsWith(webFolder.Path());
                made.WriteFailure = WriteSentence(done.Outcome.Path, done.Outcome.Reason,
                                                  copy ? Folder::WebCopies : Folder::Thumbnails);
            }
            break;
        case Thumbnails::Outcome::Status::Stopped:
            break;
        }
    }
    made.Cancelled = progress && progress->Cancel.load();
    // Each file made is on disk (MakeViews syncs it before its rename); their names, and each
    // folder's own when it is new, are put there too before the page may name them.
    for (const auto& [open, kind] : {std::pair{&folder, Folder::Thumbnails}, std::pair{&webFolder, Folder::WebCopies}}) {
        if (!made.Ok() || !open->IsOpen() || (made.Decoded == 0 && !open->Created()))
            continue;
        if (const int error = open->Sync(); error != 0) {
            made.FailedPath = open->Path();
            made.WriteFailure = WriteSentence(open->Path(), Files::SystemReason(error), kind);
        }
    }
    return made;
}

QStringList RemoveUnused(const QString& firstPage, const Made& made, const QStringList& keptPages)
{
    QStringList removed;
    // The names are ASCII, and a page names a file as it is: they are looked for in the kept
    // pages' bytes, which serves a page in code page 932 and one in UTF-8 alike.
    QList<QByteArray> keptPageBytes;
    for (const QString& page : keptPages) {
        QFile file(page);
        if (file.open(QIODevice::ReadOnly))
            keptPageBytes << file.readAll();
    }
    const auto shownByKeptPage = [&keptPageBytes](const QString& name) {
        const QByteArray bytes = name.toLatin1();
        return std::any_of(keptPageBytes.begin(), keptPageBytes.end(),
                           [&bytes](const QByteArray& page) { return page.contains(bytes); });
    };
    for (const Folder kind : {Folder::Thumbnails, Folder::WebCopies}) {
        // A folder that is missing, a link, not a folder or another's is left alone.
        Files::OwnFolder folder = OpenFolder(firstPage, false, kind);
        if (!folder.IsOpen())
            continue;
        QSet<QString> used;
        const std::vector<const PageWriter::ImageSources*> sources =
            kind == Folder::Thumbnails ? std::vector<const PageWriter::ImageSources*>{&made.Sources, &made.Sources1x}
                                       : std::vector<const PageWriter::ImageSources*>{&made.Copies};
        for (const PageWriter::ImageSources* files : sources) {
            for (const QString& file : *files)
                used.insert(QFileInfo(file).fileName());
        }
        for (const QString& name : folder.Names()) {
            if (!Thumbnails::IsEngineFileName(name) || used.contains(name) || shownByKeptPage(name))
                continue;
            // Only a regular file of this user goes: a link, a FIFO or another's file of such a
            // name stays.
            if (folder.RemoveFile(name))
                removed << folder.Path() + name;
        }
        folder.RemoveIfEmpty();
    }
    return removed;
}

}  // namespace PageThumbnails
