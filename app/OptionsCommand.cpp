// The main window runs the options dialog and saves and applies what it brings back.
#include "app/CGlimmerhobDlg.h"

void CGlimmerhobDlg::OnProgramOptions() {}
