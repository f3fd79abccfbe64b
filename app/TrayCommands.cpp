// The main window's side of the tray icon: created hidden at start-up, shown while
// "Minimize to tray" is set, and the way back to a window hidden by minimising.
#include "app/CGlimmerhobDlg.h"
#include "app/CSystemTray.h"
#include "app/CommandIds.h"
#include "app/ResourcePixmaps.h"
#include "resources/ResourceIds.h"
#include "resources/Resources.h"

void CGlimmerhobDlg::InitTrayIcon()
{
    std::string tip;
    res::LoadString(res::IDS_TRAY_TIP, tip);
    m_pTray->Create([this](int id) { OnCommand(id); }, QString::fromStdString(tip), LoadAppIcon(),
                    cmd::IDI_TRAY);
    m_pTray->SetMenuDefaultItem(cmd::ID_TRAY_RESTORE, false);
    m_pTray->HideIcon();
}

void CGlimmerhobDlg::ApplyTrayOption()
{
    if (m_options.MinimizeToTray)
        m_pTray->ShowIcon();
    else if (isVisible())
        m_pTray->HideIcon();
}

void CGlimmerhobDlg::OnTrayRestore()
{
    showNormal();
    raise();
    activateWindow();
    if (!m_options.MinimizeToTray && isVisible()) m_pTray->HideIcon();
}

bool CGlimmerhobDlg::TrayIconAvailable() const
{
    return m_pTray->IsEnabled();
}
