#include "images/PreviewController.h"

#include "images/PreviewBox.h"

PreviewController::PreviewController(PreviewBox& view, QObject* parent)
    : QObject(parent), m_view(view)
{
}

void PreviewController::Show(const ImageEntry& entry)
{
    ShowPreview(m_surface, m_view, entry);
    emit previewShown();
}
