#pragma once
// A bordered label whose back colour is a colour setting of the album.

#include "core/AlbumModel.h"

#include <QLabel>

class ColorSwatch : public QLabel {
    Q_OBJECT

public:
    ColorSwatch(const QString& objectName, const QString& accessibleName, QWidget* parent);

    Rgb Color() const { return m_color; }
    void SetColor(Rgb color);

    QSize sizeHint() const override;

signals:
    void colorChanged();

private:
    Rgb m_color;
};
