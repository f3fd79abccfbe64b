// The main window starts the news line while it opens.
#include "app/CGlimmerhobDlg.h"
#include "app/StatusBarTicker.h"

void CGlimmerhobDlg::StartTicker() {}

StatusBarTicker* CGlimmerhobDlg::Ticker() const
{
    return m_pTicker;
}
