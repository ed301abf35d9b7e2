#pragma once
// A colour of the album: red, green and blue, one byte each. The page writes it as "#rrggbb";
// the widgets turn it into a QColor (platform/RgbColor.h), which core, without a GUI, knows
// nothing of.

#include <QString>
#include <QtGlobal>

struct Rgb {
    quint8 Red = 0;
    quint8 Green = 0;
    quint8 Blue = 0;

    // "#rrggbb" with lower-case hexadecimal digits, as the page writes it.
    QString Html() const
    {
        return QString::asprintf("#%02x%02x%02x", unsigned(Red), unsigned(Green), unsigned(Blue));
    }

    friend constexpr bool operator==(const Rgb&, const Rgb&) = default;
};
