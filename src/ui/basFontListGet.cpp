#include "ui/basFontListGet.h"

#include <QFontDatabase>
#include <QListWidget>

namespace basFontListGet {

namespace {

using FamilyCallback = int (*)(const QString& faceName, QListWidget* list);

// Reports the platform's font families one by one in the order it gives them; a callback
// answer of 0 ends the enumeration early.
void EnumFontFamilies(FamilyCallback callback, QListWidget* list)
{
    const QStringList families = QFontDatabase::families();
    for (const QString& family : families) {
        if (callback(family, list) == 0)
            return;
    }
}

}  // namespace

void FillFontList(QListWidget& list)
{
    list.clear();
    EnumFontFamilies(&FontEnumCallback, &list);
}

int FontEnumCallback(const QString& faceName, QListWidget* list)
{
    const qsizetype nul = faceName.indexOf(QChar(u'\0'));
    list->addItem(nul < 0 ? faceName : faceName.left(nul));
    return 1;
}

}  // namespace basFontListGet
