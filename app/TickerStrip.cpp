#include "app/TickerStrip.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace {

constexpr int kWidth = 83;
constexpr int kHeight = 14;
// Characters drawn beyond those that reach twice the strip's width by their own widths: what
// kerning and shaping at the right edge look at, so the visible glyphs come out as in the
// whole line.
constexpr std::size_t kContextCharacters = 4;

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
    MeasureCharacters();
    setGeometry(place);
}

void TickerStrip::SetText(std::string text)
{
    if (text == m_strText) return; // the same line composed again: its fit stands
    m_strText = std::move(text);
    m_nFit = -1;
}

QRect TickerStrip::Place(const QSize& parent)
{
    return {parent.width() - 85, parent.height() - 16, kWidth, kHeight};
}

void TickerStrip::Step()
{
    if (m_nFit < 0 || m_nFitWidth != width()) {
        m_nFit = Fit(m_strText);
        m_nFitWidth = width();
    }
    m_strShown = m_scroll.Step(m_strText, m_nFit);
    m_qsDrawn = Visible(m_strShown);
    update();
}

QString TickerStrip::Visible(const std::string& shown) const
{
    // Own widths overstate kerned pairs a little; twice the width leaves room to spare.
    const int reach = 2 * width();
    std::size_t count = 0;
    for (int pixels = 0; count < shown.size() && pixels <= reach; ++count)
        pixels += m_advances[static_cast<unsigned char>(shown[count])];
    count = std::min(shown.size(), count + kContextCharacters);
    return QString::fromLatin1(shown.data(), qsizetype(count));
}

QString TickerStrip::Shown() const
{
    return ToQString(m_strShown);
}

int TickerStrip::Fit(const std::string& text) const
{
    // The widths of the leading parts grow with their length. A strip holds a few dozen
    // characters however long the text: double a part's length until it is too long, then find
    // the longest that fits by halves, measuring only parts about the strip's width.
    const QFontMetrics metrics = fontMetrics();
    const qsizetype size = qsizetype(text.size());
    const auto fits = [&](qsizetype length) {
        return metrics.horizontalAdvance(QString::fromLatin1(text.data(), length)) <= width();
    };
    qsizetype fit = 0;
    qsizetype tooLong = std::min<qsizetype>(16, size + 1);
    while (tooLong <= size && fits(tooLong)) {
        fit = tooLong;
        tooLong = std::min(2 * tooLong, size + 1);
    }
    while (tooLong - fit > 1) {
        const qsizetype middle = fit + (tooLong - fit) / 2;
        if (fits(middle))
            fit = middle;
        else
            tooLong = middle;
    }
    return int(fit);
}

void TickerStrip::paintEvent(QPaintEvent* event)
{
    (void)event;
    QPainter painter(this);
    painter.fillRect(rect(), m_clrBack);
    painter.setPen(m_clrText);
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_qsDrawn);
}

void TickerStrip::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange) MeasureCharacters();
    QWidget::changeEvent(event);
}

void TickerStrip::MeasureCharacters()
{
    const QFontMetrics metrics = fontMetrics();
    for (int byte = 0; byte < 256; ++byte)
        m_advances[std::size_t(byte)] = metrics.horizontalAdvance(QChar(byte));
    m_nFit = -1;
}
