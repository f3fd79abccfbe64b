#include "app/CBitmapBtn.h"

#include "app/ResourcePixmaps.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

CBitmapBtn::CBitmapBtn(QWidget* parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setMouseTracking(true);
    // The faces cover every pixel: nothing to erase first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CBitmapBtn::SetBitmaps(int normal, int hover, int pressed, int disabled)
{
    m_faceIds = {normal, hover, pressed, disabled};
    for (std::size_t i = 0; i < m_faces.size(); ++i)
        m_faces[i] = LoadBitmapPixmap(m_faceIds[i]);
    m_bHover = false;
    update();
}

CBitmapBtn::FaceIndex CBitmapBtn::CurrentFace() const
{
    if (isDown()) return kPressed;
    if (m_bHover) return kHover;
    if (!isEnabled()) return kDisabled;
    return kNormal;
}

QSize CBitmapBtn::sizeHint() const
{
    const QPixmap& normal = m_faces[kNormal];
    return normal.isNull() ? QSize(98, 29) : normal.size();
}

void CBitmapBtn::paintEvent(QPaintEvent*)
{
    const QPixmap& face = m_faces[CurrentFace()];
    if (face.isNull()) return;
    QPainter painter(this);
    // A whole factor on a dense screen: each pixel of the face a sharp block.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawPixmap(QRect(QPoint(0, 0), size()), face, QRect(QPoint(0, 0), size()));
}

void CBitmapBtn::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    // No highlight while another program is active, nor while a drag that began elsewhere
    // passes over.
    if (!QApplication::activeWindow()) return;
    if ((QApplication::mouseButtons() & Qt::LeftButton) && !m_bHover) return;
    SetHover(true);
}

void CBitmapBtn::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    SetHover(false);
}

void CBitmapBtn::focusOutEvent(QFocusEvent* event)
{
    QAbstractButton::focusOutEvent(event);
    SetHover(false);
}

void CBitmapBtn::mouseMoveEvent(QMouseEvent* event)
{
    QAbstractButton::mouseMoveEvent(event);
    // Entering while another program was active gave no highlight; moving once this one is
    // active does.
    if (!m_bHover && rect().contains(event->position().toPoint()) && QApplication::activeWindow() &&
        !(event->buttons() & Qt::LeftButton))
        SetHover(true);
}

void CBitmapBtn::SetHover(bool hover)
{
    if (m_bHover == hover) return;
    m_bHover = hover;
    update();
}
