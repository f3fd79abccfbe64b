#include "app/CSkinDialog.h"

#include "app/ResourcePixmaps.h"
#include "app/SkinLayout.h"
#include "resources/ResourceIds.h"

#include <QCursor>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QImage>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

// The client area: paints through its dialog and reports its size changes.
class CSkinDialog::ClientArea : public QWidget
{
  public:
    explicit ClientArea(CSkinDialog& owner) : QWidget(&owner), m_owner(owner)
    {
        // The skin covers every pixel: nothing to erase first.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

  protected:
    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::ToolTip) return QWidget::event(event);
        // The slots are painted, not widgets: the tip is the slot's under the pointer.
        const auto* help = static_cast<QHelpEvent*>(event);
        for (std::size_t slot = 0; slot < m_owner.m_rcSlots.size(); ++slot) {
            if (!m_owner.m_rcSlots[slot].contains(help->pos()) || m_owner.m_strTips[slot].isEmpty()) continue;
            QToolTip::showText(help->globalPos(), m_owner.m_strTips[slot], this, m_owner.m_rcSlots[slot]);
            return true;
        }
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        m_owner.PaintClient(painter);
    }
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        if (height() > 0) m_owner.OnClientSize(width(), height());
    }

  private:
    CSkinDialog& m_owner;
};

CSkinDialog::CSkinDialog(int skinBitmapId, QWidget* parent)
    : QWidget(parent), m_pClient(new ClientArea(*this)), m_pLayout(new QVBoxLayout(this)),
      m_bmpSkin(LoadBitmapPixmap(skinBitmapId))
{
    m_pLayout->setContentsMargins(0, 0, 0, 0);
    m_pLayout->setSpacing(0);
    m_pLayout->setSizeConstraint(QLayout::SetFixedSize); // not resizable: the window fits its content
    m_pLayout->addWidget(m_pClient);
    m_pClient->setFixedSize(m_bmpSkin.isNull() ? QSize(skin::kWidth, skin::kHeight) : m_bmpSkin.size());

    m_pBtnStart = new CBitmapBtn(m_pClient);
    m_pBtnPlayHint = new CBitmapBtn(m_pClient);
    m_pBtnShowHint = new CBitmapBtn(m_pClient);
    m_pBtnCollapse = new CBitmapBtn(m_pClient);
}

void CSkinDialog::InitSkin()
{
    m_pBtnStart->SetBitmaps(res::IDB_START, res::IDB_START_HOVER, res::IDB_START_PRESSED,
                            res::IDB_START_DISABLED);
    m_pBtnPlayHint->SetBitmaps(res::IDB_PLAYHINT, res::IDB_PLAYHINT_HOVER, res::IDB_PLAYHINT_PRESSED,
                               res::IDB_PLAYHINT_DISABLED);
    m_pBtnShowHint->SetBitmaps(res::IDB_SHOWHINT, res::IDB_SHOWHINT_HOVER, res::IDB_SHOWHINT_PRESSED,
                               res::IDB_SHOWHINT_DISABLED);
    m_pBtnCollapse->SetBitmaps(res::IDB_COLLAPSE, res::IDB_COLLAPSE_HOVER, res::IDB_COLLAPSE_PRESSED,
                               res::IDB_COLLAPSE_DISABLED);
    OnClientSize(m_pClient->width(), m_pClient->height());
}

bool CSkinDialog::SetStatusText(int slot, const QString& text, bool redraw)
{
    if (slot < 0 || slot > 1) return false;
    m_strSlots[std::size_t(slot)] = text;
    if (redraw) m_pClient->update(m_rcSlots[std::size_t(slot)]);
    return true;
}

QString CSkinDialog::StatusText(int slot) const
{
    return slot == 0 || slot == 1 ? m_strSlots[std::size_t(slot)] : QString();
}

void CSkinDialog::SetStatusTip(int slot, const QString& tip)
{
    if (slot < 0 || slot > 1 || m_strTips[std::size_t(slot)] == tip) return;
    m_strTips[std::size_t(slot)] = tip;
    const QRect rect = m_rcSlots[std::size_t(slot)];
    if (!QToolTip::isVisible() || !rect.contains(m_pClient->mapFromGlobal(QCursor::pos()))) return;
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(QCursor::pos(), tip, m_pClient, rect);
}

QString CSkinDialog::StatusTip(int slot) const
{
    return slot == 0 || slot == 1 ? m_strTips[std::size_t(slot)] : QString();
}

QRect CSkinDialog::SlotRect(int slot) const
{
    return slot == 0 || slot == 1 ? m_rcSlots[std::size_t(slot)] : QRect();
}

namespace {

QFont MakeSkinFont(const QString& face, int points, bool bold, bool italic)
{
    QFont font(face);
    font.setPixelSize(int(std::lround(points * 96.0 / 72.0)));
    // Bold or the face's regular weight (a thin weight would pick a face the skin never had).
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    font.setItalic(italic);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

// The first and last device rows `text` puts ink on, drawn at `ratio` device pixels a pixel,
// counted from its baseline. Found by drawing it: a face's ink at 2x is not its 1x ink doubled,
// nor what the metrics of twice its size say (each size is hinted and smoothed on its own).
std::pair<int, int> InkRows(const QFont& font, const QString& text, qreal ratio)
{
    const QFontMetrics metrics(font);
    const int above = metrics.ascent() + 2, below = metrics.descent() + 2;
    const int baseline = int(std::lround(above * ratio));
    QImage image(int(std::ceil((metrics.horizontalAdvance(text) + metrics.height()) * ratio)),
                 int(std::ceil((above + below) * ratio)), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QPoint(0, above), text);
    painter.end();
    int first = -1, last = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        if (std::none_of(row, row + image.width(), [](QRgb pixel) { return qAlpha(pixel) != 0; })) continue;
        if (first < 0) first = y;
        last = y;
    }
    if (first < 0) return {0, -1};
    return {first - baseline, last - baseline};
}

} // namespace

void CSkinDialog::SetSkinFont(const QString& face, int points, bool bold, bool italic)
{
    m_font = MakeSkinFont(face, points, bold, italic);
    m_pClient->update();
}

void CSkinDialog::OnClientSize(int width, int height)
{
    const skin::Box status = skin::StatusSlot(width, height), clock = skin::ClockSlot(width, height);
    m_rcSlots[0] = QRect(status.left, status.top, status.width, status.height);
    m_rcSlots[1] = QRect(clock.left, clock.top, clock.width, clock.height);
}

void CSkinDialog::PaintClient(QPainter& painter)
{
    const QRect client = m_pClient->rect();
    // On a dense screen the skin is enlarged by a whole factor: each pixel a sharp block.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (m_bmpSkin.isNull()) {
        painter.fillRect(client, Qt::black);
    } else {
        const int sourceTop = m_bExpanded ? 0 : m_nCollapseOffset;
        painter.drawPixmap(client, m_bmpSkin, QRect(QPoint(0, sourceTop), client.size()));
    }
    if (!m_font) m_font = MakeSkinFont(QStringLiteral("Arial"), 10, false, false);
    painter.setFont(*m_font);
    painter.setPen(QColor(QRgb(skin::kSlotTextRgb)));
    // Each text's own ink, as drawn at this factor, is centred in its slot: the tails of
    // "Playing" stay clear of the frame below and the capitals clear of the strip's top, and a
    // text without tails sits in the middle as the clock does, in any face at any factor. Text
    // stands on whole pixels; of two baselines equally near the middle the higher one is taken,
    // away from the frame. The ratio is the device's that is drawn on (a widget drawn into a
    // picture paints "on" the widget).
    const qreal ratio = painter.paintEngine()->paintDevice()->devicePixelRatioF();
    for (std::size_t slot = 0; slot < m_strSlots.size(); ++slot) {
        if (m_strSlots[slot].isEmpty()) continue;
        const QRect rect = m_rcSlots[slot];
        const auto [inkTop, inkBottom] = InkRows(*m_font, m_strSlots[slot], ratio);
        const double middle = rect.top() * ratio + (rect.height() * ratio - 1) / 2; // in device rows
        const int baseline = int(std::ceil((middle - (inkTop + inkBottom) / 2.0) / ratio - 0.5));
        painter.save();
        painter.setClipRect(rect);
        painter.drawText(QPoint(rect.left(), baseline), m_strSlots[slot]);
        painter.restore();
    }
}

QWidget* CSkinDialog::Client() const
{
    return m_pClient;
}
