#include "core/PageSet.h"

#include "core/PathHelpers.h"
#include "core/TextEncoding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <map>
#include <thread>

namespace PageSet {

namespace {

// The file name split where the number goes: before the last dot, unless that dot starts the
// name (".htm" is a name without an extension).
void SplitName(const QString& fileName, QString* stem, QString* extension)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot > 0) {
        *stem = fileName.left(dot);
        *extension = fileName.mid(dot);
    } else {
        *stem = fileName;
        extension->clear();
    }
}

bool Cancelled(const Progress* progress)
{
    return progress && progress->Cancel.load(std::memory_order_relaxed);
}

void Step(Progress* progress)
{
    if (progress)
        progress->Done.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

QString PagePath(const QString& firstPage, int number)
{
    if (number <= 1)
        return firstPage;
    QString stem;
    QString extension;
    SplitName(Paths::FileNameOf(firstPage), &stem, &extension);
    return Paths::DirectoryOf(firstPage) + stem + QLatin1Char('-') + QString::number(number) + extension;
}

int PageCount(const AlbumSettings& s, int imageCount)
{
    const qint64 cells = qint64(std::max<qint16>(s.Rows, 0)) * qint64(std::max<qint16>(s.Columns, 0));
    return s.SplitIntoPages ? PagesFor(cells, imageCount) : 1;
}

int PagesFor(qint64 cells, int imageCount)
{
    if (cells <= 0 || imageCount <= cells)
        return 1;
    return int((imageCount + cells - 1) / cells);
}

PageWriter::PageLinks LinksOfPage(const AlbumSettings& s, int number, int count)
{
    PageWriter::PageLinks links{s.Previous, s.Home, s.Next};
    if (number > 1)
        links.Previous.Target = PagePath(s.OutputFile, number - 1);
    if (number < count)
        links.Next.Target = PagePath(s.OutputFile, number + 1);
    return links;
}

QString Result::Message() const
{
    if (Cancelled || Write.Ok())
        return QString();
    QString text = Write.Message();
    if (Pages > 1 && Page > 0) {
        text = QStringLiteral("%1 ページ中 %2 ページ目: %3\n\n%4")
                   .arg(Pages)
                   .arg(Page)
                   .arg(Paths::FileNameOf(Write.Path), text);
        if (PagesInPlace > 0) {
            text += QStringLiteral("\n1 ページ目から %1 ページ目までは新しいページに置き換わっています。")
                        .arg(PagesInPlace);
        } else {
            text += QStringLiteral("\nどのページも以前のまま変わっていません。");
        }
    }
    return text;
}

QString Result::UnlinkedMessage() const
{
    if (!Ok() || Unlinked.isEmpty())
        return QString();
    QStringList names;
    for (const QString& path : Unlinked)
        names << Paths::FileNameOf(path);
    return QStringLiteral("%1 ページを作成しました。\n"
                          "以前の作成で書かれた次のページは、どのページからもリンクされなくなりました "
                          "(削除はしていません):\n%2")
        .arg(Pages)
        .arg(names.join(QLatin1Char('\n')));
}

Result PreparePages(const Album& album, QString& outputPath, PreparedPages& prepared, Progress* progress,
                    const PageWriter::ImageSources* sources)
{
    const AlbumSettings& s = album.Settings;
    outputPath = s.OutputFile;
    prepared = PreparedPages();

    Result result;
    result.Write.Path = outputPath;
    result.Pages = PageCount(s, album.Images.Count());
    if (progress) {
        progress->Done = 0;
        progress->Total = 2 * result.Pages;
    }
    if (outputPath.isEmpty()) {
        result.Write.Error = PageWriter::WriteError::NoOutputFile;
        return result;
    }

    // Every page composed and every file test done before anything is written.
    std::vector<QByteArray> contents;
    contents.reserve(size_t(result.Pages));
    PageWriter::GridCursors cursors;
    for (int number = 1; number <= result.Pages; ++number) {
        if (Cancelled(progress)) {
            result.Cancelled = true;
            return result;
        }
        const QString path = PagePath(outputPath, number);
        prepared.Paths << path;
        PageWriter::WriteResult error;
        error.Path = path;
        const QString text = PageWriter::ComposeAlbumPage(album, path, LinksOfPage(s, number, result.Pages),
                                                          cursors, &error, sources);
        if (!error.Ok()) {
            error.State = Files::UntouchedPathState(path);
            result.Write = error;
            result.Page = number;
            return result;
        }
        if (QFileInfo(path).isDir()) {
            result.Write.Error = PageWriter::WriteError::CannotWrite;
            result.Write.Path = path;
            result.Write.Reason = QStringLiteral("同じ名前のフォルダがあります (Is a directory)");
            result.Write.State = Files::PathState::EarlierFileKept;
            result.Page = number;
            return result;
        }
        contents.push_back(TextEncoding::ToCodePage932(text));
        Step(progress);
    }

    // Then every page to its temporary file, synced; the paths themselves are still untouched.
    // The files are written on several threads at once: most of the time goes to waiting for
    // each file's sync, and the file system takes many syncs together.
    const QByteArray signature = PageWriter::PageSignature();
    prepared.Files.resize(contents.size());
    std::vector<Files::ReplaceResult> outcomes(contents.size());
    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    const auto work = [&] {
        for (int i = next++; i < result.Pages; i = next++) {
            if (failed || Cancelled(progress))
                return;
            outcomes[size_t(i)] = prepared.Files[size_t(i)].Prepare(prepared.Paths[i], contents[size_t(i)], signature);
            contents[size_t(i)] = QByteArray();
            if (!outcomes[size_t(i)].Ok()) {
                failed = true;
                return;
            }
            Step(progress);
        }
    };
    const int threads = std::clamp(4 * int(std::thread::hardware_concurrency()), 4, 32);
    std::vector<std::thread> workers;
    for (int t = 1; t < std::min(threads, result.Pages); ++t)
        workers.emplace_back(work);
    work();
    for (std::thread& worker : workers)
        worker.join();

    if (Cancelled(progress)) {
        prepared = PreparedPages();
        result.Cancelled = true;
        return result;
    }
    for (int number = 1; number <= result.Pages; ++number) {
        const Files::ReplaceResult& replaced = outcomes[size_t(number - 1)];
        if (replaced.Ok())
            continue;
        // The first page that failed is the one named; the others are dropped with it.
        const QString path = prepared.Paths[number - 1];
        prepared = PreparedPages();
        result.Write.Error = PageWriter::WriteError::CannotWrite;
        result.Write.Path = path;
        result.Write.Reason = replaced.Reason();
        result.Write.State = replaced.State;
        result.Page = number;
        return result;
    }
    return result;
}

Result CommitPages(const Album& album, PreparedPages& prepared)
{
    Result result;
    result.Pages = int(prepared.Paths.size());
    result.Write.Path = album.Settings.OutputFile;
    qsizetype failed = -1;
    const Files::ReplaceResult replaced = Files::CommitReplacements(prepared.Files, &failed);
    if (!replaced.Ok()) {
        result.Write.Error = PageWriter::WriteError::CannotWrite;
        result.Write.Path = prepared.Paths.value(failed);
        result.Write.Reason = replaced.Reason();
        result.Write.State = replaced.State;
        result.Page = int(failed) + 1;
        // A failed sync of the folder comes after every rename.
        result.PagesInPlace = replaced.FailedStep == Files::ReplaceStep::SyncFolder ? result.Pages : int(failed);
    }
    prepared = PreparedPages();
    if (album.Settings.SplitIntoPages)
        result.Unlinked = UnlinkedPages(album.Settings.OutputFile, result.Pages);
    return result;
}

Result WritePages(const Album& album, QString& outputPath, Progress* progress,
                  const PageWriter::ImageSources* sources)
{
    PreparedPages prepared;
    Result result = PreparePages(album, outputPath, prepared, progress, sources);
    if (!result.Ok())
        return result;
    return CommitPages(album, prepared);
}

QStringList UnlinkedPages(const QString& firstPage, int pages)
{
    QString stem;
    QString extension;
    SplitName(Paths::FileNameOf(firstPage), &stem, &extension);
    if (stem.isEmpty())
        return {};
    const QString folder = Paths::DirectoryOf(firstPage);
    const QRegularExpression pattern(QStringLiteral("^%1-([1-9][0-9]{0,8})%2$")
                                         .arg(QRegularExpression::escape(stem), QRegularExpression::escape(extension)));
    const QByteArray signature = PageWriter::PageSignature();
    std::map<int, QString> found;
    const QStringList names = QDir(folder.isEmpty() ? QStringLiteral(".") : folder)
                                  .entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        const QRegularExpressionMatch match = pattern.match(name);
        if (!match.hasMatch())
            continue;
        const int number = match.captured(1).toInt();
        if (number < 2 || number <= pages)
            continue;
        // Only what the writer made: a file of the user's own that happens to match stays out.
        QFile file(folder + name);
        if (!file.open(QIODevice::ReadOnly) || file.read(signature.size()) != signature)
            continue;
        found.emplace(number, folder + name);
    }
    QStringList result;
    for (const auto& [number, path] : found)
        result << path;
    return result;
}

}  // namespace PageSet
