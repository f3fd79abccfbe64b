#pragma once
// glimmerhob-serve's HTTP side: the practice game's page, its frames, the presses posted back
// and the game's totals, on a loopback address only.
//
//   GET  /                 the page: a canvas the size of the page, at the page's top-left
//                          (with `sharp`, one that holds device pixels)
//   GET  /frame[?after=V]  the current frame as PNG, to be drawn at X-Frame-Rect ("x,y,w,h")
//                          (header X-Frame-Version); with `after`, the version the page shows,
//                          waits for another version (204 when none came in time) and sends
//                          only the rectangle that changed since V when V is still known
//   POST /press            {"x": X, "y": Y}: a primary-button press at a page point
//   POST /drawn            {"version": V}: the page has drawn frame V
//   POST /buttons          {"buttons": B, "seq": N}: the pointer buttons the page sees down
//                          (PointerEvent.buttons) since its Nth change; a report older than
//                          the last one kept (the posts may overtake each other) is dropped
//   GET  /stats            {"games", "tokens", "best", "stray_clicks": [[x, y], ...]} (page points)
//   GET  /state            {"version", "drawn", "presses", "buttons", "scene", "page"}
//
// Anything else, or a request that does not parse, gets a 4xx and changes nothing.
#include "sim/serve/PracticeGame.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace sim {

struct ServeOptions
{
    GameRules rules;
    PageLayout layout;
    std::string host = "127.0.0.1";
    int port = 0;                              // 0: any free port
    std::chrono::milliseconds longPoll{10000}; // the longest /frame?after= wait
    std::size_t maxBody = 4096;                // larger request bodies get 413
    bool sharp = false;                        // the page draws at device resolution (PageHtml)
};

// True for a numeric loopback address (127.0.0.0/8 or ::1). Host names are refused: a name
// may resolve to any address.
bool IsLoopbackAddress(const std::string& host);

// A press or drawn report as posted by the page; a one-line reason when the body is refused.
struct PressRequest
{
    int x = 0;
    int y = 0;
};
std::optional<PressRequest> ParsePress(const std::string& body, const PageLayout& layout, std::string& error);
std::optional<std::uint64_t> ParseDrawn(const std::string& body, std::string& error);
struct ButtonsReport
{
    int buttons = 0;
    std::int64_t seq = 0;
};
std::optional<ButtonsReport> ParseButtons(const std::string& body, std::string& error);

// The totals in the form `quorrel-cli play --json` gives them, stray clicks in page points.
nlohmann::ordered_json StatsJson(const GameTotals& totals, const PageLayout& layout);

class PracticeServer
{
  public:
    explicit PracticeServer(const ServeOptions& options);
    ~PracticeServer();
    PracticeServer(const PracticeServer&) = delete;
    PracticeServer& operator=(const PracticeServer&) = delete;

    // Binds the listening socket. False, with a one-line reason, for an address that is not
    // loopback or a port that cannot be had.
    bool Bind(std::string& error);
    int Port() const { return m_nPort; }
    std::string Url() const;

    // Answers requests until Stop; call after a successful Bind.
    void Serve();
    // Ends the waits in progress and makes Serve return. Any thread; not from a signal handler.
    void Stop();

    PracticeGame& Game() { return m_game; }

  private:
    struct Http;
    const ServeOptions m_options;
    PracticeGame m_game;
    std::unique_ptr<Http> m_http;
    int m_nPort = 0;
};

} // namespace sim
