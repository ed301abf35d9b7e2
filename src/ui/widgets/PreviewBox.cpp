#include "ui/widgets/PreviewBox.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QResizeEvent>

PreviewBox::PreviewBox(QWidget* parent)
    : QWidget(parent), m_image(DesignSide, DesignSide, QImage::Format_RGB32)
{
    setObjectName(QStringLiteral("VIEW"));
    resize(DesignSide, DesignSide);
    // Every pixel comes from the persistent image: no background fill by Qt is needed.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_image.fill(BackgroundColor());
}

QColor PreviewBox::BackgroundColor() const
{
    return palette().color(QPalette::Base);
}

void PreviewBox::Clear()
{
    Persistent().fill(BackgroundColor());
    update();
}

QSize PreviewBox::sizeHint() const
{
    // Room enough to judge a photo by; the panel gives it more when it has more.
    return QSize(3 * DesignSide, 3 * DesignSide);
}

QSize PreviewBox::minimumSizeHint() const
{
    return QSize(DesignSide, DesignSide);
}

void PreviewBox::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    emit resized();
}

void PreviewBox::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.drawImage(event->rect(), Persistent(), event->rect());
}

QImage& PreviewBox::Persistent() const
{
    const QSize inner = size();
    if (inner == m_image.size() || inner.isEmpty())
        return m_image;
    // A new persistent image of the new size keeps what overlaps the old one.
    QImage resized(inner, QImage::Format_RGB32);
    resized.fill(BackgroundColor());
    QPainter painter(&resized);
    painter.drawImage(0, 0, m_image);
    painter.end();
    m_image = std::move(resized);
    return m_image;
}
