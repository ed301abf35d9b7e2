#pragma once
// PreviewBox: the square preview box VIEW of the images panel. Whatever is drawn into it lands
// in a persistent image of its inner size, which paintEvent copies to the screen, so the
// picture lasts across repaints until the next Clear().
//
// Its background is the system's window colour, taken here as the palette's Base role: the
// colour behind text in list and edit boxes (the Window role is the face of dialogs and
// buttons, which is not the colour of a picture box's background).

#include <QColor>
#include <QImage>
#include <QWidget>

class PreviewBox : public QWidget {
    Q_OBJECT

public:
    // 1455 twips square at 15 twips to the pixel.
    static constexpr int DesignSide = 1455 / 15;

    explicit PreviewBox(QWidget* parent = nullptr);

    // Inner size in pixels (vw, vh): the size of the persistent image.
    int InnerWidth() const { return m_image.width(); }
    int InnerHeight() const { return m_image.height(); }

    // Fills the persistent image with the background colour and schedules a repaint.
    void Clear();

    // The background colour that Clear() uses.
    QColor BackgroundColor() const;

    // The persistent image, for reading (tests) and for drawing into (the preview); after
    // drawing into Canvas(), call Refresh() to put it on the screen.
    const QImage& Image() const { return m_image; }
    QImage& Canvas() { return m_image; }
    void Refresh() { update(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QImage m_image;
};
