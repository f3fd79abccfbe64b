// The main window runs the options dialog and saves and applies what it brings back.
#include "app/CGlimmerhobDlg.h"
#include "app/COptionsDlg.h"

#include <QApplication>

namespace {

// Long enough to be read; the hint tick rewrites the status line about every second.
constexpr std::uint32_t kNoticeShownFor = 5000;

} // namespace

void CGlimmerhobDlg::OnProgramOptions()
{
    // One dialog at a time: the tray's menu can still ask while one is open, and a second
    // dialog's OK would be overwritten by the first's.
    if (auto* open = qobject_cast<COptionsDlg*>(QApplication::activeModalWidget())) {
        open->raise();
        open->activateWindow();
        return;
    }
    COptionsDlg dialog(m_options, m_config, m_playSound, this);
    if (dialog.exec() != QDialog::Accepted) return;
    m_options = dialog.Options();
    const bool saved = m_options.Save(m_config);
    // Options that could not be stored still hold for this run; the user is told, since the
    // next start would quietly bring the old ones back.
    ApplyOptions(false);
    if (!saved) ShowNotice(QStringLiteral(" Options not saved"), kNoticeShownFor);
}
