#pragma once
// PreviewBox: the preview box VIEW of the images panel, square at the least, growing with the
// panel. Whatever is drawn into it lands in a persistent image of its inner size, which
// paintEvent copies to the screen, so the picture lasts across repaints until the next Clear().
// When the box changes size, what was drawn stays in its corner and resized() tells whoever
// draws into it to draw again for the new size.
//
// Its background is the system's window colour, taken here as the palette's Base role: the
// colour behind text in list and edit boxes (the Window role is the face of dialogs and
// buttons, which is not the colour of a picture box's background).

#include "images/PreviewCanvas.h"

#include <QColor>
#include <QImage>
#include <QWidget>

class PreviewBox : public QWidget, public PreviewCanvas {
    Q_OBJECT

public:
    // The side of the box at its least: 97 pixels.
    static constexpr int DesignSide = 97;

    explicit PreviewBox(QWidget* parent = nullptr);

    // Inner size in pixels (vw, vh): the size of the persistent image.
    int InnerWidth() const override { return Persistent().width(); }
    int InnerHeight() const override { return Persistent().height(); }

    // Fills the persistent image with the background colour and schedules a repaint.
    void Clear() override;

    // The background colour that Clear() uses.
    QColor BackgroundColor() const;

    // The persistent image, for reading (tests) and for drawing into (the preview); after
    // drawing into Canvas(), call Refresh() to put it on the screen.
    const QImage& Image() const { return Persistent(); }
    QImage& Canvas() override { return Persistent(); }
    void Refresh() override { update(); }
    QObject* LifetimeObject() override { return this; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void resized();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The persistent image, made to follow the widget's size first: a widget that is not shown
    // yet gets no resize event, but its size is already the one to draw into.
    QImage& Persistent() const;

    mutable QImage m_image;
};
