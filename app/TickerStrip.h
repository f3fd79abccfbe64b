#pragma once
// The news line's strip: one line of text on a plain background, in a small font that fits
// its 14 pixels, moving one character to the left at each step while the text is wider than
// the strip. It sits over the clock field of the expanded window and keeps that place: while
// the window is collapsed it lies below the smaller client area and is not seen.
#include "appcore/TickerScroll.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <string>

class TickerStrip : public QWidget
{
    Q_OBJECT

  public:
    // Hidden until shown, at `place` on `parent`.
    TickerStrip(QWidget* parent, const QRect& place, const QColor& text, const QColor& background);

    // The strip's place on a parent of this size: 83 × 14 pixels, 85 from its right and 16
    // from its bottom edge.
    static QRect Place(const QSize& parent);

    // The line to show (8-bit text, one byte a character); the next step shows it.
    void SetText(std::string text) { m_strText = std::move(text); }
    const std::string& Text() const { return m_strText; }
    // One step: what the strip shows from now on, and a repaint.
    void Step();
    // What the strip shows.
    QString Shown() const;
    // How many leading characters of `text` fit the strip's width.
    int Fit(const std::string& text) const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor m_clrText;
    QColor m_clrBack;
    std::string m_strText;
    std::string m_strShown;
    TickerScroll m_scroll;
};
