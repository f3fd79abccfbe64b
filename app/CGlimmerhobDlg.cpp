#include "app/CGlimmerhobDlg.h"

#include "app/CBoardView.h"
#include "app/CSystemTray.h"
#include "app/CommandIds.h"
#include "app/QtEnvironment.h"
#include "app/ResourcePixmaps.h"
#include "app/SkinLayout.h"
#include "app/StatusBarTicker.h"
#include "app/SupportLibrary.h"
#include "platform/Desktop.h"
#include "resources/ResourceIds.h"
#include "resources/Resources.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMetaObject>
#include <QPointer>
#include <QVBoxLayout>

namespace {

QRect ToRect(const skin::Box& box)
{
    return {box.left, box.top, box.width, box.height};
}

} // namespace

CGlimmerhobDlg::CGlimmerhobDlg(Desktop& desktop, std::unique_ptr<TimerHost> timers, SoundPlayer sound,
                               QWidget* parent)
    : CSkinDialog(res::IDB_PANEL_SKIN, parent), m_desktop(desktop), m_pTimers(std::move(timers)),
      m_playSound(std::move(sound)), m_board(desktop), m_pTray(std::make_unique<CSystemTray>()),
      m_pSupport(std::make_unique<SupportLibrary>())
{
    m_options.Load(m_config);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QString::fromUtf8(kTitle));
    setWindowIcon(LoadAppIcon());
    m_pTimers->SetHandler([this](int id) { OnTimer(id); });
    OnInitDialog();
}

CGlimmerhobDlg::~CGlimmerhobDlg()
{
    m_pTimers->SetHandler(nullptr);
    m_playHintStep.Finish();
    // The worker ends before the panel it asks to repaint goes.
    m_board.StopPlay(false);
    m_board.SetRepaintRequest(nullptr);
}

void CGlimmerhobDlg::OnInitDialog()
{
    InitSkin();
    BuildMenuBar();
    BuildSystemMenu();

    m_pBtnStart->setText(QStringLiteral("Start"));
    m_pBtnShowHint->setText(QStringLiteral("Show Hint"));
    m_pBtnPlayHint->setText(QStringLiteral("Play Hint"));
    m_pBtnCollapse->setText(QStringLiteral("Collapse"));
    m_pBtnShowHint->setGeometry(ToRect(skin::kShowHintButton));
    m_pBtnPlayHint->setGeometry(ToRect(skin::kPlayHintButton));
    m_pBtnStart->setGeometry(ToRect(skin::kStartButton));
    m_pBtnCollapse->setGeometry(ToRect(skin::kCollapseButton));
    const std::pair<CBitmapBtn*, int> commands[] = {{m_pBtnStart, cmd::IDC_START},
                                                    {m_pBtnShowHint, cmd::IDC_SHOW_HINT},
                                                    {m_pBtnPlayHint, cmd::IDC_PLAY_HINT},
                                                    {m_pBtnCollapse, cmd::IDC_COLLAPSE}};
    for (const auto& [button, id] : commands)
        connect(button, &QAbstractButton::clicked, this, [this, id = id] { OnCommand(id); });

    // The skin scales only by Qt's whole factor of a dense screen: the window is the menu bar
    // and the skin's pixels, whatever the display's fonts, so there is no size to adjust for
    // large fonts.
    m_pBoardView = new CBoardView(&m_board, Skin(), Client());
    m_pBoardView->lower(); // the buttons stay above it
    // The worker asks for repaints from its own thread: queued, never awaited.
    m_board.SetRepaintRequest([view = QPointer<CBoardView>(m_pBoardView)] {
        QMetaObject::invokeMethod(
            view,
            [view] {
                if (view) view->update();
            },
            Qt::QueuedConnection);
    });
    m_bExpanded = true;

    InitTrayIcon();
    ApplyOptions(true);
    m_board.EnsureGameWindow();
    ShowBoardStatus();
    m_pTimers->SetTimer(cmd::kTimerHintTick, 900);
    m_pTimers->SetTimer(cmd::kTimerFront, 5000);
    // Holding Control while the window opens keeps the news line off for this run.
    if (!m_desktop.IsKeyDown(vk::kControl)) StartTicker();
}

void CGlimmerhobDlg::BuildMenuBar()
{
    m_pMenuBar = new QMenuBar(this);
    m_pMenuBar->setNativeMenuBar(false);
    const auto add = [this](QMenu* menu, const char* text, int id) {
        QAction* action = menu->addAction(QString::fromUtf8(text));
        action->setData(id);
        connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    };
    QMenu* options = m_pMenuBar->addMenu(QStringLiteral("&Options"));
    add(options, "&Program options...", cmd::ID_PROGRAM_OPTIONS);
    options->addSeparator();
    add(options, "Request a feature", cmd::ID_REQUEST_FEATURE);
    // The Rooms menu is filled from the settings file's rooms; without them it stays empty.
    BuildRoomsMenu(m_pMenuBar->addMenu(QStringLiteral("&Rooms")));
    QMenu* help = m_pMenuBar->addMenu(QStringLiteral("&Help"));
    add(help, "&About...", cmd::ID_APP_ABOUT);
    help->addSeparator();
    add(help, "&Website", cmd::ID_WEBSITE);
    add(help, "&Instructions", cmd::ID_INSTRUCTIONS);
    help->addSeparator();
    add(help, "&Submit a bug report", cmd::ID_BUG_REPORT);
    Layout()->setMenuBar(m_pMenuBar);
}

void CGlimmerhobDlg::BuildSystemMenu()
{
    m_pSystemMenu = new QMenu(this);
    QAction* minimise = m_pSystemMenu->addAction(QStringLiteral("Mi&nimize"));
    connect(minimise, &QAction::triggered, this, [this] { showMinimized(); });
    QAction* closeAction = m_pSystemMenu->addAction(QStringLiteral("&Close"));
    connect(closeAction, &QAction::triggered, this, [this] { close(); });
    std::string about;
    if (!res::LoadString(res::IDS_ABOUTBOX, about) || about.empty()) return;
    m_pSystemMenu->addSeparator();
    QAction* action = m_pSystemMenu->addAction(QString::fromStdString(about));
    action->setData(cmd::IDM_ABOUTBOX);
    connect(action, &QAction::triggered, this, [this] { OnCommand(cmd::IDM_ABOUTBOX); });
}

CBitmapBtn* CGlimmerhobDlg::Button(int id) const
{
    switch (id) {
    case cmd::IDC_START:
        return m_pBtnStart;
    case cmd::IDC_SHOW_HINT:
        return m_pBtnShowHint;
    case cmd::IDC_PLAY_HINT:
        return m_pBtnPlayHint;
    case cmd::IDC_COLLAPSE:
        return m_pBtnCollapse;
    default:
        return nullptr;
    }
}

void CGlimmerhobDlg::OnCommand(int id)
{
    switch (id) {
    case cmd::IDC_START:
        OnStartStop();
        break;
    case cmd::IDC_SHOW_HINT:
        OnShowHint();
        break;
    case cmd::IDC_PLAY_HINT:
        OnPlayHint();
        break;
    case cmd::IDC_COLLAPSE:
        OnCollapse();
        break;
    case cmd::IDOK:
    case cmd::IDCANCEL:
    case cmd::ID_APP_EXIT:
        close();
        break;
    case cmd::ID_PROGRAM_OPTIONS:
        OnProgramOptions();
        break;
    case cmd::ID_TRAY_RESTORE:
        OnTrayRestore();
        break;
    case cmd::ID_APP_ABOUT:
    case cmd::IDM_ABOUTBOX:
        OnAbout();
        break;
    case cmd::ID_WEBSITE:
    case cmd::ID_INSTRUCTIONS:
    case cmd::ID_REQUEST_FEATURE:
    case cmd::ID_BUG_REPORT:
        OnSupportCommand(id);
        break;
    default:
        if (id >= cmd::ID_ROOMS_FIRST && id <= cmd::ID_ROOMS_LAST) OnRoom(id);
        break;
    }
}

void CGlimmerhobDlg::OnCollapse()
{
    m_nCollapseOffset = skin::kCollapseOffset;
    const int shift = m_bExpanded ? -skin::kCollapseOffset : skin::kCollapseOffset;
    for (CBitmapBtn* button : {m_pBtnStart, m_pBtnShowHint, m_pBtnPlayHint, m_pBtnCollapse})
        button->move(button->x(), button->y() + shift);
    if (m_bExpanded) {
        m_pBoardView->hide();
        m_pBtnCollapse->setText(QStringLiteral("Expand"));
        m_pBtnCollapse->SetBitmaps(res::IDB_EXPAND, res::IDB_EXPAND_HOVER, res::IDB_EXPAND_PRESSED,
                                   res::IDB_EXPAND_DISABLED);
    } else {
        m_pBoardView->show();
        m_pBtnCollapse->setText(QStringLiteral("Collapse"));
        m_pBtnCollapse->SetBitmaps(res::IDB_COLLAPSE, res::IDB_COLLAPSE_HOVER, res::IDB_COLLAPSE_PRESSED,
                                   res::IDB_COLLAPSE_DISABLED);
    }
    m_bExpanded = !m_bExpanded;
    Client()->setFixedHeight(Client()->height() + shift);
    m_config.WriteInt("WINDOW", "EXPANDED", m_bExpanded ? 1 : 0);
    Client()->update();
    if (m_bExpanded) m_pBoardView->update();
}

void CGlimmerhobDlg::ApplyTopmost()
{
    const bool onTop = m_options.AlwaysOnTop != 0;
    if (!isVisible()) {
        setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
        return;
    }
    // A Wayland client can neither stay on top nor raise itself, and Qt only warns when asked;
    // the options dialog tells the user.
    if (IsWaylandClient()) return;
    raise();
    activateWindow();
    m_desktop.SetAlwaysOnTop(WindowId(winId()), onTop);
}

void CGlimmerhobDlg::keyPressEvent(QKeyEvent* event)
{
    // The dialog's own OK and Cancel: Enter and Escape end the program like the close box.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        OnCommand(cmd::IDOK);
        return;
    case Qt::Key_Escape:
        OnCommand(cmd::IDCANCEL);
        return;
    default:
        CSkinDialog::keyPressEvent(event);
    }
}

void CGlimmerhobDlg::showEvent(QShowEvent* event)
{
    CSkinDialog::showEvent(event);
    // The game window search skips this window. Published once the window exists: asking for
    // its id earlier would make it before its flags are set, and setting them then remakes it.
    // A Wayland client's id is Qt's own, no window the desktop lists (which may even reuse the
    // number for the game's): the Wayland desktop leaves this window out by its app id.
    if (!IsWaylandClient()) m_board.m_screen.SetOwnWindow(WindowId(winId()));
}

void CGlimmerhobDlg::closeEvent(QCloseEvent* event)
{
    m_pTimers->KillTimer(cmd::kTimerHintTick);
    event->accept();
}

void CGlimmerhobDlg::contextMenuEvent(QContextMenuEvent* event)
{
    // Anywhere on the skin, the board and the buttons: none of them has a menu of its own.
    m_pSystemMenu->popup(event->globalPos());
    event->accept();
}

void CGlimmerhobDlg::changeEvent(QEvent* event)
{
    CSkinDialog::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !isMinimized()) return;
    // Hidden into the tray only when a tray icon can bring the window back; otherwise a plain
    // minimise, whatever "Minimize to tray" says.
    if (m_options.MinimizeToTray && TrayIconAvailable()) {
        hide();
        m_pTray->ShowIcon();
    }
}
