// The portal conversation against a fake portal on a private bus: the order of the requests,
// what they carry, the restore token kept between sessions, refusals, and the input calls.
#include "platform/wayland/portal/PortalSession.h"
#include "platform/wayland/portal/PortalTokenFile.h"
#include "tests/platform/PortalFake.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// The suite shares one private bus. Each test gets a fresh directory for the token file, plus 2 s
// request and Start timeouts that the "within 2 s" error text relies on.
class PortalSessionTest : public ::testing::Test
{
  protected:
    static void SetUpTestSuite() { bus_ = new PrivateBus(); }
    static void TearDownTestSuite()
    {
        delete bus_;
        bus_ = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(bus_->Running()) << "dbus-daemon did not start";
        char dir[] = "/tmp/quorrel-gn-config-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
        options_.busAddress = bus_->Address();
        // The token's parent directory does not exist yet, so the first write must create it.
        options_.tokenFile = dir_ + "/Quorrel/portal-restore-token";
        options_.requestTimeoutMs = 2000;
        options_.startTimeoutMs = 2000;
    }
    // Runs even when a test failed, so no token directory is left behind.
    void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

    // Uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions
    // returning void.
    std::unique_ptr<FakePortal> StartFake(FakePortal::Behaviour behaviour = {})
    {
        auto fake = std::make_unique<FakePortal>(bus_->Address(), std::move(behaviour));
        EXPECT_TRUE(fake->Ready());
        return fake;
    }

    static PrivateBus* bus_;
    std::string dir_;
    PortalSessionOptions options_;
};

PrivateBus* PortalSessionTest::bus_ = nullptr;

// Returns the whole file as text, or an empty string if it cannot be opened.
std::string FileText(const std::string& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(PortalSessionTest, AsksForDevicesAndMonitorOnOneSessionThenStarts)
{
    FakePortal::Behaviour behaviour;
    behaviour.node = 57;
    behaviour.width = 1280;
    behaviour.height = 1024;
    auto fake = StartFake(behaviour);
    std::string error;
    auto session = PortalSession::Open(options_, error);
    ASSERT_TRUE(session) << error;
    // All four requests go through one session, in this order, before the stream is known.
    EXPECT_THAT(fake->Calls(), ElementsAre("CreateSession", "SelectDevices", "SelectSources", "Start"));
    EXPECT_EQ(session->Stream().node, 57u);
    EXPECT_EQ(session->Stream().width, 1280);
    EXPECT_EQ(session->Stream().height, 1024);
    EXPECT_TRUE(session->Stream().pointer);
    EXPECT_TRUE(session->Stream().keyboard);
    EXPECT_THAT(session->SessionPath(), HasSubstr("/org/freedesktop/portal/desktop/session/"));

    const FakeOptions devices = fake->OptionsOf("SelectDevices");
    EXPECT_EQ(devices.at("types").u, 3u); // pointer | keyboard
    EXPECT_EQ(devices.at("persist_mode").u, 2u);
    EXPECT_EQ(devices.count("restore_token"), 0u); // none kept yet
    const FakeOptions sources = fake->OptionsOf("SelectSources");
    EXPECT_EQ(sources.at("types").u, 1u); // monitor
    EXPECT_EQ(sources.at("multiple").u, 0u);
    EXPECT_EQ(sources.at("cursor_mode").u, 1u); // hidden: the pointer must not cover the game
    // Each request has a handle token of its own.
    EXPECT_NE(fake->OptionsOf("CreateSession").at("handle_token").s, devices.at("handle_token").s);

    // The descriptor is closed at once so the test leaks nothing.
    const int fd = session->OpenPipeWireRemote(error);
    EXPECT_GE(fd, 0) << error;
    if (fd >= 0) close(fd);
    // Destroying the session must send Close as its last call to the portal.
    session.reset();
    EXPECT_EQ(fake->Calls().back(), "Close");
}

TEST_F(PortalSessionTest, CursorIsEmbeddedWhenItCannotBeHiddenOrIsAskedFor)
{
    struct Case
    {
        std::uint32_t available;
        bool embed;
        std::uint32_t expected;
    } cases[] = {{7, false, 1}, {2, false, 2}, {7, true, 2}};
    for (const Case& c : cases) {
        FakePortal::Behaviour behaviour;
        behaviour.cursorModes = c.available;
        // Each case gets a new fake, destroyed at the end of the iteration. options_ carries over
        // between cases, so each case sets embedCursor itself.
        auto fake = StartFake(behaviour);
        options_.embedCursor = c.embed;
        std::string error;
        ASSERT_TRUE(PortalSession::Open(options_, error)) << error;
        EXPECT_EQ(fake->OptionsOf("SelectSources").at("cursor_mode").u, c.expected)
            << "available " << c.available << " embed " << c.embed;
    }
}

TEST_F(PortalSessionTest, KeepsTheRestoreTokenPrivatelyAndOffersItNextTime)
{
    FakePortal::Behaviour behaviour;
    behaviour.restoreToken = "3f2b8c1e-0d4a-4b7e-9a61-5c2d7e8f9a10";
    {
        auto fake = StartFake(behaviour);
        std::string error;
        ASSERT_TRUE(PortalSession::Open(options_, error)) << error;
    }
    // The token is stored with one trailing newline and may be read and written only by its owner.
    EXPECT_EQ(FileText(options_.tokenFile), behaviour.restoreToken + "\n");
    struct stat st{};
    ASSERT_EQ(stat(options_.tokenFile.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The next session offers it, and keeps the new one the portal hands back.
    const std::string first = behaviour.restoreToken;
    behaviour.restoreToken = "a0b1c2d3-e4f5-4a6b-8c7d-9e0f1a2b3c4d";
    auto fake = StartFake(behaviour);
    std::string error;
    ASSERT_TRUE(PortalSession::Open(options_, error)) << error;
    // The second session offers the first token in SelectDevices, then replaces the file's content
    // with the token the portal returned this time.
    EXPECT_EQ(fake->OptionsOf("SelectDevices").at("restore_token").s, first);
    EXPECT_EQ(FileText(options_.tokenFile), behaviour.restoreToken + "\n");
}

TEST_F(PortalSessionTest, OldPortalIsNotAskedToPersist)
{
    FakePortal::Behaviour behaviour;
    // A version 1 portal is offered neither persist_mode nor restore_token, even with a token
    // already in the file.
    behaviour.version = 1;
    std::string error;
    ASSERT_TRUE(WritePortalToken(options_.tokenFile, "kept-token", error)) << error;
    auto fake = StartFake(behaviour);
    ASSERT_TRUE(PortalSession::Open(options_, error)) << error;
    const FakeOptions devices = fake->OptionsOf("SelectDevices");
    EXPECT_EQ(devices.count("persist_mode"), 0u);
    EXPECT_EQ(devices.count("restore_token"), 0u);
}

TEST_F(PortalSessionTest, RefusalEndAndSilenceEndInOneErrorLine)
{
    struct Case
    {
        const char* method;
        std::uint32_t code; // 0: never answers
        const char* says;
    } cases[] = {
        {"CreateSession", 1, "did not allow Quorrel to create a remote desktop session (CreateSession answered 1)"},
        {"SelectDevices", 2, "ended the request to select the pointer and keyboard (SelectDevices answered 2)"},
        {"SelectSources", 1, "did not allow Quorrel to select the monitor"},
        {"Start", 1, "the user did not allow Quorrel to share the screen and take the pointer (Start answered 1)"},
        {"Start", 2, "the desktop ended the request to share the screen"},
        {"Start", 0, "did not answer Start within 2 s"},
    };
    for (const Case& c : cases) {
        FakePortal::Behaviour behaviour;
        // A nonzero code is the response the fake gives to that request. Zero leaves the request
        // unanswered until the 2 s timeout set in SetUp.
        if (c.code)
            behaviour.answers[c.method] = c.code;
        else
            behaviour.silent.insert(c.method);
        behaviour.restoreToken = "never-kept";
        auto fake = StartFake(behaviour);
        std::string error;
        EXPECT_FALSE(PortalSession::Open(options_, error)) << c.method;
        EXPECT_THAT(error, HasSubstr(c.says)) << c.method << " " << c.code;
        // The error must fit on one line.
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        // Nothing is asked after the failed request; a session made before it is closed.
        std::vector<std::string> calls = fake->Calls();
        // A failed request must be the last one asked. It is followed by Close, except after
        // CreateSession, when no session exists yet.
        const bool closed = !calls.empty() && calls.back() == "Close";
        if (closed) calls.pop_back();
        EXPECT_EQ(calls.back(), c.method);
        EXPECT_EQ(closed, std::string(c.method) != "CreateSession") << c.method;
        EXPECT_EQ(ReadPortalToken(options_.tokenFile), "");
    }
}

TEST_F(PortalSessionTest, NoPortalOnTheBusIsSaidAtOnce)
{
    std::string error;
    // No fake is started here, so no portal is on the bus for Open to reach.
    EXPECT_FALSE(PortalSession::Open(options_, error));
    EXPECT_THAT(error, HasSubstr("no desktop portal on the session bus"));
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

TEST_F(PortalSessionTest, ScreenWithoutPointerIsNotEnough)
{
    FakePortal::Behaviour behaviour;
    // A device mask of 1 grants only the keyboard, and a session without the pointer is refused.
    behaviour.devices = 1; // keyboard only
    auto fake = StartFake(behaviour);
    std::string error;
    EXPECT_FALSE(PortalSession::Open(options_, error));
    EXPECT_THAT(error, HasSubstr("not the pointer"));
}

TEST_F(PortalSessionTest, InputGoesToTheStreamWithEvdevCodes)
{
    auto fake = StartFake();
    std::string error;
    auto session = PortalSession::Open(options_, error);
    ASSERT_TRUE(session) << error;
    // Fractional coordinates reach the fake unrounded, together with the stream's node.
    EXPECT_TRUE(session->MovePointer(10.5, 20.25));
    // 272 is the evdev code of the left button.
    EXPECT_TRUE(session->SetButton(272, true));
    EXPECT_TRUE(session->SetButton(272, false));
    EXPECT_TRUE(session->SetKey(29, true));
    EXPECT_THAT(fake->Input(), ElementsAre("motion 42 10.5 20.25", "button 272 1", "button 272 0", "key 29 1"));
}

TEST_F(PortalSessionTest, KeysNeedAGrantedKeyboard)
{
    FakePortal::Behaviour behaviour;
    // A device mask of 2 grants only the pointer. SetKey is then refused without any call reaching
    // the fake.
    behaviour.devices = 2; // pointer only
    auto fake = StartFake(behaviour);
    std::string error;
    auto session = PortalSession::Open(options_, error);
    ASSERT_TRUE(session) << error;
    EXPECT_FALSE(session->SetKey(29, true));
    EXPECT_TRUE(fake->Input().empty());
}

TEST_F(PortalSessionTest, SessionClosedByThePortalStopsInput)
{
    auto fake = StartFake();
    std::string error;
    auto session = PortalSession::Open(options_, error);
    ASSERT_TRUE(session) << error;
    EXPECT_TRUE(session->Alive());
    fake->CloseSession();
    // Polls up to 100 * 10 ms for the portal's Closed signal to arrive. After that, input is
    // refused and nothing is sent.
    for (int i = 0; i < 100 && session->Alive(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(session->Alive());
    EXPECT_FALSE(session->MovePointer(1, 1));
    EXPECT_TRUE(fake->Input().empty());
}

// Request and session paths are easy to guess: what another program on the bus sends there in
// the portal's name is not an answer.
TEST_F(PortalSessionTest, SignalsFromAnyoneButThePortalAreIgnored)
{
    FakePortal::Behaviour behaviour;
    behaviour.silent = {"Start"};
    auto fake = StartFake(behaviour);
    // Shortened so the wait for the Start answer that never comes ends sooner.
    options_.startTimeoutMs = 1500;
    // Open runs on another thread because it blocks waiting for the Start answer while this thread
    // sends the forged one.
    auto opening = std::async(std::launch::async, [&] {
        std::string error;
        auto session = PortalSession::Open(options_, error);
        return std::make_pair(session ? session->Stream().node : 0u, error);
    });
    // Waits up to 2 s for the fake to receive Start, because the forged signal needs that
    // request's path.
    for (int i = 0; i < 200 && fake->RequestPath("Start").empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(SendAsAnotherProgram(bus_->Address(), fake->RequestPath("Start"), true));
    const auto [node, error] = opening.get();
    EXPECT_EQ(node, 0u) << "a forged Start answer was taken";
    EXPECT_THAT(error, HasSubstr("did not answer Start"));

    // The first fake is destroyed before a new one starts on the same bus.
    fake.reset();
    fake = StartFake();
    std::string why;
    auto session = PortalSession::Open(options_, why);
    ASSERT_TRUE(session) << why;
    ASSERT_TRUE(SendAsAnotherProgram(bus_->Address(), fake->SessionPath(), false));
    // Gives a forged Closed 200 ms to arrive; the session must still be alive and take input
    // afterwards.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(session->Alive()) << "a forged Closed ended the session";
    EXPECT_TRUE(session->MovePointer(1, 1));
}

// --- The token file ---

TEST(PortalTokenFile, LivesBesideTheSettings)
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    // The caller's XDG_CONFIG_HOME and HOME are saved and restored at the end, but only if they
    // were set before.
    const std::string oldConfig = config ? config : "", oldHome = home ? home : "";
    setenv("XDG_CONFIG_HOME", "/cfg", 1);
    setenv("HOME", "/home/u", 1);
    EXPECT_EQ(DefaultPortalTokenPath(), "/cfg/Quorrel/portal-restore-token");
    setenv("XDG_CONFIG_HOME", "relative", 1); // not absolute: ignored, as the XDG rules say
    EXPECT_EQ(DefaultPortalTokenPath(), "/home/u/.config/Quorrel/portal-restore-token");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(DefaultPortalTokenPath(), "/home/u/.config/Quorrel/portal-restore-token");
    unsetenv("HOME");
    // With neither variable set there is no path at all.
    EXPECT_EQ(DefaultPortalTokenPath(), "");
    if (config) setenv("XDG_CONFIG_HOME", oldConfig.c_str(), 1);
    if (home) setenv("HOME", oldHome.c_str(), 1);
}

TEST(PortalTokenFile, WritesWholeAndPrivateReadsOnlyTokens)
{
    char dir[] = "/tmp/quorrel-gn-token-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    // Directories a and b do not exist; the write must create them.
    const std::string path = std::string(dir) + "/a/b/portal-restore-token";
    std::string error;
    ASSERT_TRUE(WritePortalToken(path, "abc-123", error)) << error;
    EXPECT_EQ(ReadPortalToken(path), "abc-123");
    // A second write replaces the first token.
    ASSERT_TRUE(WritePortalToken(path, "def-456", error)) << error;
    EXPECT_EQ(ReadPortalToken(path), "def-456");
    struct stat st{};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Only the token is left: no temporary beside it.
    EXPECT_EQ(std::system(("test $(ls -A '" + std::string(dir) + "/a/b' | wc -l) -eq 1").c_str()), 0);

    // A line that is not a token reads back as empty.
    std::ofstream(path) << "not a token; rm -rf /\n";
    EXPECT_EQ(ReadPortalToken(path), "");
    // Writing an empty token removes the file, and reading it afterwards yields empty.
    ASSERT_TRUE(WritePortalToken(path, "", error)) << error;
    EXPECT_NE(access(path.c_str(), F_OK), 0);
    EXPECT_EQ(ReadPortalToken(path), "");
    std::system(("rm -rf '" + std::string(dir) + "'").c_str());
}

// What stands at the token's place or at its temporary's is not trusted: a FIFO must not hang
// the start, a link must neither be read nor carry the new token elsewhere.
TEST(PortalTokenFile, OnlyARegularFileIsReadAndTheTemporaryIsMadeFresh)
{
    char dir[] = "/tmp/quorrel-gn-token-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string d = dir;
    const std::string path = d + "/portal-restore-token";

    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    // Reads on another thread so a blocking open of the FIFO can be timed out after 3 s.
    auto read = std::async(std::launch::async, [&] { return ReadPortalToken(path); });
    if (read.wait_for(std::chrono::seconds(3)) != std::future_status::ready) {
        // Opening the write end lets a reader stuck opening the FIFO carry on, so read.get() below
        // can return.
        const int unblock = open(path.c_str(), O_WRONLY | O_NONBLOCK);
        ADD_FAILURE() << "reading a FIFO at the token's place blocked";
        if (unblock >= 0) close(unblock);
    }
    EXPECT_EQ(read.get(), "");
    unlink(path.c_str());

    std::ofstream(d + "/elsewhere") << "abc-123\n";
    // A symbolic link to a file holding a valid token must still read as empty.
    ASSERT_EQ(symlink((d + "/elsewhere").c_str(), path.c_str()), 0);
    EXPECT_EQ(ReadPortalToken(path), "");
    unlink(path.c_str());

    const std::string victim = d + "/victim";
    std::ofstream(victim) << "keep me\n";
    chmod(victim.c_str(), 0644);
    // A link to the victim sits at the write's temporary name, the token path plus ".tmp" and this
    // process's pid. The write must not follow it: the victim keeps its text, and the token path
    // ends up as a regular 0600 file, checked with lstat so no link is followed.
    ASSERT_EQ(symlink(victim.c_str(), (path + ".tmp" + std::to_string(getpid())).c_str()), 0);
    std::string error;
    ASSERT_TRUE(WritePortalToken(path, "def-456", error)) << error;
    EXPECT_EQ(FileText(victim), "keep me\n");
    struct stat st{};
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(ReadPortalToken(path), "def-456");
    std::system(("rm -rf '" + d + "'").c_str());
}

} // namespace
