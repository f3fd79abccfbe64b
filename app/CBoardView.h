#pragma once
// The board panel, control 1000: the upper part of the main window, over the skin's DISPLAY
// and STATS panels. Painted into an off-screen picture in one go under the board lock: the
// skin's own pixels as background, then the picture of a non-playing screen with its hint
// arrow or the recognised pieces, then the statistics lines.
#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <string>

class Board;

class CBoardView : public QWidget
{
    Q_OBJECT

  public:
    // `board` may be null: the panel then shows its background only.
    CBoardView(Board* board, const QPixmap& background, QWidget* parent);

    // Paints the panel as it is now into a picture of its size at the window's own whole
    // factor, or at `factor`: each pixel of the skin and of the pieces a factor x factor
    // block, the statistics in letters drawn at that size (the picture's device pixel ratio is
    // the factor).
    QImage Render();
    QImage Render(int factor);

    // A statistics line as it is written in `width` pixels: the count whole, grouped as the
    // user's locale groups digits when that fits, otherwise plain and, if need be, in narrower
    // letters. Render squeezes a line that is still too wide rather than cut it.
    struct StatsLine
    {
        QFont font;
        QString text;
    };
    static StatsLine FitStatsLine(const QFont& font, const std::string& format, int count, int width);
    const QFont& StatsFont() const { return m_fontStats; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Board* m_pBoard;
    QPixmap m_bmpBackground;
    QFont m_fontStats;
};
