#include "core/PhotoViews.h"

#include <algorithm>
#include <cmath>

namespace PageWriter {

QSize FitInside(QSize photo, QSize box)
{
    if (photo.width() <= 0 || photo.height() <= 0 || box.width() <= 0 || box.height() <= 0)
        return box;
    // The side that meets the box's edge keeps the box's length exactly; the other is rounded.
    const qint64 widthAtBoxHeight = qint64(photo.width()) * box.height();
    const qint64 heightAtBoxWidth = qint64(photo.height()) * box.width();
    if (widthAtBoxHeight <= heightAtBoxWidth) {
        const double width = double(widthAtBoxHeight) / photo.height();
        return QSize(std::max(1, int(std::lround(width))), box.height());
    }
    const double height = double(heightAtBoxWidth) / photo.width();
    return QSize(box.width(), std::max(1, int(std::lround(height))));
}

}  // namespace PageWriter
