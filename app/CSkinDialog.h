#pragma once
// A window whose client area is one picture, the skin, with four picture buttons and two
// lines of text (the status line and the clock field) placed over it. The client area is a
// child widget of the skin's size, so a menu bar can sit above it; everything placed on the
// skin is a child of the client area and uses its pixels.
#include "app/CBitmapBtn.h"

#include <QFont>
#include <QPixmap>
#include <QWidget>

#include <array>
#include <optional>

class QVBoxLayout;

class CSkinDialog : public QWidget
{
    Q_OBJECT

  public:
    explicit CSkinDialog(int skinBitmapId, QWidget* parent = nullptr);

    // Slot 0 is the status line, slot 1 the clock field; any other slot is refused (false).
    bool SetStatusText(int slot, const QString& text, bool redraw = true);
    QString StatusText(int slot) const;
    // The slot's tooltip, shown while the pointer rests on the slot; none when empty. A tip on
    // screen follows a change at once.
    void SetStatusTip(int slot, const QString& tip);
    QString StatusTip(int slot) const;
    // The text slots' font; the size is in points at a fixed 96 pixels per inch, so the text
    // keeps its size against the skin's pixels whatever the display's setting (on a dense
    // screen both grow by the same whole factor).
    void SetSkinFont(const QString& face, int points, bool bold, bool italic);
    const std::optional<QFont>& SkinFont() const { return m_font; }
    // The slots' rectangles in client pixels.
    QRect SlotRect(int slot) const;

    QWidget* Client() const;
    const QPixmap& Skin() const { return m_bmpSkin; }

    // Set by the owner when it collapses or expands; read when painting.
    bool m_bExpanded = true;
    int m_nCollapseOffset = 0;

  protected:
    // The skin's own initialisation: the four buttons' first faces.
    void InitSkin();
    QVBoxLayout* Layout() const { return m_pLayout; }
    // The client area changed size (the two slots follow its bottom edge).
    virtual void OnClientSize(int width, int height);

    CBitmapBtn* m_pBtnStart;
    CBitmapBtn* m_pBtnPlayHint;
    CBitmapBtn* m_pBtnShowHint;
    CBitmapBtn* m_pBtnCollapse;

  private:
    class ClientArea;
    void PaintClient(QPainter& painter);

    ClientArea* m_pClient;
    QVBoxLayout* m_pLayout;
    QPixmap m_bmpSkin;
    std::optional<QFont> m_font;
    std::array<QString, 2> m_strSlots;
    std::array<QString, 2> m_strTips;
    std::array<QRect, 2> m_rcSlots;
};
