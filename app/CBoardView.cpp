#include "app/CBoardView.h"

#include "app/QtCanvas.h"
#include "app/SkinLayout.h"
#include "framework/Board.h"

#include <QPainter>

#include <mutex>
#include <string>

namespace {

QRect ToRect(const skin::Box& box)
{
    return {box.left, box.top, box.width, box.height};
}

// The format's first "%d" replaced by the number; the rest of the text as it is.
QString FormatCount(const std::string& format, int count)
{
    QString text = QString::fromStdString(format);
    const qsizetype at = text.indexOf(QStringLiteral("%d"));
    if (at >= 0) text.replace(at, 2, QString::number(count));
    return text;
}

} // namespace

CBoardView::CBoardView(Board* board, const QPixmap& background, QWidget* parent)
    : QWidget(parent), m_pBoard(board), m_bmpBackground(background)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setGeometry(0, 0, skin::kWidth, skin::kBoardHeight);
    m_fontStats = QFont(QStringLiteral("Arial"));
    m_fontStats.setPixelSize(13); // 10 points at a fixed 96 pixels per inch
    m_fontStats.setBold(true);
}

QImage CBoardView::Render()
{
    QImage buffer(size(), QImage::Format_RGB32);
    QPainter painter(&buffer);
    if (m_bmpBackground.isNull())
        painter.fillRect(buffer.rect(), Qt::black);
    else
        painter.drawPixmap(QPoint(0, 0), m_bmpBackground, buffer.rect());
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
    const std::pair<skin::Box, QString> lines[] = {
        {skin::kGamesLine, FormatCount(m_pBoard->m_strGamesFmt, m_pBoard->m_nGames)},
        {skin::kTokensLine, FormatCount(m_pBoard->m_strTokensFmt, m_pBoard->m_nTokens)},
        {skin::kBestLine, FormatCount(m_pBoard->m_strBestFmt, m_pBoard->m_nBest)}};
    for (const auto& [box, text] : lines) {
        painter.save();
        painter.setClipRect(ToRect(box));
        painter.drawText(ToRect(box), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
        painter.restore();
    }
    return buffer;
}

void CBoardView::paintEvent(QPaintEvent*)
{
    const QImage buffer = Render();
    QPainter(this).drawImage(0, 0, buffer);
}
