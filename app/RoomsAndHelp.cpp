// The main window's ways out of the program: the Rooms menu, the About box and the commands
// handed to the support library.
#include "app/CAboutDlg.h"
#include "app/CGlimmerhobDlg.h"
#include "app/CommandIds.h"
#include "app/SupportLibrary.h"
#include "app/WebAddress.h"

#include <QMenu>

#include <string>
#include <vector>

namespace {

constexpr const char* kRoomsSection = "ZentavaRooms";
constexpr const char* kBugReportOrigin = "hlpmenu";

} // namespace

void CGlimmerhobDlg::BuildRoomsMenu(QMenu* rooms)
{
    // Each entry "caption=address" becomes an item, numbered in file order. Items past the
    // last room command are listed all the same; choosing them does nothing.
    std::vector<std::string> captions, addresses;
    m_config.GetSection(kRoomsSection, captions, addresses);
    for (std::size_t i = 0; i < captions.size(); ++i) {
        const int id = cmd::ID_ROOMS_FIRST + static_cast<int>(i);
        QAction* action = rooms->addAction(QString::fromStdString(captions[i]));
        action->setData(id);
        connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
        m_rooms[id] = addresses[i];
    }
}

void CGlimmerhobDlg::OnRoom(int id)
{
    const auto room = m_rooms.find(id);
    if (room == m_rooms.end()) return;
    // An address that is not a web address (empty, a file, a script) opens nothing.
    OpenWebAddress(room->second);
}

void CGlimmerhobDlg::OnAbout()
{
    CAboutDlg about(this);
    about.exec();
}

void CGlimmerhobDlg::OnSupportCommand(int id)
{
    switch (id) {
    case cmd::ID_WEBSITE:
        m_pSupport->Forum();
        break;
    case cmd::ID_INSTRUCTIONS:
        m_pSupport->HelpFile();
        break;
    case cmd::ID_REQUEST_FEATURE:
        m_pSupport->RequestAFeature();
        break;
    case cmd::ID_BUG_REPORT:
        m_pSupport->BugReport(kBugReportOrigin, m_board.LastGameWindow());
        break;
    default:
        break;
    }
}
