#pragma once
// The program's icon in the desktop's notification area, and its menu: a right click shows
// Restore (the default, in bold), Options and Exit; a double click restores the window. The
// chosen commands go to the main window through a command sink.
#include <QIcon>
#include <QObject>
#include <QString>

#include <functional>

class CSystemTray : public QObject
{
    Q_OBJECT

  public:
    using CommandSink = std::function<void(int command)>;

    CSystemTray() = default;
    ~CSystemTray() override { RemoveIcon(); }

    // Adds the icon; false, and nothing else works, where the desktop has no tray.
    bool Create(CommandSink sink, const QString& tip, const QIcon& icon, int id)
    {
        (void)sink;
        (void)tip;
        (void)icon;
        (void)id;
        return false;
    }
    void ShowIcon() {}
    void HideIcon() {}
    void RemoveIcon() {}
    bool SetMenuDefaultItem(int item, bool byPosition)
    {
        (void)item;
        (void)byPosition;
        return false;
    }
    bool IsEnabled() const { return false; }
};
