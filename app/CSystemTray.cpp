#include "app/CSystemTray.h"

#include "app/CommandIds.h"

#include <QAction>
#include <QFont>
#include <QList>
#include <QMenu>

namespace {

// The tray menu: its items' texts and commands; an empty text is a separator.
struct TrayItem
{
    const char* text;
    int command;
};
constexpr TrayItem kTrayMenu[] = {
    {"&Restore", cmd::ID_TRAY_RESTORE}, {"", 0}, {"&Options...", cmd::ID_PROGRAM_OPTIONS}, {"", 0},
    {"&Exit", cmd::ID_APP_EXIT},
};

QString LimitTip(const QString& tip)
{
    QString limited = tip.left(CSystemTray::kMaxTipLength);
    // Never half of a character that takes two UTF-16 units.
    if (limited.size() < tip.size() && !limited.isEmpty() && limited.back().isHighSurrogate())
        limited.chop(1);
    return limited;
}

} // namespace

CSystemTray::CSystemTray()
{
    m_trayWatch.setInterval(1000);
    connect(&m_trayWatch, &QTimer::timeout, this, &CSystemTray::WatchTray);
}

CSystemTray::~CSystemTray()
{
    RemoveIcon();
}

bool CSystemTray::Create(CommandSink sink, const QString& tip, const QIcon& icon, int id)
{
    RemoveIcon();
    m_pIcon.reset();
    m_pMenu.reset();
    // Without a notification area an icon would be the only way back to a window hidden into
    // it, and nobody could see it: no icon at all, so the window minimises normally.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return false;

    m_sink = std::move(sink);
    if (id == cmd::IDI_TRAY) {
        m_pMenu = std::make_unique<QMenu>();
        for (const TrayItem& item : kTrayMenu) {
            if (!*item.text) {
                m_pMenu->addSeparator();
                continue;
            }
            QAction* action = m_pMenu->addAction(QString::fromUtf8(item.text));
            action->setData(item.command);
            connect(action, &QAction::triggered, this, [this, command = item.command] { Send(command); });
        }
        MarkDefault();
    }
    m_pIcon = std::make_unique<QSystemTrayIcon>(icon);
    m_pIcon->setToolTip(LimitTip(tip));
    m_pIcon->setContextMenu(m_pMenu.get());
    connect(m_pIcon.get(), &QSystemTrayIcon::activated, this, &CSystemTray::OnActivated);
    m_pIcon->show();
    m_bEnabled = true;
    m_bHidden = false;
    m_trayWatch.start();
    return true;
}

void CSystemTray::ShowIcon()
{
    if (!m_bEnabled || !m_bHidden) return;
    m_pIcon->show();
    m_bHidden = false;
    m_trayWatch.start();
}

void CSystemTray::HideIcon()
{
    if (!m_bEnabled || m_bHidden) return;
    m_pIcon->hide();
    m_bHidden = true;
    m_trayWatch.stop();
}

void CSystemTray::RemoveIcon()
{
    if (!m_bEnabled) return;
    // The objects stay until the next Create or the end: this may run from one of their own
    // signals.
    if (m_pMenu) m_pMenu->close();
    m_pIcon->hide();
    m_bEnabled = false;
    m_bHidden = false;
    m_trayWatch.stop();
}

bool CSystemTray::SetMenuDefaultItem(int item, bool byPosition)
{
    if (item == m_nDefaultItem && byPosition == m_bDefaultByPosition) return true;
    m_nDefaultItem = item;
    m_bDefaultByPosition = byPosition;
    return MarkDefault();
}

QAction* CSystemTray::FindItem(int item, bool byPosition) const
{
    if (!m_pMenu) return nullptr;
    const QList<QAction*> actions = m_pMenu->actions();
    if (byPosition) {
        if (item < 0 || item >= actions.size() || actions[item]->isSeparator()) return nullptr;
        return actions[item];
    }
    for (QAction* action : actions)
        if (!action->isSeparator() && action->data().toInt() == item) return action;
    return nullptr;
}

bool CSystemTray::MarkDefault()
{
    if (!m_pMenu) return false;
    QAction* chosen = FindItem(m_nDefaultItem, m_bDefaultByPosition);
    // The default item is bold whatever the style makes of a default action.
    for (QAction* action : m_pMenu->actions()) {
        QFont font = action->font();
        font.setBold(action == chosen);
        action->setFont(font);
    }
    m_pMenu->setDefaultAction(chosen);
    return chosen != nullptr;
}

void CSystemTray::OnActivated(QSystemTrayIcon::ActivationReason reason)
{
    // The menu opens by itself on a right click; a single click does nothing.
    if (reason != QSystemTrayIcon::DoubleClick) return;
    if (const QAction* action = FindItem(m_nDefaultItem, m_bDefaultByPosition)) Send(action->data().toInt());
}

void CSystemTray::Send(int command) const
{
    if (m_sink) m_sink(command);
}

void CSystemTray::WatchTray()
{
    if (QSystemTrayIcon::isSystemTrayAvailable()) return;
    m_trayWatch.stop();
    if (m_onTrayLost) m_onTrayLost();
}
