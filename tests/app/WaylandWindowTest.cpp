// The program's window as a Wayland client of the private headless sway session
// (scripts/lib/sway.sh), beside the practice game in Chromium: started with no X display and
// nothing naming a Qt platform, it shows itself to sway as app id "quorrel", draws its skin, and
// its Start and Stop, pressed through the Wayland desktop's virtual pointer, start and stop play
// as the game counts it. And the window's own id, which means nothing to a Wayland desktop,
// hides none of the desktop's windows from the game search, and the window joins the Wayland
// desktop whatever Qt would pick by itself.
#include "app/CGlimmerhobDlg.h"
#include "app/COptionsDlg.h"
#include "app/CommandIds.h"
#include "app/QtEnvironment.h"
#include "app/QtTimerHost.h"
#include "app/SkinLayout.h"
#include "platform/picture/PictureDesktop.h"
#include "platform/wayland/WaylandDesktop.h"
#include "platform/wayland/WlrAccess.h"
#include "resources/ResourceIds.h"
#include "resources/Resources.h"
#include "tests/e2e/PracticeBrowser.h"

#include <QApplication>
#include <QImage>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <thread>

namespace {

using nlohmann::json;
using namespace std::chrono_literals;

std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool WaitFor(const std::function<bool()>& test, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    do {
        if (test()) return true;
        std::this_thread::sleep_for(50ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

// What `argv` writes to stdout, once it has ended with 0; none otherwise.
std::optional<std::string> Output(const std::vector<std::string>& argv, const std::vector<std::string>& env)
{
    int out[2];
    if (pipe(out) != 0) return std::nullopt;
    const pid_t pid = SpawnProcess(argv, env, out[1]);
    close(out[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; pid && (n = read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, std::size_t(n));
    close(out[0]);
    int status = 0;
    if (!pid || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return text;
}

// The rectangle of the window with this app id of process `pid` in sway's tree (floating ones
// included): a window of an earlier run may linger there for a moment.
std::optional<Rect> FindInTree(const json& node, const std::string& appId, pid_t pid)
{
    if (node.value("app_id", json()) == appId && node.value("pid", 0) == pid) {
        const json& r = node["rect"];
        const int x = r["x"], y = r["y"], w = r["width"], h = r["height"];
        return Rect{x, y, x + w, y + h};
    }
    for (const char* children : {"nodes", "floating_nodes"})
        for (const json& child : node.value(children, json::array()))
            if (auto found = FindInTree(child, appId, pid)) return found;
    return std::nullopt;
}

// A press and release of the primary button at `at`, as one quick click; then the pointer
// leaves for the browser's empty right-hand side, where the cursor sway draws into every
// screenshot hides nothing looked at.
void Click(Desktop& desktop, Point at)
{
    desktop.MoveCursor(at);
    desktop.Sleep(60);
    desktop.ButtonDown(MouseButton::Left);
    desktop.Sleep(40);
    desktop.ButtonUp(MouseButton::Left);
    desktop.Sleep(40);
    desktop.MoveCursor({1150, 300});
}

class WaylandWindowTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        m_display = Env("QUORREL_SWAY_WAYLAND_DISPLAY");
        if (m_display.empty())
            GTEST_SKIP() << "no sway session: QUORREL_SWAY_WAYLAND_DISPLAY is unset (scripts/lib/sway.sh "
                            "quorrel_start_sway starts one)";
        for (const char* program : {"chromium", "grim", "swaymsg"})
            if (!HaveProgram(program)) GTEST_SKIP() << program << " is not installed";
        m_swaySock = Env("QUORREL_SWAY_SOCK");
        // The program finds the Wayland desktop and its window's platform by itself: a Wayland
        // socket, no X display, no session type or Qt platform to follow.
        setenv("WAYLAND_DISPLAY", m_display.c_str(), 1);
        for (const char* name : {"DISPLAY", "QUORREL_DESKTOP", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"})
            unsetenv(name);
        // Default settings in a home of its own, and a runtime folder Qt accepts (its owner's).
        char home[] = "/tmp/quorrel-wayland-window-XXXXXX";
        ASSERT_NE(mkdtemp(home), nullptr);
        m_home = home;
        std::filesystem::create_directory(m_home + "/run");
        std::filesystem::permissions(m_home + "/run", std::filesystem::perms::owner_all);
    }

    void StartBrowser()
    {
        ASSERT_EQ(browser.Start("chromium", {"--seed", "3"}, "1",
                                {"QUORREL_PRACTICE_WAYLAND=1", "WAYLAND_DISPLAY=" + m_display,
                                 "SWAYSOCK=" + m_swaySock}),
                  "");
    }

    // Starts `quorrel` with `env` added and puts its window at kPlace once sway shows it: sway
    // floats a window of fixed size over the tiled browser, and there it would hide the page.
    void StartQuorrel(const std::vector<std::string>& env = {})
    {
        m_log = PracticeBrowser::ArtifactDir() + "/wayland-quorrel-window.log";
        const int log = open(m_log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        std::vector<std::string> all = {"HOME=" + m_home, "XDG_CONFIG_HOME=" + m_home + "/config",
                                        "XDG_RUNTIME_DIR=" + m_home + "/run", "QUORREL_TICKER_ADDRESS="};
        all.insert(all.end(), env.begin(), env.end());
        m_quorrel = SpawnProcess({QUORREL_PROGRAM}, all, log, log);
        if (log >= 0) close(log);
        ASSERT_NE(m_quorrel, 0);
        ASSERT_TRUE(WaitFor([&] { return QuorrelWindow().has_value(); }, 20s))
            << "no quorrel window in sway\n"
            << Log();
        ASSERT_TRUE(Output({"swaymsg", "[app_id=\"^quorrel$\"] move position " + std::to_string(kPlace.x) +
                                           " " + std::to_string(kPlace.y)},
                           {"SWAYSOCK=" + m_swaySock}));
        std::optional<Rect> window;
        ASSERT_TRUE(WaitFor(
            [&] {
                window = QuorrelWindow();
                return window && window->left == kPlace.x && window->top == kPlace.y;
            },
            5s));
        // The skin is the window's bottom, below the menu bar.
        ASSERT_EQ(window->Width(), skin::kWidth);
        m_client = {window->left, window->bottom - skin::kHeight};
    }

    // This process as a Wayland client of the session, with default settings and no news line:
    // the window runs in the test.
    void StartWaylandApplication()
    {
        setenv("XDG_RUNTIME_DIR", (m_home + "/run").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_home + "/config").c_str(), 1);
        setenv("QT_QPA_PLATFORM", "wayland", 1);
        setenv("QUORREL_TICKER_ADDRESS", "", 1);
        static int argc = 1;
        static char name[] = "app_wayland_tests";
        static char* argv[] = {name, nullptr};
        static QApplication* app = new QApplication(argc, argv); // one for the process, never ended
        (void)app;
        QApplication::setDesktopFileName(QStringLiteral("quorrel"));
        ASSERT_TRUE(IsWaylandClient());
    }

    void TearDown() override
    {
        if (HasFailure() && !m_display.empty())
            Output({"grim", PracticeBrowser::ArtifactDir() + "/wayland-quorrel-window-failed.png"},
                   {"WAYLAND_DISPLAY=" + m_display});
        for (const pid_t pid : {m_quorrel, m_xvfb}) {
            if (!pid) continue;
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        if (!m_home.empty()) std::filesystem::remove_all(m_home);
    }

    std::optional<Rect> QuorrelWindow()
    {
        const std::optional<std::string> tree =
            Output({"swaymsg", "-r", "-t", "get_tree"}, {"SWAYSOCK=" + m_swaySock});
        if (!tree) return std::nullopt;
        const json parsed = json::parse(*tree, nullptr, false);
        return parsed.is_discarded() ? std::nullopt : FindInTree(parsed, "quorrel", m_quorrel);
    }

    int Presses() const
    {
        const json state = browser.Get("/state");
        return state.is_object() ? state["presses"].get<int>() : -1;
    }

    std::string Log() const
    {
        const std::optional<std::string> text = Output({"cat", m_log}, {});
        return "quorrel's output:\n" + text.value_or("(none)");
    }

    QImage Screenshot(const std::string& path) const
    {
        if (!Output({"grim", path}, {"WAYLAND_DISPLAY=" + m_display})) return {};
        return QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32);
    }

    // Whether `box` of the window's skin shows one of the `faces` (bitmap ids) on `screen`.
    bool Shows(const QImage& screen, const skin::Box& box, std::initializer_list<int> faces) const
    {
        const QImage drawn = screen.copy(m_client.x + box.left, m_client.y + box.top, box.width, box.height);
        for (const int id : faces) {
            const auto bytes = res::FindBitmap(id);
            QImage face;
            if (face.loadFromData(bytes.data(), int(bytes.size()), "PNG") &&
                face.convertToFormat(QImage::Format_RGB32) == drawn)
                return true;
        }
        return false;
    }

    // Clicks the Start/Stop button until it shows one of `faces`. The first click can go
    // unseen in the window's first moments on screen, though sway has it listed and placed.
    bool PressStart(Desktop& desktop, std::initializer_list<int> faces, const std::string& name)
    {
        const skin::Box& start = skin::kStartButton;
        const Point centre{m_client.x + start.left + start.width / 2,
                           m_client.y + start.top + start.height / 2};
        const std::string shot = PracticeBrowser::ArtifactDir() + "/" + name + ".png";
        for (int attempt = 0; attempt < 4; ++attempt) {
            Click(desktop, centre);
            if (WaitFor([&] { return Shows(Screenshot(shot), start, faces); }, 2s)) return true;
        }
        return false;
    }

    std::string m_display;
    std::string m_swaySock;
    static constexpr Point kPlace{1040, 600}; // right of the page, below its game
    Point m_client;                           // the skin's top left on the screen
    std::string m_home;
    std::string m_log;
    pid_t m_quorrel = 0;
    pid_t m_xvfb = 0;
    PracticeBrowser browser;
};

TEST_F(WaylandWindowTest, StartAndStopPlayFromTheWindowBesideTheGame)
{
    ASSERT_NO_FATAL_FAILURE(StartBrowser());
    ASSERT_NO_FATAL_FAILURE(StartQuorrel());

    std::string error;
    std::unique_ptr<WaylandAccess> access = OpenWlrAccess(error);
    ASSERT_TRUE(access) << error;
    WaylandDesktop desktop(std::move(access));

    const int before = Presses();
    ASSERT_TRUE(PressStart(desktop, {res::IDB_STOP, res::IDB_STOP_HOVER, res::IDB_STOP_PRESSED},
                           "wayland-quorrel-started"))
        << "Start never turned into Stop\n"
        << Log();
    ASSERT_TRUE(WaitFor([&] { return Presses() > before; }, 20s)) << "Start did not start play\n" << Log();
    ASSERT_TRUE(WaitFor(
        [&] {
            const json stats = browser.Get("/stats");
            return stats.is_object() && (stats["tokens"] > 0 || stats["games"] > 0);
        },
        30s))
        << "no triple counted: " << browser.Get("/stats").dump() << "\n"
        << Log();

    // How the window looks as a Wayland client beside the game, kept for a person to look at;
    // the Collapse button, which nothing hovers, shows its normal face pixel for pixel.
    const std::string shot = PracticeBrowser::ArtifactDir() + "/wayland-quorrel-window.png";
    const QImage screen = Screenshot(shot);
    ASSERT_FALSE(screen.isNull());
    EXPECT_TRUE(Shows(screen, skin::kCollapseButton, {res::IDB_COLLAPSE}))
        << "the window's Collapse button differs from its face; see " << shot;

    // Stop is where Start was; a click of ours can meet Quorrel's pointer on its way to a piece
    // (one pointer, two hands), and is then made again.
    ASSERT_TRUE(PressStart(desktop, {res::IDB_START, res::IDB_START_HOVER, res::IDB_START_PRESSED},
                           "wayland-quorrel-stopped"))
        << "Stop never turned back into Start\n"
        << Log();
    std::this_thread::sleep_for(1500ms); // a move under way ends
    const int settled = Presses();
    std::this_thread::sleep_for(3s);
    EXPECT_EQ(Presses(), settled) << "play went on after Stop\n" << Log();
}

// A Wayland client's winId() is Qt's own number (1), no window of the desktop's: taken for the
// window to leave out of the game search, it hides the desktop's window numbered alike (the
// portals' whole-monitor window, the picture desktop's one window) from every search after the
// first, and a game that shows up after the window opened is never found. The window runs here,
// in the test, as a Wayland client of the session, over a picture desktop whose screen gets the
// game only once the window is up.
TEST_F(WaylandWindowTest, TheWindowsOwnIdHidesNoWindowOfTheDesktop)
{
    ASSERT_NO_FATAL_FAILURE(StartBrowser());
    const std::string page = PracticeBrowser::ArtifactDir() + "/wayland-quorrel-page.png",
                      blank = m_home + "/blank.png";
    // The page's first frame may reach the screen a moment after the page reported it drawn.
    ASSERT_TRUE(WaitFor(
        [&] {
            const QImage shot = Screenshot(page);
            std::set<QRgb> colours;
            for (int y = 0; y < shot.height(); y += 8)
                for (int x = 0; x < shot.width(); x += 8)
                    colours.insert(shot.pixel(x, y));
            return colours.size() > 100;
        },
        10s));
    browser.Stop();
    QImage nothing(QImage(QString::fromStdString(page)).size(), QImage::Format_RGB32);
    nothing.fill(Qt::gray);
    ASSERT_TRUE(nothing.save(QString::fromStdString(blank)));

    ASSERT_NO_FATAL_FAILURE(StartWaylandApplication());

    PictureDesktop desktop;
    ASSERT_TRUE(desktop.LoadScreen(blank, "Glimmerhob - Chromium", "Chromium"));
    CGlimmerhobDlg dialog(desktop, std::make_unique<QtTimerHost>());
    dialog.show();
    // The picture desktop's clock moves only by its sleeps: along with the wall clock here, so
    // the waits the game search measures on it pass.
    const auto runUntil = [&](const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!condition() && std::chrono::steady_clock::now() < deadline) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            desktop.Sleep(50);
        }
        return condition();
    };
    runUntil([] { return false; }, 1500ms); // shown, and the game searched for in vain
    ASSERT_FALSE(dialog.GetBoard().m_bBoardFound);
    ASSERT_TRUE(desktop.LoadScreen(page, "Glimmerhob - Chromium", "Chromium"));
    EXPECT_TRUE(runUntil([&] { return dialog.GetBoard().m_bBoardFound.load(); }, 10s))
        << "the game in window " << PictureDesktop::kPictureWindow << " was never found; status \""
        << dialog.StatusText(0).toStdString() << "\" (" << dialog.GetBoard().GetWaitReason() << ")";
}

// The window's platform follows the desktop, not the user's Qt settings nor an X display at
// hand: with QT_QPA_PLATFORM=xcb (a workaround often kept for other programs) and an X server
// reachable, the window beside a Wayland desktop is still a client of that compositor, where the
// desktop knows it by its app id.
TEST_F(WaylandWindowTest, TheWindowJoinsTheWaylandDesktopWhateverQtWouldPick)
{
    if (!HaveProgram("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    int number[2];
    ASSERT_EQ(pipe(number), 0);
    m_xvfb = SpawnProcess({"Xvfb", "-displayfd", "1", "-screen", "0", "800x600x24"}, {}, number[1]);
    close(number[1]);
    std::string display;
    char c = 0;
    while (read(number[0], &c, 1) == 1 && c != '\n')
        display += c;
    close(number[0]);
    ASSERT_FALSE(display.empty()) << "Xvfb did not start";
    ASSERT_NO_FATAL_FAILURE(
        StartQuorrel({"QUORREL_DESKTOP=wayland", "QT_QPA_PLATFORM=xcb", "DISPLAY=:" + display}));
}

// What Wayland does not allow is said where it matters: "Always on top" is greyed out with the
// reason, and a Start without stop keys tells the user once to use Stop.
TEST_F(WaylandWindowTest, TheWindowSaysWhatWaylandDoesNotAllow)
{
    ASSERT_NO_FATAL_FAILURE(StartWaylandApplication());
    PictureDesktop desktop; // no stop keys, as the Wayland desktop
    CGlimmerhobDlg dialog(desktop, std::make_unique<QtTimerHost>());
    dialog.show();

    COptionsDlg options(dialog.m_options, dialog.Config(), {}, &dialog);
    const QWidget* onTop = options.Control(opt::IDC_ALWAYS_ON_TOP);
    ASSERT_NE(onTop, nullptr);
    EXPECT_FALSE(onTop->isEnabled());
    EXPECT_TRUE(onTop->toolTip().contains(QStringLiteral("Wayland"))) << onTop->toolTip().toStdString();

    const std::string said = " No stop keys: use Stop";
    for (int run = 0; run < 2; ++run) {
        dialog.OnCommand(cmd::IDC_START);
        ASSERT_TRUE(dialog.IsRunning());
        if (run == 0) {
            EXPECT_EQ(dialog.StatusText(0).toStdString(), said);
            EXPECT_TRUE(dialog.StatusTip(0).contains(QStringLiteral("Pause")))
                << dialog.StatusTip(0).toStdString();
        } else {
            EXPECT_NE(dialog.StatusText(0).toStdString(), said) << "said again at the second Start";
        }
        dialog.OnCommand(cmd::IDC_START); // Stop
        desktop.Sleep(6000);              // the notice's time is over
    }
}

} // namespace

// The font cache Qt's Wayland platform builds through fontconfig, and Qt's session-bus
// connection, are never freed; neither is ours to free.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}
