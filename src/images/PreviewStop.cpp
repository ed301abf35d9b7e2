#include "images/PreviewStop.h"

StoppableFile::StoppableFile(const QString& path, PreviewStop stop) : m_file(path), m_stop(std::move(stop)) {}

StoppableFile::~StoppableFile()
{
    close();
}

bool StoppableFile::open(OpenMode mode)
{
    if ((mode & (WriteOnly | Append | Truncate)) || !(mode & ReadOnly))
        return false;
    if (!m_file.open(QIODevice::ReadOnly))
        return false;
    // No buffer of QIODevice's own: the file below buffers, and every read comes here to be
    // checked.
    return QIODevice::open(ReadOnly | Unbuffered);
}

void StoppableFile::close()
{
    if (isOpen())
        QIODevice::close();
    m_file.close();
}

qint64 StoppableFile::size() const
{
    return m_file.size();
}

bool StoppableFile::seek(qint64 pos)
{
    if (!QIODevice::seek(pos))
        return false;
    return m_file.seek(pos);
}

qint64 StoppableFile::readData(char* data, qint64 maxSize)
{
    if (m_stopped || (m_stop && m_stop())) {
        m_stopped = true;
        setErrorString(QStringLiteral("the preview is no longer wanted"));
        return -1;
    }
    return m_file.read(data, maxSize);
}

qint64 StoppableFile::writeData(const char*, qint64)
{
    return -1;
}
