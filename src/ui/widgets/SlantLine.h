#pragma once
// The slanted stroke of the image-count fraction, from lower left to upper right.

#include <QWidget>

class SlantLine : public QWidget {
    Q_OBJECT

public:
    explicit SlantLine(QWidget* parent);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
