#include "core/FileStatus.h"
#include "core/FileStatPlatform.h"

#include <QDir>
#include <QHash>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace Files {

QString FileStatusError::Message() const
{
    return QString::number(Number) + QLatin1Char(':') + Description;
}

namespace {

bool IsBlank(const QString& path)
{
    for (const QChar c : path) {
        if (c != QLatin1Char(' '))
            return false;
    }
    return true;
}

// The path FileStatus tests: a relative path under baseDirectory.
QString Resolved(const QString& path, const QString& baseDirectory, bool relative)
{
    if (!relative)
        return path;
    QString resolved = baseDirectory;
    if (!resolved.endsWith(QLatin1Char('/')) && !resolved.endsWith(QDir::separator()))
        resolved += QDir::separator();
    resolved += path;
    return resolved;
}

qint16 StatusOf(const StatResult& info, FileStatusError* error)
{
    if (info.Error != 0) {
        const int number = info.Error;
        if (number == ENOENT || number == ENOTDIR)
            return FileNotFound;
        if (error) {
            error->Number = number;
            error->Description = QString::fromLocal8Bit(std::strerror(number));
        }
        return FileError;
    }
    // A reference that names a folder names no picture.
    if (info.IsDirectory)
        return FileNotFound;
    return info.Size == 0 ? FileEmpty : FilePresent;
}

// Paths longer than this are tested whole, so that one too long for the system is refused as
// it is when it is tested whole (a character takes at most three bytes in the file system's
// encoding, and a Windows path is shorter still).
constexpr qsizetype WholePathBeyond = 1024;

}  // namespace

qint16 FileStatus(const QString& path, const QString& baseDirectory, FileStatusError* error)
{
    if (IsBlank(path))
        return FileBlankPath;
    const bool relative = !baseDirectory.isEmpty() && QDir::isRelativePath(path);
    return StatusOf(StatPath(Resolved(path, baseDirectory, relative)), error);
}

struct FolderStatuses::Folder {
    QString Path;  // with its separator at the end
    OpenedFolder Opened;
};

FolderStatuses::FolderStatuses(const QStringList& paths, const QString& baseDirectory)
    : m_paths(paths), m_base(baseDirectory)
{
    m_entries.resize(size_t(paths.size()));
    QHash<QString, qint32> folders;
    const auto folderIndex = [this, &folders](const QString& folder) {
        const auto found = folders.constFind(folder);
        if (found != folders.constEnd())
            return *found;
        const auto index = qint32(m_folders.size());
        m_folders.push_back(Folder{folder, OpenFolder(folder)});
        folders.insert(folder, index);
        return index;
    };
    // The files of one folder mostly follow one another: the folder of the path before is
    // asked first.
    QStringView lastPart;
    qint32 lastFolder = -1;
    qint32 baseFolder = -1;
    const char16_t separator = QDir::separator().unicode();
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QString& path = paths.at(i);
        if (path.size() + baseDirectory.size() > WholePathBeyond)
            continue;
        // One look at the characters: where the name begins, whether the path is blank, and
        // whether it holds a NUL character (where the system's test of the whole path ends it).
        qsizetype name = 0;
        bool blank = true;
        bool nul = false;
        for (qsizetype k = 0; k < path.size(); ++k) {
            const char16_t c = path[k].unicode();
            if (c == u'/' || c == separator)
                name = k + 1;
            blank = blank && c == u' ';
            nul = nul || c == u'\0';
        }
        // A blank path, a very long one or one with a NUL character: tested whole.
        if (blank || nul)
            continue;
        qint32 index = -1;
        if (name == 0) {
            // A file's name alone is in the base folder, when it is relative.
            if (baseDirectory.isEmpty() || !QDir::isRelativePath(path))
                continue;
            if (baseFolder < 0)
                baseFolder = folderIndex(Resolved(QString(), baseDirectory, true));
            index = baseFolder;
        } else {
            const QStringView part = QStringView(path).left(name);
            if (lastFolder < 0 || part != lastPart) {
                // Whether a path is relative shows at its start, which its folder shares.
                const bool relative = !baseDirectory.isEmpty() && QDir::isRelativePath(path);
                lastFolder = folderIndex(Resolved(part.toString(), baseDirectory, relative));
                lastPart = part;
            }
            index = lastFolder;
        }
        // A folder that could not be opened for another reason than its absence: each of its
        // files is tested whole, for the reason that test gives.
        const int error = m_folders[size_t(index)].Opened.Error;
        if (error != 0 && error != ENOENT && error != ENOTDIR)
            continue;
        m_entries[size_t(i)] = Entry{index, name};
    }
}

FolderStatuses::~FolderStatuses()
{
    for (const Folder& folder : m_folders)
        CloseFolder(folder.Opened);
}

qint16 FolderStatuses::Status(qsizetype index) const
{
    const QString& path = m_paths.at(index);
    const Entry& entry = m_entries[size_t(index)];
    if (entry.Folder < 0)
        return FileStatus(path, m_base);
    const Folder& folder = m_folders[size_t(entry.Folder)];
    // The folder is missing, or is no folder: so is every file in it.
    if (folder.Opened.Error != 0)
        return FileNotFound;
    return StatusOf(StatIn(folder.Opened, folder.Path, QStringView(path).mid(entry.Name)), nullptr);
}

}  // namespace Files
