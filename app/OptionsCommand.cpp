// The main window runs the options dialog and saves and applies what it brings back.
#include "app/CGlimmerhobDlg.h"
#include "app/COptionsDlg.h"

void CGlimmerhobDlg::OnProgramOptions()
{
    COptionsDlg dialog(m_options, m_config, m_playSound, this);
    if (dialog.exec() != QDialog::Accepted) return;
    m_options = dialog.Options();
    const bool saved = m_options.Save(m_config);
    // Options that could not be stored still hold for this run; the user is told, since the
    // next start would quietly bring the old ones back.
    ApplyOptions(false);
    if (!saved) SetStatusText(0, QStringLiteral(" Options not saved"));
}
