#include "core/SystemReason.h"

#include <QtGlobal>

#include <cerrno>

namespace Files {

QString SystemReason(int error)
{
    const QString system = qt_error_string(error);
#ifdef EDQUOT
    if (error == EDQUOT)
        return QStringLiteral("ディスクの使用量の上限に達しました (%1)").arg(system);
#endif
    if (error == ENOSPC)
        return QStringLiteral("ディスクがいっぱいです (%1)").arg(system);
    if (error == 0)
        return QStringLiteral("理由はわかりません");
    return system;
}

}  // namespace Files
