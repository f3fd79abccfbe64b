// The main window starts the news line while it opens.
#include "app/CGlimmerhobDlg.h"
#include "app/StatusBarTicker.h"
#include "app/TickerSource.h"

void CGlimmerhobDlg::StartTicker()
{
    // The messages for this program: for everyone, for the game, for card games, for the site.
    static const std::vector<std::string> kTags = {"ALL", "GLIMMERHOB", "CARD", "ZENTAVA"};
    m_pTicker = new StatusBarTicker(this);
    m_pTicker->Init(Client(), ActiveTickerSource(), kTags, QColor(255, 255, 255), QColor(255, 0, 0));
    m_pTicker->Start();
}

StatusBarTicker* CGlimmerhobDlg::Ticker() const
{
    return m_pTicker;
}
