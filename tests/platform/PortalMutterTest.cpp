// The portal way in on a real headless mutter with xdg-desktop-portal-gnome, run inside the
// session scripts/lib/mutter.sh makes (tests/platform/PortalMutterRun.sh): the consent dialog is
// answered through mutter's own remote desktop interface (portal_mutter_driver), then the
// monitor is captured and the pointer moved through PortalAccess; and the practice game, in
// Chromium as a Wayland client of mutter, is played whole by quorrel-cli through the portals.
// Skipped elsewhere.
#include "platform/wayland/portal/PortalAccess.h"
#include "platform/wayland/portal/PortalSession.h"
#include "platform/wayland/portal/PortalTokenFile.h"

#include "tests/e2e/PlayRun.h"
#include "tests/e2e/PracticeBrowser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The driver as a child: one command a line, one answer a line.
class Driver
{
  public:
    explicit Driver(const char* path)
    {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            dup2(in[0], 0);
            dup2(out[1], 1);
            close(in[1]);
            close(out[0]);
            execl(path, path, static_cast<char*>(nullptr));
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        to_ = fdopen(in[1], "w");
        from_ = fdopen(out[0], "r");
        ready_ = Line() == "ready";
    }
    ~Driver()
    {
        if (to_) std::fclose(to_);
        if (from_) std::fclose(from_);
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }
    bool Ready() const { return ready_; }
    bool Send(const std::string& command)
    {
        std::fprintf(to_, "%s\n", command.c_str());
        std::fflush(to_);
        return Line() == "ok";
    }

  private:
    std::string Line()
    {
        char buffer[256];
        if (!from_ || !std::fgets(buffer, sizeof buffer, from_)) return "";
        std::string line = buffer;
        if (!line.empty() && line.back() == '\n') line.pop_back();
        return line;
    }
    pid_t pid_ = -1;
    FILE* to_ = nullptr;
    FILE* from_ = nullptr;
    bool ready_ = false;
};

// A binary PPM as the driver writes it, as RGB.
bool ReadPpm(const std::string& path, int& width, int& height, std::vector<std::uint8_t>& rgb)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    int max = 0;
    const bool header = std::fscanf(f, "P6 %d %d %d", &width, &height, &max) == 3 && std::fgetc(f) == '\n';
    rgb.resize(header ? static_cast<std::size_t>(width) * height * 3 : 0);
    const bool ok = header && std::fread(rgb.data(), 1, rgb.size(), f) == rgb.size();
    std::fclose(f);
    return ok;
}

std::string LogDir()
{
    const char* logs = std::getenv("QUORREL_MUTTER_LOGS");
    return logs ? logs : "/tmp";
}

// What answers xdg-desktop-portal-gnome 43's remote desktop dialog, which mutter centres on the
// 1280x1024 monitor with the monitor already chosen: turn "Allow remote interaction" on, then
// Share. The pointer first rests on each, so that GTK has seen it enter before the press.
// QUORREL_PORTAL_ANSWER replaces it (driver commands separated by ';').
std::vector<std::string> AnswerCommands()
{
    const char* custom = std::getenv("QUORREL_PORTAL_ANSWER");
    std::string text = custom ? custom
                              : "move 828 584;wait 300;click 828 584;wait 300;"
                                "move 852 384;wait 300;click 852 384";
    std::vector<std::string> commands;
    std::istringstream in(text);
    std::string command;
    while (std::getline(in, command, ';'))
        if (!command.empty()) commands.push_back(command);
    return commands;
}

class PortalOnMutter : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        const char* driverPath = std::getenv("QUORREL_PORTAL_DRIVER");
        if (!driverPath) GTEST_SKIP() << "not in a mutter session (tests/platform/PortalMutterRun.sh)";
        driver_ = std::make_unique<Driver>(driverPath);
        ASSERT_TRUE(driver_->Ready()) << "mutter's remote desktop interface is not usable";
    }

    // Opens the portal way in while the driver answers the dialog with `commands`; the shots
    // of each step are left in the log directory for when it goes wrong.
    std::unique_ptr<WaylandAccess> OpenAnswering(const std::vector<std::string>& commands, const std::string& name,
                                                 std::string& error)
    {
        auto opening = std::async(std::launch::async, [&error] { return OpenPortalAccess(error); });
        WaitForDialog();
        driver_->Send("shot " + LogDir() + "/quorrel-portal-" + name + "-dialog.ppm");
        int step = 0;
        for (const std::string& command : commands) {
            if (opening.wait_for(std::chrono::milliseconds(300)) == std::future_status::ready) break;
            EXPECT_TRUE(driver_->Send(command)) << command;
            driver_->Send("shot " + LogDir() + "/quorrel-portal-" + name + "-step" + std::to_string(++step) + ".ppm");
        }
        if (opening.wait_for(std::chrono::seconds(15)) != std::future_status::ready) {
            ADD_FAILURE() << "the dialog is still up";
            std::abort(); // the future's destructor would wait for the dialog's two minutes
        }
        return opening.get();
    }

    // Until the dialog, light on the blue background, is up in the middle of the monitor.
    void WaitForDialog()
    {
        for (int i = 0; i < 150 && !driver_->Send("light 640 600"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::this_thread::sleep_for(std::chrono::milliseconds(300)); // and ready for input
    }

    std::unique_ptr<Driver> driver_;
};

TEST_F(PortalOnMutter, CancelInTheDialogIsOneErrorLine)
{
    std::string error;
    auto access = OpenAnswering({"move 430 384", "wait 300", "click 430 384"}, "cancel", error);
    EXPECT_FALSE(access);
    EXPECT_NE(error.find("the user did not allow Quorrel to share the screen"), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

TEST_F(PortalOnMutter, ConsentThenCaptureAndPointer)
{
    Driver& driver = *driver_;
    std::string error;
    std::unique_ptr<WaylandAccess> access = OpenAnswering(AnswerCommands(), "consent", error);
    ASSERT_TRUE(access) << error;

    EXPECT_EQ(access->Monitors(), (std::vector<Rect>{{0, 0, 1280, 1024}}));
    EXPECT_DOUBLE_EQ(access->Scale(), 1.0);
    std::vector<std::uint8_t> frame(1280 * 1024 * 4, 0xab);
    ASSERT_TRUE(access->Capture(Rect{0, 0, 1280, 1024}, frame.data(), 1280 * 4));
    // Every fourth byte is cleared: the copy really happened.
    bool cleared = true;
    for (std::size_t i = 3; i < frame.size(); i += 4) cleared = cleared && frame[i] == 0;
    EXPECT_TRUE(cleared);

    // The pointer goes where it is sent: the driver's own cast draws it, ours leaves it out.
    ASSERT_TRUE(access->MovePointer(Point{600, 500}));
    // Pixels that differ between mutter's cast with the pointer drawn and ours without it, by
    // where they are: all of them under the arrow at (600, 500), none elsewhere. Compared again
    // until the driver's cast shows the move (it comes a frame or so later).
    const std::string shot = LogDir() + "/quorrel-portal-pointer.ppm";
    int underPointer = 0, elsewhere = 0, looks = 0;
    Rect differ;
    while (looks++ < 30) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_TRUE(driver.Send("shot " + shot));
        ASSERT_TRUE(access->Capture(Rect{0, 0, 1280, 1024}, frame.data(), 1280 * 4));
        int width = 0, height = 0;
        std::vector<std::uint8_t> rgb;
        ASSERT_TRUE(ReadPpm(shot, width, height, rgb));
        ASSERT_EQ(width, 1280);
        underPointer = elsewhere = 0;
        differ = Rect{width, height, 0, 0};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * width + x;
                const bool same = frame[i * 4] == rgb[i * 3 + 2] && frame[i * 4 + 1] == rgb[i * 3 + 1] &&
                                  frame[i * 4 + 2] == rgb[i * 3];
                if (same) continue;
                differ = Rect{std::min(differ.left, x), std::min(differ.top, y), std::max(differ.right, x + 1),
                              std::max(differ.bottom, y + 1)};
                (x >= 596 && x < 630 && y >= 496 && y < 530 ? underPointer : elsewhere)++;
            }
        if (underPointer > 20 && elsewhere == 0) break;
    }
    std::printf("the pointer was seen at its place after %d look(s)\n", looks);
    EXPECT_GT(underPointer, 20);
    EXPECT_EQ(elsewhere, 0) << "differing pixels from (" << differ.left << ", " << differ.top << ") to ("
                            << differ.right << ", " << differ.bottom << ")";
    if (underPointer <= 20 || elsewhere != 0) {
        FILE* f = std::fopen((LogDir() + "/quorrel-portal-ours.ppm").c_str(), "wb");
        if (f) {
            std::fprintf(f, "P6\n1280 1024\n255\n");
            for (std::size_t i = 0; i < frame.size(); i += 4) {
                const std::uint8_t px[3] = {frame[i + 2], frame[i + 1], frame[i]};
                std::fwrite(px, 1, 3, f);
            }
            std::fclose(f);
        }
    }


    // Buttons press: a second start's dialog is cancelled by a click through the first session.
    std::string secondError;
    auto second = std::async(std::launch::async, [&secondError] { return OpenPortalAccess(secondError); });
    WaitForDialog();
    ASSERT_TRUE(access->MovePointer(Point{430, 384}));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(access->SetButton(MouseButton::Left, true));
    EXPECT_TRUE(access->SetButton(MouseButton::Left, false));
    if (second.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "the click did not reach the second dialog";
        driver.Send("click 430 384");
    }
    EXPECT_FALSE(second.get());
    EXPECT_NE(secondError.find("did not allow"), std::string::npos) << secondError;
    EXPECT_TRUE(access->SetKey(vk::kControl, true));
    EXPECT_TRUE(access->SetKey(vk::kControl, false));
}

// Pixels of two shots of the monitor (as ReadPpm gives them) that differ inside `area`.
int Differing(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int width, Rect area)
{
    int count = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) {
            const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
            count += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
        }
    return count;
}

// The practice game in Chromium on mutter, played by `quorrel-cli play` with
// QUORREL_DESKTOP=wayland: the wlroots way is not there, so it opens the portals, whose dialog
// the driver answers as a user would. Mutter places the window itself and there is no window
// list on this way in, so the game is found by its look over the whole monitor; the pointer
// rests on each piece it has just clicked when the board is read again (the stream is asked
// for without the cursor). Whole games are counted as the game counts them, with no stray click.
TEST_F(PortalOnMutter, PracticeGamePlayedThroughThePortals)
{
    using namespace std::chrono_literals;
    setenv("QUORREL_E2E_ARTIFACTS", LogDir().c_str(), 1);
    setenv("QUORREL_PRACTICE_WAYLAND", "1", 1); // on this session's WAYLAND_DISPLAY
    unsetenv("DISPLAY");
    PracticeBrowser browser;
    ASSERT_EQ(browser.Start("chromium", {"--seed", "3", "--triples-per-game", "2"}), "");

    const std::string pageShot = LogDir() + "/quorrel-portal-play-page.ppm";
    int width = 0, height = 0;
    std::vector<std::uint8_t> page, now;
    ASSERT_TRUE(driver_->Send("shot " + pageShot));
    ASSERT_TRUE(ReadPpm(pageShot, width, height, page));
    ASSERT_EQ(width, 1280);

    setenv("QUORREL_DESKTOP", "wayland", 1);
    PlayRun run({"--games", "2", "--json", "--period", "400"});
    ASSERT_TRUE(run.Started());
    // The dialog is up once it covers most of the middle of the monitor, where the page is.
    const Rect middle{540, 430, 740, 630};
    const std::string nowShot = LogDir() + "/quorrel-portal-play-dialog.ppm";
    bool dialog = false;
    for (int i = 0; i < 150 && !dialog; ++i) {
        std::this_thread::sleep_for(100ms);
        dialog = driver_->Send("shot " + nowShot) && ReadPpm(nowShot, width, height, now) &&
                 Differing(page, now, width, middle) > middle.Width() * middle.Height() / 2;
    }
    ASSERT_TRUE(dialog) << "no consent dialog over the page\n" << run.Output();
    std::this_thread::sleep_for(300ms); // and ready for input
    for (const std::string& command : AnswerCommands()) EXPECT_TRUE(driver_->Send(command)) << command;

    const std::optional<int> code = run.Wait(120s);
    driver_->Send("shot " + LogDir() + "/quorrel-portal-play-end.ppm");
    ASSERT_EQ(code, 0) << run.Output();
    const std::vector<std::string> lines = run.Lines();
    ASSERT_FALSE(lines.empty());
    const nlohmann::json totals = nlohmann::json::parse(lines.back(), nullptr, false);
    ASSERT_TRUE(totals.is_object()) << run.Output();
    const nlohmann::json stats = browser.Get("/stats");
    EXPECT_EQ(totals["games"], 2) << run.Output();
    EXPECT_EQ(totals["games"], stats["games"]) << stats.dump();
    EXPECT_EQ(totals["tokens"], stats["tokens"]) << stats.dump();
    EXPECT_EQ(totals["best"], stats["best"]) << stats.dump();
    EXPECT_EQ(stats["stray_clicks"], nlohmann::json::array()) << stats.dump();
}

} // namespace
