/*
 * Picks a default folder by trying candidates in order: the program's own folder, the user's
 * pictures folder, then home. The first is taken only if it is writable and outside the system
 * roots, which are compared as cleaned paths with forward slashes. Nothing is cached, so each call
 * checks the disk again.
 */
#include "core/StartFolder.h"

#include "core/PathHelpers.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

namespace Paths {

namespace {

// Expects path already cleaned with forward slashes; only root is cleaned here.
bool IsInOrBelow(const QString& path, const QString& root)
{
    // An unset environment variable arrives as an empty root, whose prefix would otherwise become
    // "/".
    if (root.isEmpty())
        return false;
    const Qt::CaseSensitivity cs = QUILLORY_WINDOWS_PATHS ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const QString base = QDir::cleanPath(root);
    // The added slash keeps "/opt" from matching "/optical" while "/opt/x" still matches.
    return path.compare(base, cs) == 0 || path.startsWith(base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/'), cs);
}

}  // namespace

bool IsSystemFolder(const QString& folder)
{
    const QString path = QDir::cleanPath(QDir::fromNativeSeparators(folder));
    QStringList roots;
#if QUILLORY_WINDOWS_PATHS
    for (const char* name : {"ProgramFiles", "ProgramFiles(x86)", "ProgramW6432", "SystemRoot"})
        roots << QDir::fromNativeSeparators(qEnvironmentVariable(name));
#else
    roots << QStringLiteral("/usr") << QStringLiteral("/bin") << QStringLiteral("/sbin") << QStringLiteral("/lib")
          << QStringLiteral("/lib32") << QStringLiteral("/lib64") << QStringLiteral("/libx32") << QStringLiteral("/opt")
          << QStringLiteral("/snap") << QStringLiteral("/app");
#endif
    for (const QString& root : roots) {
        if (IsInOrBelow(path, root))
            return true;
    }
    return false;
}

QString StartPageFolder()
{
    const QString program = ApplicationDirectory();
    const QFileInfo info(program);
    if (info.isDir() && info.isWritable() && !IsSystemFolder(program))
        return program;
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty() && QFileInfo(pictures).isDir())
        return QDir::toNativeSeparators(pictures);
    // Last resort, returned without checking that it exists or is writable.
    return QDir::toNativeSeparators(QDir::homePath());
}

}  // namespace Paths
