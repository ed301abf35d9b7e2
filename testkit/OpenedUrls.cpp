/*
 * Registers itself as the handler for file URLs and keeps each one in the order received.
 */
#include "OpenedUrls.h"

#include <QDesktopServices>

OpenedUrls::OpenedUrls()
{
    // The slot is looked up by this name at run time, so renaming Open must change the string too.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "Open");
}

OpenedUrls::~OpenedUrls()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

QStringList OpenedUrls::Files() const
{
    QStringList files;
    for (const QUrl& url : urls_)
        files.append(url.toLocalFile());
    return files;
}

void OpenedUrls::Open(const QUrl& url)
{
    urls_.append(url);
}
