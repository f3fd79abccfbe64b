/*
 * Builds the options dialog and moves values between its controls and a private copy of
 * ProgramOptions. The constructor measures the font for base units, CreateControls places each
 * control in dialog units and records the ones with ids in m_controls, and OnInitDialog loads the
 * copy into the controls. Each check-box click and sound button first calls DoDataExchange(true),
 * so the copy follows the controls as the user edits. The slider holds a position from 1 to 10
 * that only accept turns into PlaySpeed, by multiplying it by the configured step. A static picker
 * can stand in for the file dialog.
 */
#include "app/COptionsDlg.h"

#include "app/QtEnvironment.h"
#include "app/ResourcePixmaps.h"
#include "appcore/ProgramFolder.h"
#include "resources/ResourceIds.h"
#include "resources/Resources.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

// The slider's range is 1 to this count, one tick per position.
constexpr int kSpeedPositions = 10;
constexpr int kIconPixels = 16;

// A function-local static shared by every dialog. It stays empty until SetSoundFilePicker fills
// it, and while it is empty OnBrowse opens the real file dialog.
COptionsDlg::SoundFilePicker& Picker()
{
    static COptionsDlg::SoundFilePicker picker;
    return picker;
}

// The open-file dialog for one existing "*.wav" file; its full path, or empty on Cancel.
QString AskForSoundFile(QWidget* parent, const QString& folder)
{
    QFileDialog dialog(parent, QStringLiteral("Open"), folder, QStringLiteral("*.wav"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("wav"));
    // Cancel, or an accepted dialog with no file, returns an empty string, which OnBrowse treats
    // as no change.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return QFileInfo(dialog.selectedFiles().constFirst()).absoluteFilePath();
}

// The step times the position; a product past the largest value is held there.
int SpeedAt(int step, int position)
{
    // The product is taken in 64 bits so it cannot overflow int: step 50 at position 4 gives 200,
    // while a step of 2147483647 at position 10 is held at the int32 maximum.
    const std::int64_t speed = std::int64_t(step) * position;
    return int(std::min<std::int64_t>(speed, std::numeric_limits<std::int32_t>::max()));
}

} // namespace

COptionsDlg::COptionsDlg(const ProgramOptions& options, const CConfig& config, SoundPlayer sound,
                         QWidget* parent)
    : QDialog(parent), m_options(options), m_config(config), m_playSound(std::move(sound))
{
    setWindowTitle(QStringLiteral("Program Options"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Base units as the system's dialogs take them from their font: the average width of the
    // letters and the line height.
    const QFontMetrics metrics(font());
    // The width of 52 letters. Dividing it by 26 gives twice the average letter, and the +1 then
    // /2 rounds that to the nearest pixel: 364 pixels gives 14, then 7.
    const int letters =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    m_nBaseX = std::max(1, (letters / 26 + 1) / 2);
    m_nBaseY = std::max(1, metrics.height());
    // The controls must exist before OnInitDialog fills them, and Units needs the base units
    // computed above.
    CreateControls();
    // The size is fixed in dialog units, so it scales with the font. With base units 6 and 13 this
    // is (1242+2)/4 = 311 by (2054+4)/8 = 257 pixels.
    setFixedSize(Units(0, 0, 207, 158).size());
    OnInitDialog();
}

COptionsDlg::~COptionsDlg() = default;

void COptionsDlg::SetSoundFilePicker(SoundFilePicker picker)
{
    // Moving in an empty function makes Picker() test false, which brings back AskForSoundFile.
    Picker() = std::move(picker);
}

QWidget* COptionsDlg::Control(int id) const
{
    const auto it = m_controls.find(id);
    // Labels and most group boxes are never registered, so asking for them gives null.
    return it == m_controls.end() ? nullptr : it->second;
}

QRect COptionsDlg::Units(int x, int y, int width, int height) const
{
    // Horizontal units are quarters of the base width and vertical units eighths of the base
    // height, both rounded to the nearest pixel: 7 units across at base 6 is (42+2)/4 = 11.
    const auto across = [this](int units) { return (units * m_nBaseX + 2) / 4; };
    const auto down = [this](int units) { return (units * m_nBaseY + 4) / 8; };
    return {across(x), down(y), across(width), down(height)};
}

void COptionsDlg::CreateControls()
{
    // Created in the template's order, which is also the order the Tab key follows; a group
    // box comes before the controls drawn on it.
    // Group boxes as the system draws them: the title on the frame's top line, at the box's top.
    const QString groupStyle =
        QStringLiteral("QGroupBox { border: 1px solid palette(mid); border-radius: 2px;"
                       " margin-top: %1px; }"
                       "QGroupBox::title { subcontrol-origin: margin;"
                       " subcontrol-position: top left; left: %2px; padding: 0 2px; }")
            .arg(m_nBaseY / 2)
            .arg(m_nBaseX);
    // Group boxes are not added to m_controls here; only the speed group is registered by its
    // caller.
    const auto group = [&](const char* title, QRect place) {
        auto* box = new QGroupBox(QString::fromUtf8(title), this);
        box->setStyleSheet(groupStyle);
        box->setGeometry(place);
        return box;
    };
    // Texts keep at least their own width, so a wider font never cuts them.
    const auto fitted = [](QWidget* widget, QRect place) {
        // The width only grows to the text's hint and never shrinks below the laid-out width.
        place.setWidth(std::max(place.width(), widget->sizeHint().width()));
        widget->setGeometry(place);
    };
    const auto check = [&](int id, const char* text, QRect place) {
        auto* box = new QCheckBox(QString::fromUtf8(text), this);
        fitted(box, place);
        m_controls[id] = box;
        return box;
    };
    const auto label = [&](const char* text, QRect place, Qt::Alignment align = Qt::AlignLeft) {
        auto* caption = new QLabel(QString::fromUtf8(text), this);
        caption->setAlignment(align | Qt::AlignVCenter);
        fitted(caption, place);
    };
    const auto button = [&](int id, const char* text, QRect place) {
        auto* push = new QPushButton(QString::fromUtf8(text), this);
        push->setGeometry(place);
        m_controls[id] = push;
        return push;
    };

    group("Game", Units(7, 7, 86, 47));
    m_pChkAlwaysOnTop = check(opt::IDC_ALWAYS_ON_TOP, "Always on top", Units(12, 16, 60, 10));
    // The check box is only disabled, so DoDataExchange still reads and writes its value and the
    // stored setting survives.
    if (IsWaylandClient()) {
        // The setting is kept for an X11 session, but Wayland leaves the stacking to the user.
        m_pChkAlwaysOnTop->setEnabled(false);
        m_pChkAlwaysOnTop->setToolTip(QStringLiteral(
            "Wayland lets no program keep its window above the others; place the windows side by side"));
    }
    m_pChkAlwaysHint = check(opt::IDC_ALWAYS_HINT, "Always hint", Units(12, 27, 51, 10));
    m_pChkMinimizeToTray = check(opt::IDC_MINIMIZE_TO_TRAY, "Minimize to tray", Units(12, 38, 64, 10));

    group("Auto Play", Units(96, 7, 104, 47));
    m_pChkAlwaysPlayAgain = check(opt::IDC_ALWAYS_PLAY_AGAIN, "Always play again", Units(102, 16, 72, 8));
    // The list's height is its drop-down's; the closed list is as tall as the style makes it,
    // with its label beside its middle.
    m_pCboPlayTime = new QComboBox(this);
    for (const char* entry :
         {"never stop", "1 hour", "2 hours", "4 hours", "8 hours", "16 hours", "24 hours"})
        m_pCboPlayTime->addItem(QString::fromUtf8(entry));
    // The 96 units are the drop-down's height. The closed list takes the style's own height
    // instead, and the label is then centred on the list's middle.
    QRect list = Units(140, 25, 57, 96);
    list.setHeight(m_pCboPlayTime->sizeHint().height());
    QRect playTime = Units(102, 27, 34, 8);
    playTime.moveTop(list.center().y() - playTime.height() / 2);
    label("Play Time:", playTime);
    m_pCboPlayTime->setGeometry(list);
    m_controls[opt::IDC_PLAY_TIME] = m_pCboPlayTime;

    group("Sound", Units(8, 57, 192, 38));
    m_pChkPlaySoundStartup =
        check(opt::IDC_PLAY_SOUND_STARTUP, "Play sound on startup", Units(14, 65, 84, 10));
    m_pEdtSoundFile = new QLineEdit(this);
    m_pEdtSoundFile->setGeometry(Units(14, 78, 143, 12));
    m_controls[opt::IDC_SOUND_FILE] = m_pEdtSoundFile;
    // Both small buttons have no text; their icons are set in OnInitDialog.
    m_pBtnSoundTest = button(opt::IDC_SOUND_TEST, "", Units(161, 78, 16, 13));
    m_pBtnSoundTest->setToolTip(QStringLiteral("Play the sound"));
    m_pBtnBrowse = button(opt::IDC_BROWSE, "", Units(182, 78, 15, 13));
    m_pBtnBrowse->setToolTip(QStringLiteral("Choose a sound file"));

    m_pGrpSpeed = group("Play Speed", Units(8, 99, 191, 30));
    m_controls[opt::IDC_SPEED_GROUP] = m_pGrpSpeed;
    m_pSldSpeed = new QSlider(Qt::Horizontal, this);
    m_pSldSpeed->setGeometry(Units(33, 109, 140, 15));
    m_controls[opt::IDC_PLAY_SPEED] = m_pSldSpeed;
    label("fast", Units(14, 110, 12, 8));
    label("slow", Units(176, 110, 15, 8));

    QPushButton* ok = button(opt::IDOK, "OK", Units(15, 134, 58, 16));
    ok->setDefault(true);
    QPushButton* cancel = button(opt::IDCANCEL, "Cancel", Units(77, 134, 58, 16));
    QPushButton* reset = button(opt::IDC_DEFAULT, "Default", Units(139, 134, 58, 16));

    connect(ok, &QPushButton::clicked, this, &COptionsDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &COptionsDlg::reject);
    connect(reset, &QPushButton::clicked, this, &COptionsDlg::OnDefault);
    connect(m_pChkAlwaysPlayAgain, &QCheckBox::clicked, this, &COptionsDlg::OnAlwaysPlayAgain);
    connect(m_pChkPlaySoundStartup, &QCheckBox::clicked, this, &COptionsDlg::OnPlaySoundStartup);
    connect(m_pBtnSoundTest, &QPushButton::clicked, this, &COptionsDlg::OnSoundTest);
    connect(m_pBtnBrowse, &QPushButton::clicked, this, &COptionsDlg::OnBrowse);
    // Moving the slider changes only the caption; PlaySpeed is written from the slider only in
    // accept.
    connect(m_pSldSpeed, &QSlider::valueChanged, this, &COptionsDlg::ShowSpeedCaption);
}

void COptionsDlg::OnInitDialog()
{
    DoDataExchange(false);
    // The range is set before ShowSpeed so that the value it sets lands within 1 to 10.
    m_pSldSpeed->setRange(1, kSpeedPositions);
    m_pSldSpeed->setTickPosition(QSlider::TicksBothSides);
    m_pSldSpeed->setTickInterval(1);
    m_pSldSpeed->setSingleStep(1);
    m_pSldSpeed->setPageStep(1);
    ShowSpeed(m_options.PlaySpeed);
    const QSize iconSize(kIconPixels, kIconPixels);
    m_pBtnBrowse->setIcon(QIcon(LoadBitmapPixmap(res::IDI_OPEN_FOLDER)));
    m_pBtnBrowse->setIconSize(iconSize);
    m_pBtnSoundTest->setIcon(QIcon(LoadBitmapPixmap(res::IDI_PLAY_SOUND)));
    m_pBtnSoundTest->setIconSize(iconSize);
    // These run DoDataExchange(true) on the just-filled controls, so any nonzero check value in
    // the copy comes back as 1 before the enable states are set.
    OnAlwaysPlayAgain();
    OnPlaySoundStartup();
}

void COptionsDlg::DoDataExchange(bool save)
{
    // One table serves both directions, so a check box added here is both loaded and saved.
    const std::pair<QCheckBox*, std::int32_t*> checks[] = {
        {m_pChkAlwaysOnTop, &m_options.AlwaysOnTop},
        {m_pChkAlwaysHint, &m_options.AlwaysHint},
        {m_pChkAlwaysPlayAgain, &m_options.AlwaysPlayAgain},
        {m_pChkPlaySoundStartup, &m_options.PlaySoundStartup2},
        {m_pChkMinimizeToTray, &m_options.MinimizeToTray},
    };
    if (save) {
        for (const auto& [box, value] : checks)
            *value = box->isChecked() ? 1 : 0;
        // A hand-edited index outside the list selects no entry and stays as it was.
        if (m_pCboPlayTime->currentIndex() >= 0) m_options.PlayTime = m_pCboPlayTime->currentIndex();
        m_options.SoundFile = m_pEdtSoundFile->text().toStdString();
        return;
    }
    for (const auto& [box, value] : checks)
        box->setChecked(*value != 0);
    // A stored index outside the seven entries selects nothing (-1) rather than a wrong entry.
    m_pCboPlayTime->setCurrentIndex(
        m_options.PlayTime >= 0 && m_options.PlayTime < m_pCboPlayTime->count() ? m_options.PlayTime : -1);
    m_pEdtSoundFile->setText(QString::fromStdString(m_options.SoundFile));
}

int COptionsDlg::SpeedStep() const
{
    return ProgramOptions::LoadPlaySpeedMin(m_config);
}

void COptionsDlg::ShowSpeed(int speed)
{
    // The slider holds the position inside its range; the caption shows where it stands.
    m_pSldSpeed->setValue(std::clamp(speed / SpeedStep(), 1, kSpeedPositions));
    ShowSpeedCaption(m_pSldSpeed->value());
}

void COptionsDlg::ShowSpeedCaption(int position)
{
    std::string format;
    res::LoadString(res::IDS_PLAY_SPEED_FMT, format);
    QString caption = QString::fromStdString(format);
    // Only the first "%d" is replaced; a format without one is shown unchanged.
    if (const qsizetype at = caption.indexOf(QStringLiteral("%d")); at >= 0)
        caption.replace(at, 2, QString::number(position));
    m_pGrpSpeed->setTitle(caption);
}

void COptionsDlg::OnAlwaysPlayAgain()
{
    DoDataExchange(true);
    // The copy holds only 0 or 1 after the exchange, so the list is enabled exactly when the box
    // is checked.
    m_pCboPlayTime->setEnabled(m_options.AlwaysPlayAgain == 1);
}

void COptionsDlg::OnPlaySoundStartup()
{
    DoDataExchange(true);
    const bool sound = m_options.PlaySoundStartup2 == 1;
    for (QWidget* control : {static_cast<QWidget*>(m_pEdtSoundFile), static_cast<QWidget*>(m_pBtnSoundTest),
                             static_cast<QWidget*>(m_pBtnBrowse)})
        control->setEnabled(sound);
}

void COptionsDlg::OnSoundTest()
{
    // The copy is refreshed first so the test plays the name as typed, even if it has not been
    // saved.
    DoDataExchange(true);
    if (!m_playSound) return;
    // An empty name, or one that cannot be a file here, plays nothing, as a file that cannot play.
    if (const std::string path = ResolveSoundFile(GetProgramFolder(), m_options.SoundFile); !path.empty())
        m_playSound(path);
}

void COptionsDlg::OnBrowse()
{
    // Start where the current sound is, when that folder exists; otherwise in the program's.
    const std::string current = ResolveSoundFile(GetProgramFolder(), m_pEdtSoundFile->text().toStdString());
    QString folder = QFileInfo(QString::fromStdString(current)).absolutePath();
    // When there is no current file, or its folder is gone, browsing starts in the program's
    // folder.
    if (current.empty() || !QDir(folder).exists()) folder = QString::fromStdString(GetProgramFolder());
    const QString chosen = Picker() ? Picker()(this, folder) : AskForSoundFile(this, folder);
    if (chosen.isEmpty()) return;
    // The copy and the edit box both take the new path; accept reads the edit box again.
    m_options.SoundFile = chosen.toStdString();
    m_pEdtSoundFile->setText(chosen);
}

void COptionsDlg::OnDefault()
{
    // The defaults of every option but nPredict, which the dialog leaves alone.
    const ProgramOptions defaults;
    const std::int32_t predict = m_options.nPredict;
    m_options = defaults;
    m_options.nPredict = predict;
    // The defaults' speed goes to the slider first. The exchange then fills the other controls,
    // and the two handlers after it recompute which controls are enabled.
    ShowSpeed(m_options.PlaySpeed);
    DoDataExchange(false);
    OnAlwaysPlayAgain();
    OnPlaySoundStartup();
}

void COptionsDlg::accept()
{
    // Only here does the slider's position reach m_options; the exchange that follows does not
    // touch PlaySpeed.
    m_options.PlaySpeed = SpeedAt(SpeedStep(), m_pSldSpeed->value());
    DoDataExchange(true);
    QDialog::accept();
}
