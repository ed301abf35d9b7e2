/*
 * Puts an error number into words for the user: the system's own text, wrapped in a translated
 * sentence for a full disk or quota, replaced when the number is 0.
 */
#include "core/SystemReason.h"

#include <QCoreApplication>
#include <QtGlobal>

#include <cerrno>

namespace Files {

QString SystemReason(int error)
{
    const QString system = qt_error_string(error);
#ifdef EDQUOT
    if (error == EDQUOT)
        return QCoreApplication::translate("SystemReason", "ディスクの使用量の上限に達しました (%1)").arg(system);
#endif
    if (error == ENOSPC)
        return QCoreApplication::translate("SystemReason", "ディスクがいっぱいです (%1)").arg(system);
    if (error == 0)
        return QCoreApplication::translate("SystemReason", "理由はわかりません");
    return system;
}

}  // namespace Files
