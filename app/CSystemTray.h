#pragma once
// The program's icon in the desktop's notification area, and its menu: a right click shows
// Restore (the default, in bold), Options and Exit; a double click sends the default item's
// command. The chosen commands go to the main window through a command sink.
//
// States: not enabled (before Create, after a failed Create, after RemoveIcon), where every
// other operation does nothing; enabled and shown; enabled and hidden.
#include <QIcon>
#include <QObject>
#include <QString>
#include <QSystemTrayIcon>
#include <QTimer>

#include <functional>
#include <memory>

class QAction;
class QMenu;

class CSystemTray : public QObject
{
    Q_OBJECT

  public:
    using CommandSink = std::function<void(int command)>;
    // The longest tip the notification area is given.
    static constexpr int kMaxTipLength = 127;

    CSystemTray();
    ~CSystemTray() override;

    // Adds the icon with its tip and the menu named `id` (the tray menu, cmd::IDI_TRAY; any
    // other id has no menu). False, and nothing else works, where the desktop has no tray.
    bool Create(CommandSink sink, const QString& tip, const QIcon& icon, int id);
    // Puts a hidden icon back.
    void ShowIcon();
    // Takes a shown icon out of the notification area until ShowIcon.
    void HideIcon();
    // Takes the icon away for good.
    void RemoveIcon();
    // The item a double click sends and the menu shows in bold: a position in the menu
    // (separators count) or a command id. False when the menu has no such command item.
    bool SetMenuDefaultItem(int item, bool byPosition);

    // Runs when the tray goes away while the icon is shown in it (its panel ended); the icon
    // comes back by itself if a tray appears again.
    void SetTrayLostHandler(std::function<void()> handler) { m_onTrayLost = std::move(handler); }

    bool IsEnabled() const { return m_bEnabled; }
    bool IsHidden() const { return m_bHidden; }
    // The icon and its menu once created (null before); for the window and the tests.
    QSystemTrayIcon* Icon() const { return m_pIcon.get(); }
    QMenu* Menu() const { return m_pMenu.get(); }

  private:
    void OnActivated(QSystemTrayIcon::ActivationReason reason);
    // The menu's item for the stored default, or null.
    QAction* FindItem(int item, bool byPosition) const;
    bool MarkDefault();
    void Send(int command) const;
    void WatchTray();

    bool m_bEnabled = false;
    bool m_bHidden = false;
    int m_nDefaultItem = 0;
    bool m_bDefaultByPosition = true;
    CommandSink m_sink;
    std::function<void()> m_onTrayLost;
    // Looks for the tray now and then while the icon is shown: Qt tells nobody when it goes.
    QTimer m_trayWatch;
    std::unique_ptr<QMenu> m_pMenu;
    std::unique_ptr<QSystemTrayIcon> m_pIcon;
};
