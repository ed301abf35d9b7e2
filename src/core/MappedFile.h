#pragma once
// A file's bytes mapped into memory, read-only, instead of copied into a buffer of their own: a
// camera's photo of several megabytes is decoded straight from the system's cache of the file.
//
// A file that another program makes shorter while it is mapped takes away the pages past its new
// end, and reading one of them would end the process (SIGBUS on POSIX systems). The mapping
// guards against that: such a page is replaced by one of zeros, and Shortened() tells that it
// happened, so that what was made of those bytes is thrown away as from a file cut short. (On
// Windows a file that is mapped cannot be made shorter at all.) Only the thread that mapped the
// file is guarded: the bytes are for that thread's reads alone.

#include <QByteArray>
#include <QtGlobal>

class QFile;

namespace Files {

class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // Maps the first size bytes (at least 1) of file, open for reading and a regular file. False
    // when the system would not map it: the file is to be read then.
    bool Map(QFile& file, qint64 size);
    // The mapped bytes, not copied: valid until Unmap (empty when nothing is mapped).
    QByteArray Bytes() const;
    // Some page was gone when it was read (the file became shorter meanwhile): zeros were read
    // in its place.
    bool Shortened() const;
    void Unmap();

private:
    uchar* m_data = nullptr;
    qint64 m_size = 0;
    QFile* m_file = nullptr;  // Windows: the file that holds the mapping
    bool m_shortened = false;
};

}  // namespace Files
