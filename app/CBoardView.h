#pragma once
// The board panel, control 1000: the upper part of the main window, over the skin's DISPLAY
// and STATS panels. Painted into an off-screen picture in one go under the board lock: the
// skin's own pixels as background, then the picture of a non-playing screen with its hint
// arrow or the recognised pieces, then the statistics lines.
#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QWidget>

class Board;

class CBoardView : public QWidget
{
    Q_OBJECT

  public:
    // `board` may be null: the panel then shows its background only.
    CBoardView(Board* board, const QPixmap& background, QWidget* parent);

    // Paints the panel as it is now into a picture of its size.
    QImage Render();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Board* m_pBoard;
    QPixmap m_bmpBackground;
    QFont m_fontStats;
};
