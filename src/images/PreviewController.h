#pragma once
// The one owner of the preview: the hidden work surface and the box it is drawn into. The
// image list asks it to show an entry; it applies the preview's outcomes to the box (a PNG that
// cannot be shown clears it, any other failure keeps what was there) and says when the box
// shows the result.

#include "core/AlbumModel.h"
#include "images/Preview.h"

#include <QObject>

class PreviewBox;

class PreviewController : public QObject {
    Q_OBJECT

public:
    explicit PreviewController(PreviewBox& view, QObject* parent = nullptr);

    // Shows the picture of entry (only its Path is read) in the box.
    void Show(const ImageEntry& entry);

    PreviewBox& View() const { return m_view; }

signals:
    // The box shows the outcome of the latest Show.
    void previewShown();

private:
    PreviewBox& m_view;
    PreviewSurface m_surface;  // LoadPIC: the last picture loaded
};
