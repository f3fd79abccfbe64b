#include "app/TickerStrip.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

namespace {

constexpr int kWidth = 83;
constexpr int kHeight = 14;

// The news file is 8-bit text; each byte is one character, as the scrolling counts them.
QString ToQString(const std::string& text)
{
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

// The user interface's font, at the largest pixel size whose lines fit the strip.
QFont StripFont()
{
    QFont font = QApplication::font();
    for (int pixels = kHeight - 2; pixels > 6; --pixels) {
        font.setPixelSize(pixels);
        if (QFontMetrics(font).height() <= kHeight) break;
    }
    return font;
}

} // namespace

TickerStrip::TickerStrip(QWidget* parent, const QRect& place, const QColor& text, const QColor& background)
    : QWidget(parent), m_clrText(text), m_clrBack(background)
{
    hide();
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::ArrowCursor);
    setFont(StripFont());
    setGeometry(place);
}

QRect TickerStrip::Place(const QSize& parent)
{
    return {parent.width() - 85, parent.height() - 16, kWidth, kHeight};
}

void TickerStrip::Step()
{
    m_strShown = m_scroll.Step(m_strText, Fit(m_strText));
    update();
}

QString TickerStrip::Shown() const
{
    return ToQString(m_strShown);
}

int TickerStrip::Fit(const std::string& text) const
{
    // The widths of the leading parts grow with their length: the longest that fits, by halves.
    const QFontMetrics metrics = fontMetrics();
    const QString line = ToQString(text);
    qsizetype fits = 0;
    qsizetype tooLong = line.size() + 1;
    while (tooLong - fits > 1) {
        const qsizetype middle = fits + (tooLong - fits) / 2;
        if (metrics.horizontalAdvance(line.left(middle)) <= width())
            fits = middle;
        else
            tooLong = middle;
    }
    return int(fits);
}

void TickerStrip::paintEvent(QPaintEvent* event)
{
    (void)event;
    QPainter painter(this);
    painter.fillRect(rect(), m_clrBack);
    painter.setPen(m_clrText);
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, Shown());
}
