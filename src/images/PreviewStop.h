#pragma once
// Stopping a decode that is no longer wanted. A decode is given a PreviewStop, which it asks
// as it goes; once the answer is true it gives up at the next read or row instead of finishing
// a picture that nobody will see.

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <functional>
#include <memory>

// True once the request a decode works for has been superseded. An empty PreviewStop never
// stops.
using PreviewStop = std::function<bool()>;

// A picture, read only, from a file or from bytes in memory, whose reads fail once stop says
// true: the decoders of Qt's image readers, which cannot be interrupted otherwise, then end at
// their next read. Random access, unbuffered at this level (a file below buffers), so that
// seeks of the decoders are exact.
class StoppableDevice : public QIODevice {
public:
    // The file at path, opened by open().
    StoppableDevice(const QString& path, PreviewStop stop);
    // The bytes, shared with the caller's copy, not copied.
    StoppableDevice(const QByteArray& bytes, PreviewStop stop);
    ~StoppableDevice() override;

    // Opens the source for reading; any other mode is refused.
    bool open(OpenMode mode) override;
    void close() override;

    bool isSequential() const override { return false; }
    qint64 size() const override;
    bool seek(qint64 pos) override;

    // A read failed because stop said true.
    bool Stopped() const { return m_stopped; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 maxSize) override;

private:
    std::unique_ptr<QIODevice> m_source;
    // What the source is opened with: a file buffers its reads, a buffer in memory needs not.
    OpenMode m_sourceMode;
    PreviewStop m_stop;
    bool m_stopped = false;
};
