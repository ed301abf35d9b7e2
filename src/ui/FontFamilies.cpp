#include "ui/FontFamilies.h"

#include <QFontDatabase>

QStringList FontFamilies()
{
    return QFontDatabase::families();
}
