// quorrel-cli play on a real X server against the reference game in a real window: whole games
// counted as the game counts them, no press anywhere but on the game, and SIGINT in the middle
// of play leaves no button down.
#include "sim/game/Game.h"
#include "tests/support/GameWindow.h"
#include "tests/support/TestWindow.h"
#include "tests/support/X11Fixture.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

// Passed to posix_spawn so the child runs with this test process's whole environment.
extern char** environ;

namespace {

using namespace std::chrono_literals;

// The fixed seed makes each run of the reference game start the same way, and triplesPerGame is
// set to 1 to keep every game short enough for several whole games in one test.
GameWindowOptions QuickGames()
{
    GameWindowOptions options;
    options.rules.seed = 17;
    options.rules.triplesPerGame = 1;
    return options;
}

// quorrel-cli play with `args`, its output in a file (and its errors in another when named);
// the process id.
pid_t StartPlay(const std::vector<std::string>& args, const std::string& output,
                const std::string& errors = {})
{
    // posix_spawn (not posix_spawnp) runs raw[0] as a path and searches no PATH, so argv[0] must
    // be the program's full path.
    std::vector<std::string> argv = {QUORREL_CLI, "play"};
    argv.insert(argv.end(), args.begin(), args.end());
    // raw points into argv's strings, so argv must outlive the posix_spawn call; the trailing
    // nullptr ends the list, as exec requires.
    std::vector<char*> raw;
    for (std::string& a : argv)
        raw.push_back(a.data());
    raw.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Truncating matters because the tests poll this file for lines such as "status: Playing", and
    // a leftover file would already hold them.
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Without a name, stderr stays the test's own stderr.
    if (!errors.empty())
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int error = posix_spawn(&pid, raw[0], &actions, nullptr, raw.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns an error number instead of setting errno, so any failure becomes -1,
    // which the tests' ASSERT_GT(pid, 0) rejects.
    return error == 0 ? pid : -1;
}

int Wait(pid_t pid)
{
    int status = 0;
    // A child ended by a signal has no exit code and gives -1, so an expected 130 can only come
    // from the program exiting with 130 itself.
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Read(const std::string& file)
{
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The exit code, or -1 when the process is still running after `timeout`.
int WaitFor(pid_t pid, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    // WNOHANG makes waitpid return 0 while the child runs, so the loop polls every 10 ms until it
    // ends or the deadline passes.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) return -1;
        std::this_thread::sleep_for(10ms);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Another client on the display: the user's keyboard (XTest) and a program holding a key.
class KeyboardClient
{
  public:
    // A connection of its own to the default display, separate from the fixture's desktop, so its
    // key events and grabs come from another client.
    KeyboardClient() : m_pDisplay(XOpenDisplay(nullptr)) {}
    ~KeyboardClient() { XCloseDisplay(m_pDisplay); }
    KeyboardClient(const KeyboardClient&) = delete;
    KeyboardClient& operator=(const KeyboardClient&) = delete;

    void Tap(KeySym sym)
    {
        const KeyCode code = XKeysymToKeycode(m_pDisplay, sym);
        // XSync waits until the server has handled both fake events, so the key has been pressed
        // and released before Tap returns.
        XTestFakeKeyEvent(m_pDisplay, code, True, CurrentTime);
        XTestFakeKeyEvent(m_pDisplay, code, False, CurrentTime);
        XSync(m_pDisplay, False);
    }
    void GrabOnRoot(KeySym sym)
    {
        // With modifiers 0 on the root window, the server refuses any other client's grab of the
        // same plain key while this connection is open.
        XGrabKey(m_pDisplay, XKeysymToKeycode(m_pDisplay, sym), 0, DefaultRootWindow(m_pDisplay), False,
                 GrabModeAsync, GrabModeAsync);
        XSync(m_pDisplay, False);
    }

  private:
    Display* m_pDisplay;
};

std::size_t Count(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    // Searching again from one past each match counts overlapping matches: "aa" occurs 3 times in
    // "aaaa".
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

class PlayX11 : public X11Fixture
{
  protected:
    // The process id in the names keeps test processes running at once from sharing files;
    // TearDown removes both, whether or not a run created them.
    std::string m_output = "/tmp/quorrel-play-x11-" + std::to_string(getpid()) + ".out";
    std::string m_errors = "/tmp/quorrel-play-x11-" + std::to_string(getpid()) + ".err";
    void TearDown() override
    {
        std::remove(m_output.c_str());
        std::remove(m_errors.c_str());
    }
};

TEST_F(PlayX11, ThreeWholeGamesCountAsTheGameDoes)
{
    GameWindow game(QuickGames());
    const pid_t pid = StartPlay({"--games", "3", "--period", "400", "--json"}, m_output);
    ASSERT_GT(pid, 0);
    // The output is streamed on failure so the CLI's own report shows why it did not exit 0.
    ASSERT_EQ(Wait(pid), 0) << Read(m_output);
    game.Settle();
    const auto json = nlohmann::json::parse(Read(m_output));
    const sim::GameTotals totals = game.Totals();
    // The JSON count must be both the 3 games asked for and what the game itself counted.
    EXPECT_EQ(json["games"], 3);
    EXPECT_EQ(json["games"], totals.games);
    EXPECT_EQ(json["tokens"], totals.tokens);
    EXPECT_EQ(json["best"], totals.best);
    EXPECT_TRUE(totals.strayClicks.empty()) << totals.strayClicks.size() << " stray clicks";
    EXPECT_FALSE(desktop->IsButtonDown(MouseButton::Left));
}

TEST_F(PlayX11, SigintInTheMiddleStopsCleanlyWithNoButtonDown)
{
    GameWindow game(QuickGames());
    const pid_t pid = StartPlay({"--period", "400"}, m_output);
    ASSERT_GT(pid, 0);
    // Into the play: the first pieces picked.
    for (int i = 0; i < 300 && Read(m_output).find("status: Playing") == std::string::npos; ++i)
        std::this_thread::sleep_for(50ms);
    // The extra wait puts the SIGINT in the middle of play rather than at its start.
    std::this_thread::sleep_for(700ms);
    kill(pid, SIGINT);
    // 130 is 128 + 2, SIGINT's number.
    EXPECT_EQ(Wait(pid), 130) << "128 + SIGINT, as shells report it";
    const std::string out = Read(m_output);
    EXPECT_NE(out.find("ended: stopped"), std::string::npos) << out;
    EXPECT_NE(out.find("games "), std::string::npos) << out;
    EXPECT_FALSE(desktop->IsButtonDown(MouseButton::Left));
    EXPECT_FALSE(desktop->IsButtonDown(MouseButton::Right));
    game.Settle();
    EXPECT_TRUE(game.Totals().strayClicks.empty());
}

// The game's window has the keyboard, as a browser has: Pause, pressed while Quorrel has the
// pointer on the game in the middle of a move, still ends play at once and cleanly.
TEST_F(PlayX11, PauseWhileTheGameHasTheFocusStopsMidMoveWithThePointerBack)
{
    GameWindow game(QuickGames());
    // The game window gets the keyboard first, so the Pause tapped below goes to the game's
    // focused window and not to the CLI.
    ASSERT_TRUE(desktop->BringToForeground(game.Id()));
    ASSERT_TRUE(WaitUntil([&] { return desktop->ForegroundWindow() == game.Id(); }));
    const Point user{1250, 1000};
    desktop->MoveCursor(user);
    const pid_t pid = StartPlay({"--period", "400"}, m_output, m_errors);
    ASSERT_GT(pid, 0);
    // The pointer leaving the user's point shows that play has begun a move.
    ASSERT_TRUE(WaitUntil([&] { return !(desktop->CursorPos() == user); }, 30s)) << "no move\n"
                                                                                 << Read(m_output);
    KeyboardClient keyboard;
    keyboard.Tap(XK_Pause);
    // If the CLI is still running after 3 s, it is killed and reaped so no process outlives the
    // test, and exitCode stays -1 to fail the check below.
    const int exitCode = WaitFor(pid, 3s);
    if (exitCode == -1) {
        kill(pid, SIGKILL);
        Wait(pid);
    }
    EXPECT_EQ(exitCode, 130) << Read(m_output);
    EXPECT_NE(Read(m_output).find("ended: stopped by the stop key"), std::string::npos) << Read(m_output);
    EXPECT_EQ(Read(m_errors), "");
    // Play must put the pointer back where the user left it.
    EXPECT_EQ(desktop->CursorPos(), user);
    EXPECT_FALSE(desktop->IsButtonDown(MouseButton::Left));
    EXPECT_FALSE(desktop->IsButtonDown(MouseButton::Right));
    EXPECT_EQ(desktop->ForegroundWindow(), game.Id());
    game.Settle();
    EXPECT_TRUE(game.Totals().strayClicks.empty());
}

TEST_F(PlayX11, PauseHeldByAnotherProgramIsSaidOnceAndPlayStillRuns)
{
    KeyboardClient holder;
    // The grab is made before the game and the CLI start, so the CLI finds Pause taken from its
    // very start.
    holder.GrabOnRoot(XK_Pause);
    GameWindow game(QuickGames());
    const pid_t pid = StartPlay({"--games", "2", "--period", "400"}, m_output, m_errors);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(Wait(pid), 0) << Read(m_output);
    EXPECT_EQ(Read(m_errors), "quorrel-cli play: Pause is taken by another program; stop with Ctrl+C\n");
    // One "ended" line shows that play ran through both games and ended once, despite the warning.
    EXPECT_EQ(Count(Read(m_output), "ended: games played"), 1u) << Read(m_output);
}

} // namespace
