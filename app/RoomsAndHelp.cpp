// The main window's ways out of the program: the Rooms menu, the About box and the commands
// handed to the support library.
#include "app/CGlimmerhobDlg.h"
#include "app/SupportLibrary.h"

#include <QMenu>

void CGlimmerhobDlg::BuildRoomsMenu(QMenu* rooms)
{
    (void)rooms;
}

void CGlimmerhobDlg::OnRoom(int id)
{
    (void)id;
}

void CGlimmerhobDlg::OnAbout() {}

void CGlimmerhobDlg::OnSupportCommand(int id)
{
    (void)id;
}
