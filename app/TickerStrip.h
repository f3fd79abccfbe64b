#pragma once
// The news line's strip: one line of text on a plain background, in a small font that fits
// its 14 pixels, moving one character to the left at each step while the text is wider than
// the strip. It sits over the clock field of the expanded window and keeps that place: while
// the window is collapsed it lies below the smaller client area and is not seen. A message may
// be tens of thousands of characters long, so a step measures and draws only the few that can
// show: the fit is measured once per text, and each character's width comes from a table.
#include "appcore/TickerScroll.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <array>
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
    void SetText(std::string text);
    const std::string& Text() const { return m_strText; }
    // One step: what the strip shows from now on, and a repaint.
    void Step();
    // What the strip shows.
    QString Shown() const;
    // The leading part of Shown() that is drawn: every character that reaches into the strip
    // and a few beyond, so the glyphs shaped at its right edge are those of the whole line.
    const QString& Drawn() const { return m_qsDrawn; }
    // How many leading characters of `text` fit the strip's width.
    int Fit(const std::string& text) const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    // The leading characters of `shown` that can reach into the strip, with a margin.
    QString Visible(const std::string& shown) const;
    void MeasureCharacters();

    QColor m_clrText;
    QColor m_clrBack;
    std::string m_strText;
    std::string m_strShown;
    QString m_qsDrawn;
    TickerScroll m_scroll;
    // Fit(m_strText) at the width it was measured for; -1 until measured.
    int m_nFit = -1;
    int m_nFitWidth = -1;
    // Each byte's own width in the strip's font (kerning aside).
    std::array<int, 256> m_advances{};
};
