#pragma once
// Small helpers that the tests and benchmarks of every area share: whole-file reads and
// writes, the lines of a list box, the process's peak memory, and timings and their median.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

class QAbstractItemView;
class QElapsedTimer;

namespace Fixture {

// The whole content of a file; empty when it cannot be read.
QByteArray ReadFile(const QString& path);
// Creates or empties the file and writes content; false when any of it failed.
bool WriteFile(const QString& path, const QByteArray& content);

// The text of every line of a list view (or list widget), in order; or what role holds for
// each line (the image list's full paths: ImageListModel::PathRole).
QStringList Lines(const QAbstractItemView& list, int role = Qt::DisplayRole);

// The resident size of this process now, and its high-water mark, in KiB; -1 where the
// system does not tell.
qint64 ResidentKiB();
qint64 PeakResidentKiB();

// The middle value (the mean of the two middle ones for an even count); 0 for none.
double Median(std::vector<double> values);
// The time since the timer was started, in milliseconds.
double Ms(const QElapsedTimer& timer);

}  // namespace Fixture
