/*
 * Turns model values into text for test failure messages. Each function returns a newly allocated
 * string that the caller frees with delete[], hence qstrdup.
 */
#include "ModelToString.h"

#include <QTest>

char* toString(const Rgb& color)
{
    return QTest::toString(color.Html());
}

char* toString(HorizontalAlign align)
{
    switch (align) {
    case HorizontalAlign::Centre: return qstrdup("Centre");
    case HorizontalAlign::Left: return qstrdup("Left");
    case HorizontalAlign::Right: return qstrdup("Right");
    }
    // A value outside the enumerators is shown as its number, for instance 7 as "7".
    return qstrdup(QByteArray::number(int(align)).constData());
}

char* toString(VerticalAlign align)
{
    switch (align) {
    case VerticalAlign::Middle: return qstrdup("Middle");
    case VerticalAlign::Top: return qstrdup("Top");
    case VerticalAlign::Bottom: return qstrdup("Bottom");
    }
    return qstrdup(QByteArray::number(int(align)).constData());
}
