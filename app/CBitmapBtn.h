#pragma once
// A push button that draws itself from four pictures (normal, hover, pressed, disabled), with
// the label part of each picture, a hand cursor and a highlight while the pointer is over it.
// It takes no keyboard focus: Tab skips the picture buttons.
#include <QAbstractButton>
#include <QPixmap>

#include <array>

class CBitmapBtn : public QAbstractButton
{
    Q_OBJECT

  public:
    enum FaceIndex { kNormal, kHover, kPressed, kDisabled };

    explicit CBitmapBtn(QWidget* parent = nullptr);

    // Loads the four faces from bitmap resources and returns the button to not hovered. A face
    // that cannot be loaded stays empty and is not drawn.
    void SetBitmaps(int normal, int hover, int pressed, int disabled);
    // The bitmap ids of the faces in use, and the face the next paint draws.
    std::array<int, 4> BitmapIds() const { return m_faceIds; }
    FaceIndex CurrentFace() const;
    bool IsHovered() const { return m_bHover; }

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

  private:
    void SetHover(bool hover);

    bool m_bHover = false;
    std::array<QPixmap, 4> m_faces;
    std::array<int, 4> m_faceIds{};
};
