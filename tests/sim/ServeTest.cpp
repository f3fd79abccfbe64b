// The practice game server over real HTTP on a loopback port: what a browser page is sent, what
// a press does, and that nothing else changes the game or stops the server.
#include "sim/game/HitBoxes.h"
#include "sim/render/Raster.h"
#include "sim/render/Render.h"
#include "sim/serve/FrameCache.h"
#include "sim/serve/PracticeServer.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <string>
#include <thread>
#include <tuple>

// Declared here so posix_spawn can hand the spawned tool the test process's own environment.
extern char** environ;

namespace {

using nlohmann::json;

// A server on a free port with its Serve loop on a thread of its own.
class ServeTest : public ::testing::Test
{
  protected:
    // Bind must succeed before Port is read and before Serve starts, because the client is built
    // on the port that Bind settled on. Serve runs until Stop, so it gets a thread of its own.
    void SetUp() override
    {
        // A short long-poll wait keeps the test that waits for a frame to run out quick, and that
        // test checks that at least this much time passed.
        options.longPoll = std::chrono::milliseconds(300);
        server = std::make_unique<sim::PracticeServer>(options);
        std::string error;
        // A failed bind stops SetUp here. The test body is then skipped, and TearDown still runs
        // with a server but no thread, which its joinable check allows for.
        ASSERT_TRUE(server->Bind(error)) << error;
        serving = std::thread([this] { server->Serve(); });
        client = std::make_unique<httplib::Client>("127.0.0.1", server->Port());
        // With a five-second read timeout, a server that never answers fails the call instead of
        // stalling the test. This stays above the 300 ms long-poll wait.
        client->set_read_timeout(5, 0);
    }

    // Stop has to come before join, because the serving thread only returns once Serve ends. Both
    // guards let this run again after a test has already stopped and joined the server itself.
    void TearDown() override
    {
        if (server) server->Stop();
        if (serving.joinable()) serving.join();
    }

    // A missing answer or any status other than 200 records a non-fatal failure and yields a null
    // json. The test then goes on, and its later comparisons fail instead of dereferencing
    // nothing.
    json GetJson(const std::string& path)
    {
        const auto res = client->Get(path.c_str());
        if (!res || res->status != 200) {
            ADD_FAILURE() << "GET " << path << " failed";
            return {};
        }
        return json::parse(res->body);
    }

    // A result with no response (refused, timed out or cut off) counts as -1, so every expectation
    // can compare statuses without checking the result first.
    int Status(const httplib::Result& res) { return res ? res->status : -1; }

    // The coordinates are page coordinates, sent as a JSON object with integer x and y.
    httplib::Result Press(int x, int y)
    {
        return client->Post("/press", json{{"x", x}, {"y", y}}.dump(), "application/json");
    }

    // The page point that takes the piece at grid place `index`.
    sim::GamePoint PiecePage(int index) const
    {
        // PieceClickPoint answers in game coordinates, and adding the layout origin turns them
        // into the page point the server expects. With the default layout this is a shift of 200
        // across and 40 down, as the stats test below shows.
        const sim::GamePoint game = sim::PieceClickPoint(index);
        return {game.x + options.layout.originX, game.y + options.layout.originY};
    }

    sim::ServeOptions options;
    std::unique_ptr<sim::PracticeServer> server;
    std::thread serving;
    std::unique_ptr<httplib::Client> client;
};

// Sends raw bytes and returns the status of the answer, -1 when there is none.
int RawStatus(int port, const std::string& request)
{
    // If connect fails or send writes fewer bytes than the request holds, nothing is read and the
    // status stays -1. MSG_NOSIGNAL makes a peer that has already closed give an error from send,
    // not a SIGPIPE that would end the test process.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(std::uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int status = -1;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        send(fd, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size())) {
        // The buffer is zeroed and recv gets one byte less than its size, so the text stays
        // NUL-terminated for sscanf. A reply of 12 bytes or fewer leaves -1; otherwise the minor
        // version is skipped and the three-digit code is read.
        char answer[64] = {};
        if (recv(fd, answer, sizeof answer - 1, 0) > 12) std::sscanf(answer, "HTTP/1.%*d %d", &status);
    }
    // The socket is closed on every path, whether the connect succeeded or not.
    close(fd);
    return status;
}

// Each request in the table must get exactly its status, and afterwards the stats, version, press
// count, buttons and scene must be as they were. Together the cases cover bad press bodies,
// coordinates outside the page, unknown drawn versions, button reports without a valid seq, bad
// after values, unknown routes and methods, and a foreign Host or Origin.
TEST_F(ServeTest, RefusesMalformedRequestsAndChangesNothing)
{
    const json statsBefore = GetJson("/stats");
    const json stateBefore = GetJson("/state");
    const std::string port = std::to_string(server->Port());
    const std::string host = "127.0.0.1:" + port;
    struct Case
    {
        const char* method;
        const char* path;
        std::string body;
        int status;
        httplib::Headers headers = {};
    };
    // The page is 1024 by 768, so x 1024 and y 768 are each one past the last pixel and -1 is one
    // before the first. The 8000-character pad gives 413 (too large) instead of 400.
    const Case cases[] = {
        {"POST", "/press", "", 400},
        {"POST", "/press", "x=1&y=2", 400},
        {"POST", "/press", "{\"x\": 300, \"y\": 200", 400}, // cut short
        {"POST", "/press", "[300, 200]", 400},
        {"POST", "/press", "null", 400},
        {"POST", "/press", R"({"x": 300})", 400},
        {"POST", "/press", R"({"y": 200})", 400},
        {"POST", "/press", R"({"X": 300, "Y": 200})", 400},
        {"POST", "/press", R"({"x": "300", "y": 200})", 400},
        {"POST", "/press", R"({"x": 300.5, "y": 200})", 400},
        {"POST", "/press", R"({"x": true, "y": 200})", 400},
        {"POST", "/press", R"({"x": -1, "y": 200})", 400},
        {"POST", "/press", R"({"x": 1024, "y": 200})", 400},
        {"POST", "/press", R"({"x": 300, "y": 768})", 400},
        {"POST", "/press", R"({"x": 1e30, "y": 200})", 400},
        {"POST", "/press", R"({"x": 18446744073709551615, "y": 200})", 400},
        {"POST", "/press", R"({"x": -9223372036854775808, "y": 200})", 400},
        {"POST", "/press", "{\"x\": 300, \"y\": 200, \"pad\": \"" + std::string(8000, 'a') + "\"}", 413},
        {"POST", "/drawn", R"({"version": 1000000})", 400},
        {"POST", "/drawn", R"({"version": -1})", 400},
        {"POST", "/drawn", R"({})", 400},
        {"POST", "/buttons", R"({"buttons": 1})", 400},
        {"POST", "/buttons", R"({"buttons": 1, "seq": 0})", 400},
        {"POST", "/buttons", R"({"buttons": 32, "seq": 1})", 400},
        {"POST", "/buttons", R"({"buttons": -1, "seq": 1})", 400},
        {"GET", "/frame?after=abc", "", 400},
        {"GET", "/frame?after=-1", "", 400},
        {"GET", "/frame?after=", "", 400},
        {"GET", "/frame?after=99999999999999999999999", "", 400},
        {"GET", "/nothing", "", 404},
        {"GET", "/stats/more", "", 404},
        {"GET", "/press", "", 404},
        {"POST", "/stats", "{}", 404},
        {"PUT", "/press", R"({"x": 300, "y": 200})", 404},
        {"DELETE", "/", "", 404},
        // A page of another site, reached through a name that resolves to 127.0.0.1 or
        // posting across origins.
        {"GET", "/stats", "", 403, {{"Host", "evil.example:" + port}}},
        {"POST",
         "/press",
         R"({"x": 300, "y": 200})",
         403,
         {{"Host", host}, {"Origin", "http://evil.example"}}},
        {"POST", "/press", R"({"x": 300, "y": 200})", 403, {{"Host", host}, {"Origin", "null"}}},
    };
    // Requests are built by hand and sent with client->send, so the method, path and headers are
    // exactly the ones in the table. A Content-Type is added only when there is a body.
    for (const Case& c : cases) {
        httplib::Request request;
        request.method = c.method;
        request.path = c.path;
        request.body = c.body;
        request.headers = c.headers;
        if (!c.body.empty()) request.headers.emplace("Content-Type", "application/json");
        EXPECT_EQ(Status(client->send(request)), c.status)
            << c.method << " " << c.path << " " << c.body.substr(0, 60);
    }

    // Below the HTTP client: a megabyte of body, a request line that is not HTTP, a request
    // with no Host at all.
    const std::string huge = "{\"x\": 300, \"y\": 200, \"pad\": \"" + std::string(1 << 20, 'a') + "\"}";
    // The declared Content-Length is the full megabyte, far beyond the 8000-character body that
    // already draws 413 above.
    EXPECT_EQ(RawStatus(server->Port(), "POST /press HTTP/1.1\r\nHost: " + host + "\r\nContent-Length: " +
                                            std::to_string(huge.size()) + "\r\n\r\n" + huge),
              413);
    EXPECT_EQ(RawStatus(server->Port(), "HELLO\r\n\r\n"), 400);
    // A request with no Host header gets the same 403 as one naming a foreign host.
    EXPECT_EQ(RawStatus(server->Port(), "GET /stats HTTP/1.1\r\n\r\n"), 403);

    // The stats must match as a whole. The state is compared field by field, and because the
    // fixture is new for each test, presses and buttons must still be 0.
    EXPECT_EQ(GetJson("/stats"), statsBefore);
    const json stateAfter = GetJson("/state");
    EXPECT_EQ(stateAfter["version"], stateBefore["version"]);
    EXPECT_EQ(stateAfter["presses"], 0);
    EXPECT_EQ(stateAfter["buttons"], 0);
    EXPECT_EQ(stateAfter["scene"], stateBefore["scene"]);
    // Still serving.
    EXPECT_EQ(Status(Press(5, 5)), 200);
}

// Picking piece 0 moves it from grid[0] to held[0], raises the version and counts one press.
TEST_F(ServeTest, PressesReachTheGameAtTheirPagePoints)
{
    const json before = GetJson("/state");
    // The pick below can only happen if grid place 0 holds a piece to start with.
    ASSERT_FALSE(before["scene"]["grid"][0].is_null());

    const sim::GamePoint piece = PiecePage(0);
    const auto picked = Press(piece.x, piece.y);
    ASSERT_EQ(Status(picked), 200);
    EXPECT_EQ(json::parse(picked->body)["result"], "picked");
    const json after = GetJson("/state");
    EXPECT_GT(after["version"], before["version"]);
    EXPECT_EQ(after["presses"], 1);
    EXPECT_EQ(after["scene"]["held"][0], before["scene"]["grid"][0]);
    EXPECT_TRUE(after["scene"]["grid"][0].is_null());

    // Page points outside the game (the page's corner, the strip left of the game) are stray
    // clicks, reported back in page coordinates.
    const auto stray = Press(0, 767);
    ASSERT_EQ(Status(stray), 200);
    EXPECT_EQ(json::parse(stray->body)["result"], "stray");
    ASSERT_EQ(Status(Press(1023, 0)), 200);
    // Stray clicks are listed in the order they were pressed. A pick counts neither as a game nor
    // as a token.
    EXPECT_EQ(GetJson("/stats"),
              json::parse(R"({"games": 0, "tokens": 0, "best": 0, "stray_clicks": [[0, 767], [1023, 0]]})"));
}

// The page's button reports go out as separate posts that may arrive in either order: the
// latest change it made wins, not the latest post to arrive.
TEST_F(ServeTest, ButtonsAreTheLatestReportThePageMade)
{
    // A report is accepted with 204 and no body. The seq value orders reports by when the page
    // made them.
    const auto report = [&](int buttons, int seq) {
        return Status(
            client->Post("/buttons", json{{"buttons", buttons}, {"seq", seq}}.dump(), "application/json"));
    };
    EXPECT_EQ(GetJson("/state")["buttons"], 0);
    ASSERT_EQ(report(1, 1), 204);
    EXPECT_EQ(GetJson("/state")["buttons"], 1);
    // After the report with seq 3, the report with seq 2 is older and is dropped, so the buttons
    // stay 0 instead of becoming 1.
    ASSERT_EQ(report(0, 3), 204); // the release overtook the press of the second click
    ASSERT_EQ(report(1, 2), 204);
    EXPECT_EQ(GetJson("/state")["buttons"], 0);
    // 5 lies within the accepted range, unlike the 32 and -1 that the malformed-request test sees
    // refused.
    ASSERT_EQ(report(5, 4), 204);
    EXPECT_EQ(GetJson("/state")["buttons"], 5);
}

TEST_F(ServeTest, StatsKeepTheCliFormAndOrder)
{
    const auto res = client->Get("/stats");
    ASSERT_EQ(Status(res), 200);
    EXPECT_EQ(res->get_header_value("Content-Type"), "application/json");
    // The body is compared as text because its form is fixed: compact JSON, keys in the order
    // games, tokens, best, stray_clicks (not alphabetical), and a trailing newline.
    EXPECT_EQ(res->body, "{\"games\":0,\"tokens\":0,\"best\":0,\"stray_clicks\":[]}\n");

    sim::GameTotals totals;
    totals.games = 2;
    totals.tokens = 31;
    totals.best = 17;
    totals.strayClicks = {{-200, -40}, {3, 4}};
    // Stray clicks are kept in game coordinates and shifted by the layout origin when written out:
    // (3, 4) becomes (203, 44) and (-200, -40) becomes (0, 0).
    EXPECT_EQ(sim::StatsJson(totals, options.layout).dump(),
              R"({"games":2,"tokens":31,"best":17,"stray_clicks":[[0,0],[203,44]]})");
}

// PNG chunks in file order.
std::vector<std::string> ChunkTypes(const std::string& png)
{
    // Without the 8-byte PNG signature the result is the single entry "not a PNG", which fails the
    // checks that follow.
    std::vector<std::string> types;
    if (png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return {"not a PNG"};
    // Each chunk is a 4-byte big-endian length, a 4-byte type, the data and a 4-byte CRC, hence
    // the step of 12 + length. The IHDR, with 13 data bytes, moves the position from 8 to 33. The
    // loop stops once fewer than 8 bytes remain.
    for (std::size_t at = 8; at + 8 <= png.size();) {
        const auto* p = reinterpret_cast<const unsigned char*>(png.data() + at);
        const std::size_t length = std::size_t(p[0]) << 24 | std::size_t(p[1]) << 16 | p[2] << 8 | p[3];
        types.push_back(png.substr(at + 4, 4));
        at += 12 + length;
    }
    return types;
}

// Decodes the bytes of a response body into a bitmap, so it can be compared with a local render.
CExtBitmap Decode(const std::string& png)
{
    CExtBitmap picture;
    picture.LoadFromMemory({reinterpret_cast<const std::uint8_t*>(png.data()), png.size()});
    return picture;
}

// Pictures of different sizes give -1, which no count can equal, so a test expecting 0 fails on a
// size mismatch too.
int DifferingPixels(const CExtBitmap& a, const CExtBitmap& b)
{
    if (a.GetSize() != b.GetSize()) return -1;
    int differing = 0;
    for (int y = 0; y < a.GetSize().second; ++y)
        for (int x = 0; x < a.GetSize().first; ++x)
            differing += a.GetPixel(x, y) != b.GetPixel(x, y);
    return differing;
}

// Rebuilds the scene from the server's /state so the test can render the expected page itself. A
// failed parse records a failure and leaves a default scene.
sim::Scene SceneOf(const json& state)
{
    sim::Scene scene;
    std::string error;
    EXPECT_TRUE(sim::SceneFromJson(state["scene"], scene, error)) << error;
    return scene;
}

TEST_F(ServeTest, FramesAreTheRenderersPageAsBarePng)
{
    const json state = GetJson("/state");
    const auto res = client->Get("/frame");
    ASSERT_EQ(Status(res), 200);
    EXPECT_EQ(res->get_header_value("Content-Type"), "image/png");
    // The state was read first and no press came between the two requests, so the frame must carry
    // the same version.
    EXPECT_EQ(res->get_header_value("X-Frame-Version"),
              std::to_string(state["version"].get<std::uint64_t>()));

    // Only IHDR, IDAT and IEND: a gAMA, sRGB, iCCP or cHRM chunk makes browsers shift colours.
    std::vector<std::string> types = ChunkTypes(res->body);
    // Three chunks at least: an IHDR, one IDAT and the IEND.
    ASSERT_GE(types.size(), 3u);
    EXPECT_EQ(types.front(), "IHDR");
    EXPECT_EQ(types.back(), "IEND");
    for (std::size_t i = 1; i + 1 < types.size(); ++i)
        EXPECT_EQ(types[i], "IDAT");

    // The first frame a page asks for is the whole 1024 by 768 page, given as left, top, width and
    // height.
    EXPECT_EQ(res->get_header_value("X-Frame-Rect"), "0,0,1024,768");
    const CExtBitmap shown = Decode(res->body);
    ASSERT_EQ(shown.GetSize(), std::make_pair(options.layout.width, options.layout.height));
    // The decoded frame must match, pixel for pixel, a render of the scene that /state reports.
    EXPECT_EQ(DifferingPixels(shown, sim::RenderWindow(SceneOf(state), options.layout)), 0);

    // The page's copy is current: the same version is not sent again.
    const auto again = client->Get("/frame", {{"If-None-Match", res->get_header_value("ETag")}});
    EXPECT_EQ(Status(again), 304);
    EXPECT_TRUE(again->body.empty());
}

// After a press the page is sent only the rectangle that changed; drawn over the page it had,
// it makes the renderer's new page exactly.
TEST_F(ServeTest, APageIsSentWhatChangedSinceTheVersionItShows)
{
    const auto first = client->Get("/frame");
    ASSERT_EQ(Status(first), 200);
    CExtBitmap page = Decode(first->body);
    std::string version = first->get_header_value("X-Frame-Version");

    for (int index : {0, 6, 12}) {
        const sim::GamePoint piece = PiecePage(index);
        ASSERT_EQ(Status(Press(piece.x, piece.y)), 200);
        const auto update = client->Get(("/frame?after=" + version).c_str());
        ASSERT_EQ(Status(update), 200);
        sim::paint::Rect rect;
        // The rectangle is read as left, top, width and height, the same form as the full
        // "0,0,1024,768" sent first.
        ASSERT_EQ(std::sscanf(update->get_header_value("X-Frame-Rect").c_str(), "%d,%d,%d,%d", &rect.left,
                              &rect.top, &rect.width, &rect.height),
                  4);
        const CExtBitmap part = Decode(update->body);
        ASSERT_EQ(part.GetSize(), std::make_pair(rect.width, rect.height));
        // A grid place and a slot, not the page.
        EXPECT_LT(rect.width * rect.height, options.layout.width * options.layout.height / 4) << index;
        // Pastes the decoded part into the kept page at the rectangle's corner, as a browser would
        // draw it over what it shows.
        sim::CopyRect(part, 0, 0, page, rect.left, rect.top, rect.width, rect.height);
        EXPECT_EQ(DifferingPixels(page, sim::RenderWindow(SceneOf(GetJson("/state")), options.layout)), 0)
            << index;
        // The next request asks for the changes since this frame, so each rectangle covers only
        // one press.
        version = update->get_header_value("X-Frame-Version");
    }

    // A page showing a version long gone gets the whole page again.
    const auto old = client->Get("/frame?after=0");
    ASSERT_EQ(Status(old), 200);
    // The answer is the full rectangle, the same as the first frame ever sent.
    EXPECT_EQ(old->get_header_value("X-Frame-Rect"), "0,0,1024,768");
}

TEST(ServeFrames, ChangedRectBoundsEveryDifference)
{
    CExtBitmap before;
    before.Create(40, 30, 0x00102030);
    CExtBitmap after = before;
    const sim::paint::Rect same = sim::ChangedRect(before, after);
    // Identical pictures give an empty rectangle: its width or its height is 0.
    EXPECT_EQ(same.width * same.height, 0);

    after.SetPixel(7, 5, 0x00FFFFFF);
    sim::paint::Rect rect = sim::ChangedRect(before, after);
    EXPECT_EQ(std::tie(rect.left, rect.top, rect.width, rect.height), std::make_tuple(7, 5, 1, 1));

    // The corners of the picture, in rows seen in either order.
    after.SetPixel(39, 2, 0x00FFFFFF);
    after.SetPixel(0, 29, 0x00FFFFFF);
    rect = sim::ChangedRect(before, after);
    // Columns 0 to 39 and rows 2 to 29 hold changes, giving width 40 and height 28.
    EXPECT_EQ(std::tie(rect.left, rect.top, rect.width, rect.height), std::make_tuple(0, 2, 40, 28));

    CExtBitmap other;
    other.Create(20, 30, 0);
    rect = sim::ChangedRect(other, after);
    // When the sizes differ, the rectangle is all of the second picture, 40 by 30.
    EXPECT_EQ(std::tie(rect.left, rect.top, rect.width, rect.height), std::make_tuple(0, 0, 40, 30));
}

TEST_F(ServeTest, WaitingForTheNextFrameEndsWithAPressOrTheWaitsEnd)
{
    const std::string version = std::to_string(GetJson("/state")["version"].get<std::uint64_t>());
    const std::string waitPath = "/frame?after=" + version;

    // Nothing changes: no picture when the wait runs out.
    const auto start = std::chrono::steady_clock::now();
    // 204 means the long-poll wait ran out with nothing new to send.
    EXPECT_EQ(Status(client->Get(waitPath.c_str())), 204);
    EXPECT_GE(std::chrono::steady_clock::now() - start, options.longPoll);

    // A press while a page waits: the waiting page gets the new frame.
    httplib::Client waiter("127.0.0.1", server->Port());
    auto waiting = std::async(std::launch::async, [&] { return waiter.Get(waitPath.c_str()); });
    // The pause gives the waiting request time to reach the server before the press, well within
    // its 300 ms wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const sim::GamePoint piece = PiecePage(1);
    ASSERT_EQ(Status(Press(piece.x, piece.y)), 200);
    const auto res = waiting.get();
    ASSERT_EQ(Status(res), 200);
    EXPECT_GT(std::stoull(res->get_header_value("X-Frame-Version")), std::stoull(version));

    // The page says what it drew; a version the game never had is refused above.
    const auto drawn = client->Post(
        "/drawn", json{{"version", std::stoull(res->get_header_value("X-Frame-Version"))}}.dump(),
        "application/json");
    // Reporting the version just received is accepted, and /state then shows it as drawn.
    EXPECT_EQ(Status(drawn), 204);
    EXPECT_EQ(GetJson("/state")["drawn"], std::stoull(res->get_header_value("X-Frame-Version")));
}

TEST_F(ServeTest, StopEndsServeWhileAPageWaits)
{
    options.longPoll = std::chrono::seconds(60);
    // The fixture's server is replaced by hand. At the end gtest calls TearDown again, where the
    // thread joined below is no longer joinable.
    TearDown();
    SetUp();
    const std::string version = std::to_string(GetJson("/state")["version"].get<std::uint64_t>());
    httplib::Client waiter("127.0.0.1", server->Port());
    auto waiting =
        std::async(std::launch::async, [&] { return waiter.Get(("/frame?after=" + version).c_str()); });
    // The pause lets the waiting request reach the server and start waiting before Stop is called.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto start = std::chrono::steady_clock::now();
    server->Stop();
    serving.join();
    // Stop must end Serve promptly even with a request still waiting.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    const auto res = waiting.get();
    // The connection may close without any reply while the server stops, so only a reply that did
    // arrive is checked.
    if (res) {
        EXPECT_EQ(res->status, 204);
    }
}

TEST(ServeAddress, ListensOnLoopbackOnly)
{
    for (const char* host : {"127.0.0.1", "127.0.0.2", "127.255.255.254", "::1"})
        EXPECT_TRUE(sim::IsLoopbackAddress(host)) << host;
    for (const char* host :
         {"0.0.0.0", "::", "192.168.1.10", "10.0.0.1", "128.0.0.1", "::ffff:127.0.0.1", "localhost",
          "example.com", "", " 127.0.0.1", "127.0.0.1 ", "127.0.0.1:80", "127.1"})
        EXPECT_FALSE(sim::IsLoopbackAddress(host)) << host;

    // Bind refuses a non-loopback host before listening: the error mentions loopback and Port
    // stays 0.
    for (const char* host : {"0.0.0.0", "::", "192.168.1.10", "localhost"}) {
        sim::ServeOptions options;
        options.host = host;
        sim::PracticeServer server(options);
        std::string error;
        EXPECT_FALSE(server.Bind(error)) << host;
        EXPECT_NE(error.find("loopback"), std::string::npos) << error;
        EXPECT_EQ(server.Port(), 0);
    }
}

// The tool itself: the first line names the URL, and SIGTERM or SIGINT end it with exit code 0.
TEST(ServeTool, PrintsItsAddressAndStopsOnSignals)
{
    // Port 0 lets the tool choose its port, which is then read back from the first line it prints.
    for (int stopSignal : {SIGTERM, SIGINT}) {
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // In the child, the pipe's write end becomes standard output and its read end is closed.
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        char* argv[] = {const_cast<char*>(QUORREL_SERVE), const_cast<char*>("--port"), const_cast<char*>("0"),
                        nullptr};
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, QUORREL_SERVE, &actions, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        // Once the parent closes its own write end, read returns 0 if the child exits without
        // printing a newline, so the loop below cannot hang.
        close(out[1]);
        std::string line;
        char c = 0;
        // Reading one byte at a time stops exactly at the first newline, leaving nothing past that
        // line consumed.
        while (read(out[0], &c, 1) == 1 && c != '\n')
            line += c;
        int port = 0;
        EXPECT_EQ(std::sscanf(line.c_str(), "listening on http://127.0.0.1:%d/", &port), 1) << line;
        httplib::Client client("127.0.0.1", port);
        const auto res = client.Get("/stats");
        EXPECT_TRUE(res && res->status == 200);
        // Each signal must end the tool with a normal exit and code 0, not death by the signal.
        kill(pid, stopSignal);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "signal " << stopSignal;
        close(out[0]);
    }
}

} // namespace
