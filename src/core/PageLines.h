#pragma once

#include <QString>
#include <QStringView>

#include <algorithm>

#include <vector>

// The text of a page this program wrote, as the lines its readers walk through: every line ends
// in CR LF (a lone CR or LF is part of its line, since texts may hold them). A cursor stands on
// the line being read; the first line that does not fit is kept with what would have fitted
// there, for the reader's message. The readers of the page styles derive from it.
class PageLines {
public:
    // The line number (from 1) that a message names: the failing line, or the line after the
    // last when the page ended early.
    int Line() const { return int(FailIndex() + 1); }
    bool Failed() const { return m_failed; }

protected:
    explicit PageLines(const QString& text) : m_text(text) {}

    struct LineSpan {
        qsizetype Start;
        qsizetype Length;
    };

    // Splits the text into its lines. False (failed, on the last line taken) when the text has
    // more than maxLines lines or its end is not a line's CR LF.
    bool SplitLines(qsizetype maxLines);

    bool AtEnd() const { return m_at >= qsizetype(m_lines.size()); }
    QStringView LineAt(qsizetype index) const
    {
        return QStringView(m_text).mid(m_lines[size_t(index)].Start, m_lines[size_t(index)].Length);
    }
    QStringView Current() const { return AtEnd() ? QStringView() : LineAt(m_at); }
    bool Is(QStringView line) const { return !AtEnd() && Current() == line; }
    bool Starts(QStringView prefix) const { return !AtEnd() && Current().startsWith(prefix); }

    // The line at index does not fit; expected says what would have. Only the first failure is
    // kept. Always false, so that a reader can return it.
    bool FailAt(qsizetype index, const QString& expected);
    bool Fail(const QString& expected) { return FailAt(m_at, expected); }

    // The failing line's index, at most one past the last line; what was expected there.
    qsizetype FailIndex() const { return std::min<qsizetype>(m_failLine, qsizetype(m_lines.size())); }
    bool FailsOnALine() const { return FailIndex() < qsizetype(m_lines.size()); }
    const QString& Expected() const { return m_expected; }

    const QString& m_text;
    std::vector<LineSpan> m_lines;
    qsizetype m_at = 0;

private:
    bool m_failed = false;
    qsizetype m_failLine = 0;
    QString m_expected;
};
