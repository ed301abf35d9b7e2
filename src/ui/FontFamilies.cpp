/*
 * Cuts the foundry from reported family names and drops the repeats this leaves, in first-seen
 * order.
 */
#include "ui/FontFamilies.h"

#include <QFontDatabase>
#include <QSet>

QStringList FontFamilies()
{
    return FamilyNamesOf(QFontDatabase::families());
}

QStringList FamilyNamesOf(const QStringList& reported)
{
    QStringList names;
    QSet<QString> listed;
    for (const QString& family : reported) {
        QString name = family;
        // "C059 [urw]": the family, a blank, its foundry in brackets.
        if (name.endsWith(u']')) {
            const qsizetype open = name.lastIndexOf(QLatin1String(" ["));
            // A bracket at index 0 is kept, as cutting there would leave an empty name.
            if (open > 0)
                name.truncate(open);
        }
        if (!listed.contains(name)) {
            listed.insert(name);
            names.append(name);
        }
    }
    return names;
}
