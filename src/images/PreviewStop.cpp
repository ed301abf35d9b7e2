/*
 * Wraps a file or a memory buffer in a read-only device that asks the stop question before a read
 * reaches the source. Opening, seeking and closing act on both this device and the source, so
 * their positions stay together.
 */
#include "images/PreviewStop.h"

#include <QBuffer>
#include <QFile>

StoppableDevice::StoppableDevice(const QString& path, PreviewStop stop)
    : m_source(std::make_unique<QFile>(path)), m_sourceMode(ReadOnly), m_stop(std::move(stop))
{
}

StoppableDevice::StoppableDevice(const QByteArray& bytes, PreviewStop stop)
    : m_source(std::make_unique<QBuffer>()), m_sourceMode(ReadOnly | Unbuffered), m_stop(std::move(stop))
{
    static_cast<QBuffer&>(*m_source).setData(bytes);
}

StoppableDevice::~StoppableDevice()
{
    close();
}

bool StoppableDevice::open(OpenMode mode)
{
    if ((mode & (WriteOnly | Append | Truncate)) || !(mode & ReadOnly))
        return false;
    if (!m_source->open(m_sourceMode))
        return false;
    // No buffer of QIODevice's own: every read comes here to be checked.
    return QIODevice::open(ReadOnly | Unbuffered);
}

void StoppableDevice::close()
{
    if (isOpen())
        QIODevice::close();
    m_source->close();
}

qint64 StoppableDevice::size() const
{
    return m_source->size();
}

bool StoppableDevice::seek(qint64 pos)
{
    // The source must follow the base class's position, or the next read would return bytes from
    // the old place.
    if (!QIODevice::seek(pos))
        return false;
    return m_source->seek(pos);
}

qint64 StoppableDevice::readData(char* data, qint64 maxSize)
{
    // The first true is remembered: later reads fail without asking again, even after reopening.
    if (m_stopped || (m_stop && m_stop())) {
        m_stopped = true;
        setErrorString(QStringLiteral("the picture is no longer wanted"));
        return -1;
    }
    return m_source->read(data, maxSize);
}

qint64 StoppableDevice::writeData(const char*, qint64)
{
    return -1;
}
