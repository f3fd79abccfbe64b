#pragma once
// "Program Options": edits a copy of the options in section "OPTIONS"; only OK hands the copy
// back. A plain dialog, not skinned, laid out in dialog units of its own font, so its
// proportions hold whatever the font.
#include "appcore/CConfig.h"
#include "appcore/ProgramOptions.h"

#include <QDialog>

#include <functional>
#include <map>
#include <string>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSlider;

// The dialog's template and controls, numbered as the system always has.
namespace opt {
inline constexpr int IDD_OPTIONS = 132;
inline constexpr int IDC_DEFAULT = 1014;
inline constexpr int IDC_ALWAYS_ON_TOP = 1015;
inline constexpr int IDC_ALWAYS_HINT = 1016;
inline constexpr int IDC_MINIMIZE_TO_TRAY = 1017;
inline constexpr int IDC_ALWAYS_PLAY_AGAIN = 1018;
inline constexpr int IDC_PLAY_SOUND_STARTUP = 1020;
inline constexpr int IDC_SOUND_FILE = 1021;
inline constexpr int IDC_SOUND_TEST = 1022;
inline constexpr int IDC_BROWSE = 1023;
inline constexpr int IDC_PLAY_TIME = 1024;
inline constexpr int IDC_PLAY_SPEED = 1025;
inline constexpr int IDC_SPEED_GROUP = 1034;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
} // namespace opt

class COptionsDlg : public QDialog
{
    Q_OBJECT

  public:
    // Plays a sound file once, asynchronously (the main window's player).
    using SoundPlayer = std::function<void(const std::string& path)>;
    // Asks the user for a sound file, starting in `folder`: the full path chosen, or empty
    // when the user cancels.
    using SoundFilePicker = std::function<QString(QWidget* parent, const QString& folder)>;

    // Edits a copy of `options`; the slider's step is read from `config`.
    COptionsDlg(const ProgramOptions& options, const CConfig& config, SoundPlayer sound,
                QWidget* parent = nullptr);
    ~COptionsDlg() override;

    // The fourteen values: after OK, as edited.
    const ProgramOptions& Options() const { return m_options; }
    // The control with the given id, or null.
    QWidget* Control(int id) const;

    // Replaces the open-file dialog (tests); an empty picker brings the real one back.
    static void SetSoundFilePicker(SoundFilePicker picker);

  public slots:
    void accept() override; // OK: the button, or the Enter key

  private:
    void CreateControls();
    // save: the controls into m_options; otherwise m_options into the controls.
    void DoDataExchange(bool save);
    void OnInitDialog();
    void OnAlwaysPlayAgain();
    void OnPlaySoundStartup();
    void OnSoundTest();
    void OnBrowse();
    void OnDefault();
    // The slider's position for `speed` (clamped into its range), shown on it and in the caption.
    void ShowSpeed(int speed);
    void ShowSpeedCaption(int position);
    // PlaySpeedMin, never below 1.
    int SpeedStep() const;
    // A rectangle in dialog units, in pixels of the dialog's font.
    QRect Units(int x, int y, int width, int height) const;

    ProgramOptions m_options;
    CConfig m_config;
    SoundPlayer m_playSound;
    int m_nBaseX = 6;  // the font's base units: average character width
    int m_nBaseY = 13; // and height, in pixels
    std::map<int, QWidget*> m_controls;

    QCheckBox* m_pChkAlwaysOnTop = nullptr;
    QCheckBox* m_pChkAlwaysHint = nullptr;
    QCheckBox* m_pChkMinimizeToTray = nullptr;
    QCheckBox* m_pChkAlwaysPlayAgain = nullptr;
    QComboBox* m_pCboPlayTime = nullptr;
    QCheckBox* m_pChkPlaySoundStartup = nullptr;
    QLineEdit* m_pEdtSoundFile = nullptr;
    QPushButton* m_pBtnSoundTest = nullptr;
    QPushButton* m_pBtnBrowse = nullptr;
    QGroupBox* m_pGrpSpeed = nullptr;
    QSlider* m_pSldSpeed = nullptr;
};
