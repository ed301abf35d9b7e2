#pragma once
// PreviewCanvas: what the preview draws into, as the picture engine sees it. The engine knows
// no widgets: the box on the screen (ui/widgets/PreviewBox) implements this, and so can any
// other surface that keeps an image of its inner size.

#include <QImage>

class QObject;

class PreviewCanvas {
public:
    virtual ~PreviewCanvas() = default;

    // Inner size in pixels (vw, vh): the size of the image drawn into.
    virtual int InnerWidth() const = 0;
    virtual int InnerHeight() const = 0;

    // Fills the image with the background colour and schedules a repaint.
    virtual void Clear() = 0;

    // The image to draw into; after drawing, Refresh() puts it on the screen.
    virtual QImage& Canvas() = 0;
    virtual void Refresh() = 0;

    // The object whose destruction ends the canvas, so that a result arriving later is not
    // applied to it; null when the canvas outlives whoever draws into it.
    virtual QObject* LifetimeObject() { return nullptr; }

protected:
    PreviewCanvas() = default;
    PreviewCanvas(const PreviewCanvas&) = default;
    PreviewCanvas& operator=(const PreviewCanvas&) = default;
};
