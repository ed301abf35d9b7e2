/*
 * Cuts a page's text into spans that exclude their CR LF, and keeps the first failure for the
 * reader's message.
 */
#include "core/PageLines.h"

#include <QCoreApplication>
#include <QLocale>

#include <algorithm>

bool PageLines::SplitLines(qsizetype maxLines)
{
    const QStringView text(m_text);
    m_lines.reserve(size_t(std::min<qsizetype>(text.count(u'\n'), maxLines)));
    qsizetype start = 0;
    for (qsizetype feed = text.indexOf(u'\n'); feed >= 0; feed = text.indexOf(u'\n', feed + 1)) {
        // At feed 0 there is no character before it to look at; a lone LF stays inside its line.
        if (feed > start && text[feed - 1] == u'\r') {
            if (qsizetype(m_lines.size()) == maxLines) {
                m_at = maxLines - 1;
                return Fail(QCoreApplication::translate("PageLines", "%1 行までのページ")
                                .arg(QLocale::c().toString(qint64(maxLines))));
            }
            m_lines.push_back({start, feed - 1 - start});
            start = feed + 1;
        }
    }
    // For "a\r\nb", start is 3 of 4, so "b" becomes line index 1 and the message can show it.
    if (start < m_text.size()) {
        m_lines.push_back({start, m_text.size() - start});
        m_at = qsizetype(m_lines.size()) - 1;
        return Fail(QCoreApplication::translate("PageLines", "行の終わりの CR LF"));
    }
    return true;
}

bool PageLines::FailAt(qsizetype index, const QString& expected)
{
    // Later failures must not replace the first.
    if (!m_failed) {
        m_failed = true;
        m_failLine = index;
        m_expected = expected;
    }
    return false;
}
