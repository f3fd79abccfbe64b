// The main window's side of the tray icon: created hidden at start-up, shown while
// "Minimize to tray" is set, and the way back to a window hidden by minimising.
#include "app/CGlimmerhobDlg.h"
#include "app/CSystemTray.h"
#include "app/CommandIds.h"
#include "app/ResourcePixmaps.h"
#include "resources/ResourceIds.h"
#include "resources/Resources.h"

#include <QApplication>
#include <QGuiApplication>
#include <QSystemTrayIcon>

void CGlimmerhobDlg::InitTrayIcon()
{
    std::string tip;
    res::LoadString(res::IDS_TRAY_TIP, tip);
    m_pTray->Create(
        [this](int id) {
            const bool hidden = !isVisible();
            OnCommand(id);
            // Qt ends its loop when the last shown window closes; closing a window hidden in
            // the tray does not count, so Exit from there ends it here.
            if (id == cmd::ID_APP_EXIT && hidden && !isVisible() && QGuiApplication::quitOnLastWindowClosed())
                QCoreApplication::quit();
        },
        QString::fromStdString(tip), LoadAppIcon(), cmd::IDI_TRAY);
    m_pTray->SetMenuDefaultItem(cmd::ID_TRAY_RESTORE, false);
    m_pTray->SetTrayLostHandler([this] {
        // A window hidden in a tray that is gone could never come back: it returns as a
        // minimised window, which the taskbar or window list still offers. Minimising into
        // the tray is what leaves it hidden and minimised.
        if (!isVisible() && isMinimized()) showMinimized();
    });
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
    // Qt keeps a window it hid as the focused one, so the focus the window manager gives back
    // changes nothing Qt sees and the window would stay inactive: it is active again here.
    if (QGuiApplication::focusWindow() == windowHandle()) QApplication::setActiveWindow(this);
    if (!m_options.MinimizeToTray && isVisible()) m_pTray->HideIcon();
}

bool CGlimmerhobDlg::TrayIconAvailable() const
{
    // A tray that went away after the icon was added (its panel ended) cannot bring a hidden
    // window back either.
    return m_pTray->IsEnabled() && QSystemTrayIcon::isSystemTrayAvailable();
}
