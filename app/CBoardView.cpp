#include "app/CBoardView.h"

#include "app/QtCanvas.h"
#include "app/SkinLayout.h"
#include "framework/Board.h"

#include <QFontMetrics>
#include <QLocale>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>
#include <tuple>

namespace {

// The format's first "%d" replaced by the number; the rest of the text as it is.
QString FormatCount(const std::string& format, const QString& number)
{
    QString text = QString::fromStdString(format);
    const qsizetype at = text.indexOf(QStringLiteral("%d"));
    if (at >= 0) text.replace(at, 2, number);
    return text;
}

// Ink can stand a pixel past the advance (bold faces, antialiasing).
bool Fits(const QFont& font, const QString& text, int width)
{
    return QFontMetrics(font).horizontalAdvance(text) + 1 <= width;
}

} // namespace

CBoardView::StatsLine CBoardView::FitStatsLine(const QFont& font, const std::string& format, int count,
                                               int width)
{
    const QString grouped = FormatCount(format, QLocale().toString(count));
    if (Fits(font, grouped, width)) return {font, grouped};
    const QString plain = FormatCount(format, QString::number(count));
    QFont narrow = font;
    for (int stretch = 100; stretch >= 50; stretch -= 5) {
        narrow.setStretch(stretch);
        if (Fits(narrow, plain, width)) break;
    }
    return {narrow, plain};
}

CBoardView::CBoardView(Board* board, const QPixmap& background, QWidget* parent)
    : QWidget(parent), m_pBoard(board), m_bmpBackground(background)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setGeometry(0, 0, skin::kWidth, skin::kBoardHeight);
    m_fontStats = QFont(QStringLiteral("Arial"));
    m_fontStats.setPixelSize(13); // 10 points at a fixed 96 pixels per inch
    m_fontStats.setBold(true);
}

namespace {

// The whole factor a device draws at (Qt is told to scale by whole factors only).
int WholeFactor(const QPaintDevice& device)
{
    return std::max(1, int(std::lround(device.devicePixelRatio())));
}

} // namespace

QImage CBoardView::Render()
{
    return Render(WholeFactor(*this));
}

QImage CBoardView::Render(int factor)
{
    // Drawn at the device's own pixels, never enlarged afterwards: the letters stay sharp.
    QImage buffer(size() * factor, QImage::Format_RGB32);
    buffer.setDevicePixelRatio(factor);
    QPainter painter(&buffer);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (m_bmpBackground.isNull())
        painter.fillRect(rect(), Qt::black);
    else
        painter.drawPixmap(rect(), m_bmpBackground, rect());
    if (!m_pBoard) return buffer;

    // The worker changes nothing the picture shows while it is drawn.
    std::lock_guard lock(m_pBoard->m_csBoard);
    QtCanvas canvas(buffer);
    painter.end(); // the canvas paints on its own
    if (m_pBoard->m_bShowScreenPicture) {
        const CExtBitmap& picture = m_pBoard->m_bmpScreenPicture;
        picture.DrawTransparent(canvas, 84, 110, 0, false);
        if (m_pBoard->m_bHintVisible)
            m_pBoard->m_bmpHintArrow.DrawTransparent(canvas, 80 + picture.m_nWidth / 2,
                                                     115 + picture.m_nHeight / 2, 0, false);
    } else if (m_pBoard->m_bShowPieces) {
        m_pBoard->DrawPieces(canvas);
    }
    painter.begin(&buffer);
    painter.setFont(m_fontStats);
    painter.setPen(QColor(QRgb(skin::kStatsTextRgb)));
    const std::tuple<skin::Box, const std::string&, int> lines[] = {
        {skin::kGamesLine, m_pBoard->m_strGamesFmt, m_pBoard->m_nGames},
        {skin::kTokensLine, m_pBoard->m_strTokensFmt, m_pBoard->m_nTokens},
        {skin::kBestLine, m_pBoard->m_strBestFmt, m_pBoard->m_nBest}};
    for (const auto& [box, format, count] : lines) {
        const StatsLine line = FitStatsLine(m_fontStats, format, count, box.width);
        painter.save();
        painter.setFont(line.font);
        painter.translate(box.left, box.top);
        const int advance = QFontMetrics(line.font).horizontalAdvance(line.text) + 1;
        if (advance > box.width) painter.scale(double(box.width) / advance, 1.0);
        painter.drawText(QRect(0, 0, std::max(advance, box.width), box.height),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, line.text);
        painter.restore();
    }
    return buffer;
}

void CBoardView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The painter's scale to device pixels: the window's ratio, or that of a picture a grab
    // renders into (whose painter still names this widget as its device).
    painter.drawImage(0, 0, Render(std::max(1, int(std::lround(painter.deviceTransform().m11())))));
}
