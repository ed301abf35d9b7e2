#pragma once
// What the files of one kind that the program writes begin with, which tells them from anyone
// else's: one start, or several for a kind written in more than one form (the album pages of
// either style). A file of the kind begins with one of the starts whole; a file cut short while
// it was written is a start of one of them.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <algorithm>

#include <initializer_list>

namespace Files {

class Signature {
public:
    Signature() = default;
    // One start; an empty one recognises nothing.
    Signature(QByteArray start)  // NOLINT(google-explicit-constructor): a start is a signature
    {
        if (!start.isEmpty())
            m_starts << std::move(start);
    }
    Signature(const char* start)  // NOLINT(google-explicit-constructor)
        : Signature(QByteArray(start))
    {
    }
    Signature(std::initializer_list<QByteArray> starts)
    {
        for (const QByteArray& start : starts) {
            if (!start.isEmpty())
                m_starts << start;
        }
    }

    bool IsEmpty() const { return m_starts.isEmpty(); }
    // How many bytes of a file tell whether it begins with one of the starts.
    qsizetype Longest() const
    {
        qsizetype longest = 0;
        for (const QByteArray& start : m_starts)
            longest = std::max(longest, start.size());
        return longest;
    }
    // head (the first Longest() bytes of a file, or all of a shorter one) begins with a start.
    bool Begins(QByteArrayView head) const
    {
        for (const QByteArray& start : m_starts) {
            if (head.startsWith(start))
                return true;
        }
        return false;
    }
    // A file of size bytes whose head this is was written, or begun, as one of the kind: it
    // begins with a start, or it is shorter than a start and all of it is that start's beginning.
    bool IsLeftover(QByteArrayView head, qint64 size) const
    {
        for (const QByteArray& start : m_starts) {
            if (size < start.size() ? head.size() == size && QByteArrayView(start).startsWith(head) : head.startsWith(start))
                return true;
        }
        return false;
    }
    const QList<QByteArray>& Starts() const { return m_starts; }

    friend bool operator==(const Signature&, const Signature&) = default;

private:
    QList<QByteArray> m_starts;
};

}  // namespace Files
