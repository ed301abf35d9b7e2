/*
 * Wraps file reads and writes, item view text, memory figures from /proc/self/status, and timing
 * arithmetic as stateless free functions that report failure through their return value, not by
 * asserting.
 */
#include "Fixture.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>

namespace Fixture {

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    // A short write counts as failure, and flush is part of the result because QFile buffers, so
    // an error may surface only there.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size()
           && file.flush();
}

QStringList Lines(const QAbstractItemView& list, int role)
{
    QStringList lines;
    const QAbstractItemModel* model = list.model();
    if (!model)
        return lines;
    for (int row = 0; row < model->rowCount(list.rootIndex()); ++row)
        lines.append(model->index(row, 0, list.rootIndex()).data(role).toString());
    return lines;
}

namespace {

// The number of KiB on the line of key ("VmRSS:", say) in the process's status (Linux).
qint64 StatusKiB(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // For "VmRSS:", a line "VmRSS:   1234 kB" loses its key and the blanks around the rest,
        // and the first word, 1234, is returned.
        if (line.startsWith(key))
            return line.mid(qsizetype(qstrlen(key))).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

}  // namespace

qint64 ResidentKiB()
{
    return StatusKiB("VmRSS:");
}

qint64 PeakResidentKiB()
{
    return StatusKiB("VmHWM:");
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    // The vector came by value, so sorting leaves the caller's order alone. {4, 1, 3, 2} gives (2
    // + 3) / 2 = 2.5.
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double Ms(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

}  // namespace Fixture
