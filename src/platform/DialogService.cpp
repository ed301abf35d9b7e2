#include "platform/DialogService.h"

#include "platform/QtDialogService.h"

namespace {

DialogService* g_testService = nullptr;

}  // namespace

DialogService& DialogService::Current()
{
    static QtDialogService realDialogs;
    return g_testService ? *g_testService : realDialogs;
}

void DialogService::SetForTesting(DialogService* service)
{
    g_testService = service;
}

QStringList DialogService::NameFiltersOf(const QString& dialogFilter, bool upperCaseToo)
{
    const QStringList texts = dialogFilter.split(QChar(u'\0'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < texts.size(); i += 2) {
        const QString& display = texts.at(i);
        if (display.isEmpty())
            break;
        QStringList patterns = texts.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& pattern : patterns)
            pattern = pattern.trimmed();
        patterns.removeAll(QString());
        if (upperCaseToo) {
            QStringList both;
            for (const QString& pattern : std::as_const(patterns)) {
                both.append(pattern);
                const QString upper = pattern.toUpper();
                if (upper != pattern && !patterns.contains(upper))
                    both.append(upper);
            }
            patterns = both;
        }
        filters.append(QStringLiteral("%1 (%2)").arg(display, patterns.join(QLatin1Char(' '))));
    }
    return filters;
}
