#pragma once
// The About box: the product line, the maker's rights, two links (the web site and the
// support address, each opening its web page) and the legal and trademark notices. Laid out
// as its dialog template, in dialog units of an 8-point "MS Sans Serif", converted to pixels.
#include <QDialog>
#include <QRect>

class QPushButton;

class CAboutDlg : public QDialog
{
    Q_OBJECT

  public:
    // The link areas and the two notices, as the template numbers them.
    static constexpr int IDC_WEBSITE_LINK = 1044;
    static constexpr int IDC_CONTACT_LINK = 1045;
    static constexpr int IDC_WARNING = 1042;
    static constexpr int IDC_NOTICE = 999;

    explicit CAboutDlg(QWidget* parent = nullptr);
    ~CAboutDlg() override;

    // The rectangle of control `id` in the box's client coordinates; empty for other ids.
    static QRect ControlRect(int id);
    // The texts the links show, and the pages they open.
    static QString WebsiteText();
    static QString ContactText();
    static const char* WebsitePage();
    static const char* ContactPage();

    QPushButton* OkButton() const { return m_pOk; }

  private:
    QPushButton* m_pOk = nullptr;
};
