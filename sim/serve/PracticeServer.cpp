/*
 * Puts the practice game behind an HTTP server that listens on loopback addresses only. The
 * constructor registers a filter on the Host and Origin headers and one handler per route; Bind
 * then chooses the address and port, Serve runs the listening loop, and Stop ends it. Each handler
 * turns its request into a checked value with the free functions here, or sends their one-line
 * reason back as a 400, before it calls the shared PracticeGame, which does its own locking. The
 * Host filter reads the port Bind settled on. The latest button report is the only
 * game-independent state kept here, under its own mutex in Http.
 */
#include "sim/serve/PracticeServer.h"

#include "sim/serve/PageHtml.h"

#include <arpa/inet.h>
#include <httplib.h>

#include <atomic>
#include <cstring>
#include <limits>
#include <mutex>
#include <thread>

namespace sim {
namespace {

// Gives the names sent back in /press's JSON; "unknown" covers a value outside the listed cases.
const char* ResultName(ClickResult result)
{
    switch (result) {
    case ClickResult::Picked:
        return "picked";
    case ClickResult::Ignored:
        return "ignored";
    case ClickResult::Confirm:
        return "confirm";
    case ClickResult::Button:
        return "button";
    case ClickResult::Stray:
        return "stray";
    }
    return "unknown";
}

// Every refusal is plain text that ends in a newline. Handlers write `return Refuse(...)` so that
// no later step also writes the response.
void Refuse(httplib::Response& res, int status, const std::string& reason)
{
    res.status = status;
    res.set_content(reason + "\n", "text/plain; charset=utf-8");
}

void SendJson(httplib::Response& res, const nlohmann::ordered_json& json)
{
    // no-store makes the browser ask again each time rather than show a stored copy of the game's
    // state.
    res.set_header("Cache-Control", "no-store");
    res.set_content(json.dump() + "\n", "application/json");
}

// A whole number in [lo, hi]; a JSON number with a fraction or of another type is refused.
bool ReadInteger(const nlohmann::json& object, const char* key, std::int64_t lo, std::int64_t hi,
                 std::int64_t& out, std::string& error)
{
    const auto it = object.find(key);
    if (it == object.end()) {
        error = std::string("missing \"") + key + "\"";
        return false;
    }
    // nlohmann stores a non-negative integer parsed from text as unsigned, so this is the usual
    // branch. value <= hi holds before the cast, so the cast cannot turn negative. For example,
    // with width 800, x 799 passes and x 800 is out of range.
    if (it->is_number_unsigned()) {
        const auto value = it->get<std::uint64_t>();
        if (value > std::uint64_t(hi) || std::int64_t(value) < lo) {
            error = std::string("\"") + key + "\" out of range";
            return false;
        }
        out = std::int64_t(value);
        return true;
    }
    // Negative integers land here.
    if (it->is_number_integer()) {
        const auto value = it->get<std::int64_t>();
        if (value < lo || value > hi) {
            error = std::string("\"") + key + "\" out of range";
            return false;
        }
        out = value;
        return true;
    }
    // Floats (even 3.0), strings, booleans, arrays and null all end here.
    error = std::string("\"") + key + "\" must be a whole number";
    return false;
}

std::optional<nlohmann::json> ParseObject(const std::string& body, std::string& error)
{
    // The final false makes parse return a discarded value for bad JSON instead of throwing.
    nlohmann::json json = nlohmann::json::parse(body, nullptr, false);
    if (json.is_discarded()) {
        error = "body is not JSON";
        return std::nullopt;
    }
    if (!json.is_object()) {
        error = "body must be a JSON object";
        return std::nullopt;
    }
    return json;
}

// A frame version from a query: decimal digits only.
std::optional<std::uint64_t> ParseVersion(const std::string& text)
{
    // At most 19 digits. The largest such number, 9999999999999999999, is below 2^64 (about
    // 1.8e19), so stoull cannot go out of range. A sign, a space or empty text gives nullopt,
    // which the caller answers with a 400.
    if (text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoull(text);
}

} // namespace

bool IsLoopbackAddress(const std::string& host)
{
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, host.c_str(), &v6) == 1)
        return std::memcmp(&v6, &in6addr_loopback, sizeof v6) == 0;
    return false;
}

std::optional<PressRequest> ParsePress(const std::string& body, const PageLayout& layout, std::string& error)
{
    const auto json = ParseObject(body, error);
    if (!json) return std::nullopt;
    std::int64_t x = 0, y = 0;
    // The range follows the layout, so a point off the page is a 400 before it reaches the game.
    // For example, height 600 admits y from 0 to 599.
    if (!ReadInteger(*json, "x", 0, layout.width - 1, x, error)) return std::nullopt;
    if (!ReadInteger(*json, "y", 0, layout.height - 1, y, error)) return std::nullopt;
    return PressRequest{int(x), int(y)};
}

std::optional<std::uint64_t> ParseDrawn(const std::string& body, std::string& error)
{
    const auto json = ParseObject(body, error);
    if (!json) return std::nullopt;
    std::int64_t version = 0;
    // ReadInteger yields an int64, so a drawn version above the int64 maximum is refused even
    // though versions are uint64.
    if (!ReadInteger(*json, "version", 0, std::numeric_limits<std::int64_t>::max(), version, error))
        return std::nullopt;
    return std::uint64_t(version);
}

std::optional<ButtonsReport> ParseButtons(const std::string& body, std::string& error)
{
    const auto json = ParseObject(body, error);
    if (!json) return std::nullopt;
    ButtonsReport report;
    std::int64_t buttons = 0;
    // Any combination of the low five bits.
    if (!ReadInteger(*json, "buttons", 0, 31, buttons, error)) return std::nullopt;
    // seq starts at 1, so the first report always beats the stored default of 0.
    if (!ReadInteger(*json, "seq", 1, std::numeric_limits<std::int64_t>::max(), report.seq, error))
        return std::nullopt;
    report.buttons = int(buttons);
    return report;
}

nlohmann::ordered_json StatsJson(const GameTotals& totals, const PageLayout& layout)
{
    nlohmann::ordered_json strays = nlohmann::ordered_json::array();
    for (const GamePoint& p : totals.strayClicks)
        strays.push_back({p.x + layout.originX, p.y + layout.originY});
    return {
        {"games", totals.games}, {"tokens", totals.tokens}, {"best", totals.best}, {"stray_clicks", strays}};
}

struct PracticeServer::Http
{
    httplib::Server server;
    // These two atomics let Serve and Stop, on different threads, agree on whether the listening
    // loop may start or must be stopped.
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> serving{false};
    std::mutex buttonsMutex;
    // Read and written only under buttonsMutex.
    ButtonsReport buttons; // the latest report the page sent
};

PracticeServer::PracticeServer(const ServeOptions& options)
    : m_options(options), m_game(options.rules, options.layout), m_http(std::make_unique<Http>())
{
    httplib::Server& server = m_http->server;
    server.set_payload_max_length(m_options.maxBody);
    // Short idle and read waits: a stop waits for idle keep-alive connections to time out.
    server.set_keep_alive_timeout(1);
    server.set_read_timeout(2);
    server.set_write_timeout(5);

    // Only requests addressed to this server: a page of another site that a name resolving to
    // 127.0.0.1 led here (DNS rebinding), or one posting across origins, changes nothing.
    server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        // m_nPort is the port Bind settled on, so with port 0 the accepted Host follows the port
        // the system actually assigned.
        const std::string port = std::to_string(m_nPort);
        // An IPv6 host is bracketed as in a URL. With ::1 on port 8080, the accepted Host values
        // are [::1]:8080 and localhost:8080.
        const std::string host =
            m_options.host.find(':') != std::string::npos ? "[" + m_options.host + "]" : m_options.host;
        const std::string wanted = req.get_header_value("Host");
        // A request without a Host header reads it as empty and is refused too.
        if (wanted != host + ":" + port && wanted != "localhost:" + port) {
            Refuse(res, 403, "unexpected Host header");
            return httplib::Server::HandlerResponse::Handled;
        }
        if (req.has_header("Origin") && req.get_header_value("Origin") != "http://" + wanted) {
            Refuse(res, 403, "cross-origin request");
            return httplib::Server::HandlerResponse::Handled;
        }
        // Unhandled lets the request go on to its route.
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // An exception from any handler becomes a bare 500; nothing of the exception itself is sent.
    server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        Refuse(res, 500, "internal error");
    });

    server.Get("/", [this](const httplib::Request&, httplib::Response& res) {
        res.set_header("Cache-Control", "no-store");
        res.set_content(PageHtml(m_options.layout, m_options.sharp), "text/html; charset=utf-8");
    });

    server.Get("/frame", [this](const httplib::Request& req, httplib::Response& res) {
        std::optional<std::uint64_t> after;
        if (req.has_param("after")) {
            after = ParseVersion(req.get_param_value("after"));
            if (!after) return Refuse(res, 400, "after must be a frame version");
        }
        const FrameUpdate frame =
            m_game.NextFrame(after, after ? m_options.longPoll : std::chrono::milliseconds(0));
        // A null png means the wait ran out or the game was stopped; the answer is a 204 with no
        // body.
        if (!frame.png) {
            res.status = 204;
            return;
        }
        if (frame.png->empty()) return Refuse(res, 500, "the frame could not be encoded");
        res.set_header("X-Frame-Version", std::to_string(frame.version));
        res.set_header("X-Frame-Rect",
                       std::to_string(frame.rect.left) + "," + std::to_string(frame.rect.top) + "," +
                           std::to_string(frame.rect.width) + "," + std::to_string(frame.rect.height));
        res.set_header("Cache-Control", "no-store");
        if (!after) { // a whole page: the same version is never sent twice
            const std::string etag = "\"" + std::to_string(frame.version) + "\"";
            res.set_header("ETag", etag);
            // A client that already holds this version gets a 304 with no body.
            if (req.get_header_value("If-None-Match") == etag) {
                res.status = 304;
                return;
            }
        }
        // With after, the PNG may cover only X-Frame-Rect and must be drawn at that rectangle over
        // what the page already shows.
        res.set_content(*frame.png, "image/png");
    });

    server.Post("/press", [this](const httplib::Request& req, httplib::Response& res) {
        std::string error;
        const auto press = ParsePress(req.body, m_options.layout, error);
        if (!press) return Refuse(res, 400, error);
        // Parsing runs outside the game's lock; Press takes the lock itself.
        SendJson(res, nlohmann::ordered_json{{"result", ResultName(m_game.Press(press->x, press->y))}});
    });

    server.Post("/drawn", [this](const httplib::Request& req, httplib::Response& res) {
        std::string error;
        const auto version = ParseDrawn(req.body, error);
        if (!version) return Refuse(res, 400, error);
        // MarkDrawn refuses a version newer than the game's current one, so the drawn report never
        // runs ahead of the game.
        if (!m_game.MarkDrawn(*version)) return Refuse(res, 400, "no such frame version");
        res.status = 204;
    });

    server.Post("/buttons", [this](const httplib::Request& req, httplib::Response& res) {
        std::string error;
        const auto report = ParseButtons(req.body, error);
        if (!report) return Refuse(res, 400, error);
        std::lock_guard lock(m_http->buttonsMutex);
        // The check is strictly greater, so a repeated seq or a late, older post leaves the kept
        // report alone.
        if (report->seq > m_http->buttons.seq) m_http->buttons = *report;
        res.status = 204;
    });

    server.Get("/stats", [this](const httplib::Request&, httplib::Response& res) {
        // Snap advances the game to now first, so the totals include changes that came due on the
        // clock.
        SendJson(res, StatsJson(m_game.Snap().totals, m_options.layout));
    });

    server.Get("/state", [this](const httplib::Request&, httplib::Response& res) {
        const PracticeGame::Snapshot snap = m_game.Snap();
        const PageLayout& layout = m_options.layout;
        // buttons is read under its own mutex after Snap, so it and the snapshot may come from
        // slightly different moments.
        int buttons = 0;
        {
            std::lock_guard lock(m_http->buttonsMutex);
            buttons = m_http->buttons.buttons;
        }
        // drawn is JSON null until the page reports a drawn version.
        SendJson(res, nlohmann::ordered_json{{"version", snap.version},
                                             {"drawn", snap.drawn ? nlohmann::ordered_json(*snap.drawn)
                                                                  : nlohmann::ordered_json()},
                                             {"presses", snap.presses},
                                             {"buttons", buttons},
                                             {"scene", nlohmann::ordered_json(SceneToJson(snap.scene))},
                                             {"page",
                                              {{"width", layout.width},
                                               {"height", layout.height},
                                               {"origin", {layout.originX, layout.originY}}}}});
    });
}

PracticeServer::~PracticeServer()
{
    // Stopping here ends waiting /frame requests and the listening loop before the members go
    // away.
    Stop();
}

bool PracticeServer::Bind(std::string& error)
{
    // The check comes before any bind, so a non-loopback host never gets a socket.
    if (!IsLoopbackAddress(m_options.host)) {
        error = "refusing to listen on " +
                (m_options.host.empty() ? std::string("(empty)") : m_options.host) +
                ": the practice game serves loopback addresses only (127.0.0.1, ::1)";
        return false;
    }
    if (m_options.port < 0 || m_options.port > 65535) {
        error = "port " + std::to_string(m_options.port) + " is out of range";
        return false;
    }
    httplib::Server& server = m_http->server;
    // Port 0 lets the system pick a port; bind_to_any_port returns it, and any result not above 0
    // counts as failure.
    if (m_options.port == 0) {
        m_nPort = server.bind_to_any_port(m_options.host);
        if (m_nPort > 0) return true;
    } else if (server.bind_to_port(m_options.host, m_options.port)) {
        m_nPort = m_options.port;
        return true;
    }
    // Resets the port so that Url and the Host filter never name a port that is not held.
    m_nPort = 0;
    error = "cannot listen on " + m_options.host + " port " + std::to_string(m_options.port);
    return false;
}

std::string PracticeServer::Url() const
{
    // Uses the same bracketing as the Host filter, so the printed URL yields a Host header the
    // filter accepts.
    const std::string host =
        m_options.host.find(':') != std::string::npos ? "[" + m_options.host + "]" : m_options.host;
    return "http://" + host + ":" + std::to_string(m_nPort) + "/";
}

void PracticeServer::Serve()
{
    // serving is set before stopRequested is read, and Stop sets stopRequested before it reads
    // serving. With these sequentially consistent atomics, at least one side sees the other:
    // either listening is skipped, or Stop waits for the loop to start.
    m_http->serving = true;
    if (!m_http->stopRequested) m_http->server.listen_after_bind();
    m_http->serving = false;
}

void PracticeServer::Stop()
{
    m_http->stopRequested = true;
    // The game is stopped first, so /frame long polls return at once rather than running to their
    // deadline.
    m_game.Stop();
    // A stop that comes between Serve's check and the listening loop's start must still end
    // it: wait for the loop to run, then stop it.
    while (m_http->serving && !m_http->server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    m_http->server.stop();
}

} // namespace sim
