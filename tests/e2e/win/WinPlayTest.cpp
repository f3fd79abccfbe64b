// quorrel-cli.exe playing glimmerhob-win.exe on the Win32 desktop (under Wine in CI): the
// totals it counts against the game's own, and how play ends when the game is closed or the
// stop key is pressed. (Ctrl+C cannot be sent here: Wine's GenerateConsoleCtrlEvent fails for a
// program run without a console, as the tests are.)
#include "platform/win32/WideText.h"
#include "platform/win32/Win32Desktop.h"
#include "tests/platform/win32/Win32TestWindow.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <windows.h>

#include <chrono>
#include <functional>
#include <memory>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A path the build gave as the host has it; under Wine the host's / is drive Z:.
std::wstring NativePath(std::string path)
{
    // An absolute host path such as /opt/q/game.exe becomes Z:\opt\q\game.exe; a relative path
    // only has its slashes turned to backslashes.
    if (path.starts_with("/")) path = "Z:" + path;
    for (char& c : path)
        if (c == '/') c = '\\';
    return WideFromUtf8(path);
}

// The process id in the name keeps two test runs at the same time from sharing one stats or output
// file.
std::wstring TempFile(const wchar_t* name)
{
    wchar_t folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    return std::wstring(folder) + L"quorrel-winplay-" + std::to_wstring(GetCurrentProcessId()) + L"-" + name;
}

// A file that is missing or cannot be opened reads as an empty string, which the waits in
// StartGame and WaitForPlaying take as "not yet".
std::string Read(const std::wstring& file)
{
    std::ifstream in(file.c_str());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Polls every 20 ms and checks `done` at least once even with a zero timeout; it gives up only
// after a check that fails past the deadline.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 30s)
{
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// A program started with its output in a file; ended by force if still running at the end.
class Process
{
  public:
    // Each argument is wrapped in double quotes so that one with spaces still reaches the child as
    // a single argument.
    Process(const std::string& program, const std::vector<std::string>& args, const std::wstring& output = {})
    {
        std::wstring line = L"\"" + NativePath(program) + L"\"";
        for (const std::string& arg : args)
            line += L" \"" + WideFromUtf8(arg) + L"\"";
        // The output handle is inheritable, and CreateProcessW below passes TRUE for inheritance,
        // so the child can write straight into the file.
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE out = output.empty() ? INVALID_HANDLE_VALUE
                                    : CreateFileW(output.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        // Without an output file, or when it could not be created, STARTF_USESTDHANDLES stays
        // unset and the child keeps the default handles. With one, stderr and stdin are passed on
        // from the test.
        if (out != INVALID_HANDLE_VALUE) {
            startup.dwFlags = STARTF_USESTDHANDLES;
            startup.hStdOutput = out;
            startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
            startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        }
        PROCESS_INFORMATION info{};
        // On failure m_process stays null, so Started() reports false.
        if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info)) {
            CloseHandle(info.hThread);
            m_process = info.hProcess;
        }
        // The parent's copy of the handle is closed at once, so only the child holds the file
        // open.
        if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
    }
    ~Process()
    {
        if (!m_process) return;
        // A zero wait that times out means the child still runs, so it is ended with code 1. The
        // wait of up to 5 s that follows lets it exit and release its handles before the files are
        // deleted.
        if (WaitForSingleObject(m_process, 0) == WAIT_TIMEOUT) TerminateProcess(m_process, 1);
        WaitForSingleObject(m_process, 5000);
        CloseHandle(m_process);
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool Started() const { return m_process != nullptr; }
    // The exit code, or -1 when it still runs after `timeout`.
    int Wait(std::chrono::milliseconds timeout)
    {
        // A zero timeout only polls: -1 then means the process is still running.
        if (WaitForSingleObject(m_process, DWORD(timeout.count())) != WAIT_OBJECT_0) return -1;
        DWORD code = 0;
        GetExitCodeProcess(m_process, &code);
        return int(code);
    }

  private:
    HANDLE m_process = nullptr;
};

class WinPlay : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        std::string error;
        desktop = Win32Desktop::Open(error);
        ASSERT_TRUE(desktop) << error;
    }
    void TearDown() override
    {
        // The game is ended first so that it no longer holds its stats file when that file is
        // deleted.
        game.reset();
        DeleteFileW(stats.c_str());
        DeleteFileW(output.c_str());
    }

    // The game, quick (one triple a game), its window shown and its stats written.
    void StartGame(const std::string& scale = "1")
    {
        // Deleting stale stats first makes the wait for a non-empty file below mean that this game
        // has written its own.
        DeleteFileW(stats.c_str());
        game = std::make_unique<Process>(
            QUORREL_GAME, std::vector<std::string>{"--seed", "17", "--triples-per-game", "1", "--scale", scale,
                                                   "--stats", Utf8FromWide(stats)});
        ASSERT_TRUE(game->Started());
        // The first top-level window of class Chrome_WidgetWin_1 is taken as the game's. Later
        // tests post to, resize or focus it through `window`.
        ASSERT_TRUE(WaitUntil([&] { return (window = FindWindowW(L"Chrome_WidgetWin_1", nullptr)) != nullptr; }));
        ASSERT_TRUE(WaitUntil([&] { return !Read(stats).empty(); }));
    }

    std::unique_ptr<Process> Play(const std::vector<std::string>& args)
    {
        // Every run plays with a 400 ms period, followed by the test's own arguments, and its
        // output goes to `output`.
        std::vector<std::string> all{"play", "--period", "400"};
        all.insert(all.end(), args.begin(), args.end());
        return std::make_unique<Process>(QUORREL_CLI, all, output);
    }

    bool WaitForPlaying()
    {
        return WaitUntil([&] { return Read(output).find("status: Playing") != std::string::npos; }, 60s);
    }

    // The whole stats file is parsed, and nlohmann::json::parse throws if it is not complete JSON.
    nlohmann::json GameTotals() { return nlohmann::json::parse(Read(stats)); }

    std::unique_ptr<Win32Desktop> desktop;
    std::wstring stats = TempFile(L"stats.json"), output = TempFile(L"play.out");
    std::unique_ptr<Process> game;
    HWND window = nullptr;
};

TEST_F(WinPlay, WholeGamesCountAsTheGameDoesAtEachScale)
{
    const struct
    {
        const char* scale;
        int games;
    } cases[] = {{"1", 3}, {"1.5", 1}};
    // Each case starts a fresh game at its scale: three games at 1, one game at 1.5.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("scale ") + c.scale);
        StartGame(c.scale);
        auto play = Play({"--games", std::to_string(c.games), "--json"});
        ASSERT_EQ(play->Wait(180s), 0) << Read(output);
        const auto json = nlohmann::json::parse(Read(output));
        std::this_thread::sleep_for(200ms); // the game's timer writes what the last press changed
        const auto totals = GameTotals();
        EXPECT_EQ(json["games"], c.games);
        EXPECT_EQ(json["games"], totals["games"]);
        EXPECT_EQ(json["tokens"], totals["tokens"]);
        EXPECT_EQ(json["best"], totals["best"]);
        EXPECT_TRUE(totals["stray_clicks"].empty()) << totals.dump();
        EXPECT_FALSE(desktop->IsButtonDown(MouseButton::Left));
    }
}

TEST_F(WinPlay, AClosedGameEndsPlayAsNotFound)
{
    StartGame();
    auto play = Play({});
    ASSERT_TRUE(WaitForPlaying()) << Read(output);
    PostMessageW(window, WM_CLOSE, 0, 0);
    // Exit code 3 is what play is expected to end with once the game's window is gone.
    EXPECT_EQ(play->Wait(60s), 3) << Read(output);
}

TEST_F(WinPlay, MinimisedOrCoveredItWaitsAndPressesNothing)
{
    StartGame();
    auto play = Play({});
    ASSERT_TRUE(WaitForPlaying()) << Read(output);
    // While minimised, play must report "(minimised)" and wait; it must not press.
    ShowWindow(window, SW_MINIMIZE);
    EXPECT_TRUE(WaitUntil([&] { return Read(output).find("(minimised)") != std::string::npos; }, 30s))
        << Read(output);
    ShowWindow(window, SW_RESTORE);
    {
        RECT frame{};
        GetWindowRect(window, &frame);
        // This window covers part of the restored game until the end of the block, when it is
        // destroyed and the game shows again.
        Win32TestWindow cover("Cover", "QuorrelTestCover",
                              {frame.left + 150, frame.top + 100, frame.left + 750, frame.top + 560}, true);
        EXPECT_TRUE(WaitUntil([&] { return Read(output).find("(covered)") != std::string::npos; }, 30s))
            << Read(output);
    }
    // -1 from a zero wait shows that play kept running through both pauses rather than exiting.
    EXPECT_EQ(play->Wait(0ms), -1) << "play goes on once the game shows again\n" << Read(output);
    // The pause gives the game's timer time to write its stats before they are read.
    std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(GameTotals()["stray_clicks"].empty());
}

TEST_F(WinPlay, PauseWhileTheGameHasTheFocusStopsPlay)
{
    StartGame();
    auto play = Play({});
    ASSERT_TRUE(WaitForPlaying()) << Read(output);
    // The HWND is passed to the desktop as a WindowId through its integer value.
    ASSERT_TRUE(desktop->BringToForeground(WindowId(reinterpret_cast<std::uintptr_t>(window))));
    desktop->KeyDown(VK_PAUSE);
    desktop->KeyUp(VK_PAUSE);
    // Exit code 130 is what the stop key is expected to end play with.
    EXPECT_EQ(play->Wait(30s), 130) << Read(output);
    EXPECT_FALSE(desktop->IsButtonDown(MouseButton::Left));
    std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(GameTotals()["stray_clicks"].empty());
}

} // namespace
