// Mapping a file on Windows, through Qt: a file with a view mapped cannot be made shorter
// (SetEndOfFile fails with ERROR_USER_MAPPED_FILE), so there is nothing to guard against.

#include "core/MappedFile.h"

#include <QFile>

namespace Files {

MappedFile::~MappedFile()
{
    Unmap();
}

bool MappedFile::Map(QFile& file, qint64 size)
{
    Unmap();
    if (size <= 0)
        return false;
    m_data = file.map(0, size);
    if (!m_data)
        return false;
    m_size = size;
    m_file = &file;
    return true;
}

QByteArray MappedFile::Bytes() const
{
    return m_data ? QByteArray::fromRawData(reinterpret_cast<const char*>(m_data), qsizetype(m_size)) : QByteArray();
}

bool MappedFile::Shortened() const
{
    return false;
}

void MappedFile::Unmap()
{
    if (m_data && m_file)
        m_file->unmap(m_data);
    m_data = nullptr;
    m_size = 0;
    m_file = nullptr;
}

}  // namespace Files
