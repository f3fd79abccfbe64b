/*
 * Builds the About box at a fixed size from rectangles given in dialog units, each converted
 * corner by corner to pixels by DluX and DluY. The product line, the rights, the two headings and
 * the icon are plain labels. The two links are LinkArea widgets, and the two notices are framed,
 * word-wrapped labels in small print. ControlRect gives the rectangles of the links and notices by
 * control id, and the static text and page functions give what each link shows and opens.
 */
#include "app/CAboutDlg.h"

#include "resources/MakerInfo.h"
#include "app/ResourcePixmaps.h"
#include "app/WebAddress.h"

#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QUrl>

#include <algorithm>
#include <string>

namespace {

// Dialog units of an 8-point "MS Sans Serif" (6 × 13 pixels per average character) in pixels,
// rounded as the platform converts them.
int DluX(int x)
{
    // Six pixels per average character width spread over four units, rounding half up: 245 units
    // give (1470 + 2) / 4 = 368 pixels.
    return (x * 6 + 2) / 4;
}
int DluY(int y)
{
    // Thirteen pixels per character height spread over eight units: 140 units give (1820 + 4) / 8
    // = 228 pixels.
    return (y * 13 + 4) / 8;
}
QRect Dlu(int x, int y, int width, int height)
{
    // Both corners are converted rather than the size, so neighbouring rectangles meet without
    // gaps; QRect's bottom-right is inclusive, hence the minus one. Dlu(7, 74, 223, 24) spans x
    // 11..344 and y 120..158.
    return QRect(QPoint(DluX(x), DluY(y)), QPoint(DluX(x + width), DluY(y + height)) - QPoint(1, 1));
}

constexpr int kDialogWidth = 245, kDialogHeight = 140;

constexpr const char* kProductLine = "Quorrel 2.3 - Zentava version";
constexpr const char* kRights = "Copyright \u00a9 2004-2026 the makers of Quorrel.\nAll rights reserved.";
constexpr const char* kWarning =
    "Warning: this program is protected by copyright law. Copying or distributing it, in whole "
    "or in part, without the maker's permission is not allowed.";
constexpr const char* kNotice =
    "Zentava and Glimmerhob are trademarks of their owners and are named here only to say which "
    "game site and game this program works with. Quorrel is not made, approved or supported by "
    "the owners of these sites.";

// A link: its text in blue at the top of its rectangle, the hand cursor over the whole
// rectangle, and a press of the left button there opens its page.
class LinkArea : public QWidget
{
  public:
    LinkArea(const QString& text, std::string address, QWidget* parent)
        : QWidget(parent), m_strText(text), m_strAddress(std::move(address))
    {
        setCursor(Qt::PointingHandCursor);
        setToolTip(QString::fromStdString(m_strAddress));
    }

  protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(QColor(0, 0, 255));
        painter.drawText(rect(), Qt::AlignHCenter | Qt::AlignTop, m_strText);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton) OpenWebAddress(m_strAddress);
        // The base handler still runs, so the press is handled as usual besides opening the page.
        QWidget::mousePressEvent(event);
    }

  private:
    QString m_strText;
    std::string m_strAddress;
};

// The notices' small print: 11 pixels high, characters about 5 pixels wide, a light weight.
QFont SmallPrint(const QFont& base)
{
    QFont font = base;
    font.setPixelSize(11);
    font.setWeight(QFont::ExtraLight);
    const int average = QFontMetrics(font).averageCharWidth();
    // Stretch in percent that brings the average character near 5 pixels: an average of 7 gives
    // 500 / 7 = 71. It is clamped so a font is at most halved and never widened. A zero average
    // leaves the stretch alone.
    if (average > 0) font.setStretch(std::clamp(500 / average, 50, 100));
    return font;
}

QLabel* AddLabel(QWidget* parent, const QString& text, const QRect& rect, Qt::Alignment alignment)
{
    auto* label = new QLabel(text, parent);
    label->setGeometry(rect);
    label->setAlignment(alignment);
    return label;
}

QLabel* AddNotice(QWidget* parent, const char* text, const QRect& rect)
{
    QLabel* label = AddLabel(parent, QString::fromUtf8(text), rect, Qt::AlignHCenter | Qt::AlignVCenter);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setLineWidth(1);
    label->setWordWrap(true);
    label->setFont(SmallPrint(parent->font()));
    return label;
}

} // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("About Quorrel"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    QFont dialogFont = font();
    dialogFont.setPixelSize(11);
    setFont(dialogFont);
    // Every control is placed at an absolute geometry and would not follow a resize.
    setFixedSize(DluX(kDialogWidth), DluY(kDialogHeight));

    auto* icon = new QLabel(this);
    const QRect iconRect = Dlu(14, 19, 21, 20);
    icon->setGeometry(iconRect);
    // Dlu(14, 19, 21, 20) comes to exactly 32 by 32 pixels (x 21..52, y 31..62), the size of the
    // pixmap taken from the icon.
    icon->setPixmap(LoadAppIcon().pixmap(32, 32));
    icon->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    AddLabel(this, QString::fromUtf8(kProductLine), Dlu(42, 11, 119, 8), Qt::AlignLeft | Qt::AlignTop);
    AddLabel(this, QString::fromUtf8(kRights), Dlu(42, 27, 181, 25), Qt::AlignLeft | Qt::AlignTop);
    AddLabel(this, QStringLiteral("Contact"), Dlu(12, 53, 88, 8), Qt::AlignHCenter | Qt::AlignTop);
    AddLabel(this, QStringLiteral("Website"), Dlu(140, 53, 88, 8), Qt::AlignHCenter | Qt::AlignTop);

    (new LinkArea(WebsiteText(), WebsitePage(), this))->setGeometry(ControlRect(IDC_WEBSITE_LINK));
    (new LinkArea(ContactText(), ContactPage(), this))->setGeometry(ControlRect(IDC_CONTACT_LINK));
    AddNotice(this, kWarning, ControlRect(IDC_WARNING));
    AddNotice(this, kNotice, ControlRect(IDC_NOTICE));

    m_pOk = new QPushButton(QStringLiteral("OK"), this);
    m_pOk->setGeometry(Dlu(182, 8, 50, 14));
    m_pOk->setDefault(true);
    // As the default button with focus, OK accepts the box when Enter is pressed.
    m_pOk->setFocus();
    connect(m_pOk, &QPushButton::clicked, this, &QDialog::accept);
}

CAboutDlg::~CAboutDlg() = default;

QRect CAboutDlg::ControlRect(int id)
{
    switch (id) {
    case IDC_WEBSITE_LINK:
        return Dlu(144, 63, 89, 11);
    case IDC_CONTACT_LINK:
        return Dlu(10, 63, 110, 11);
    case IDC_WARNING:
        return Dlu(7, 74, 223, 24);
    case IDC_NOTICE:
        return Dlu(7, 99, 223, 37);
    default:
        // Any other id gives an empty QRect.
        return {};
    }
}

QString CAboutDlg::WebsiteText()
{
    // Only the host of the home page address is shown as the link text; the full address stays the
    // page opened and the tooltip.
    return QUrl(QString::fromUtf8(maker::kHomePage)).host();
}

QString CAboutDlg::ContactText()
{
    return QString::fromUtf8(maker::kSupportEmail);
}

const char* CAboutDlg::WebsitePage()
{
    return maker::kHomePage;
}

const char* CAboutDlg::ContactPage()
{
    // The contact link shows the support address but opens this page.
    return maker::kContactPage;
}
