#include "platform/wayland/portal/PortalSession.h"

#include "platform/wayland/portal/PortalTokenFile.h"

#include <systemd/sd-bus.h>

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kRemoteDesktop = "org.freedesktop.portal.RemoteDesktop";
constexpr const char* kScreenCast = "org.freedesktop.portal.ScreenCast";

// Device and source types, cursor modes and persistence as the portal numbers them.
constexpr std::uint32_t kKeyboard = 1, kPointer = 2;
constexpr std::uint32_t kMonitor = 1;
constexpr std::uint32_t kCursorHidden = 1, kCursorEmbedded = 2;
constexpr std::uint32_t kPersistUntilRevoked = 2;

std::string Why(const sd_bus_error& e, int r)
{
    if (e.message) return e.message;
    if (e.name) return e.name;
    return std::strerror(r < 0 ? -r : r);
}

// Walks an a{sv}: `entry(key, contents)` reads the variant (entering it) and returns true, or
// returns false to have it skipped.
int ForEachEntry(sd_bus_message* m, const std::function<bool(const char*, const char*)>& entry)
{
    int r = sd_bus_message_enter_container(m, 'a', "{sv}");
    if (r < 0) return r;
    while ((r = sd_bus_message_enter_container(m, 'e', "sv")) > 0) {
        const char* key = nullptr;
        const char* contents = nullptr;
        if ((r = sd_bus_message_read(m, "s", &key)) < 0) return r;
        if ((r = sd_bus_message_peek_type(m, nullptr, &contents)) < 0) return r;
        if (!entry(key, contents) && (r = sd_bus_message_skip(m, "v")) < 0) return r;
        if ((r = sd_bus_message_exit_container(m)) < 0) return r;
    }
    if (r < 0) return r;
    return sd_bus_message_exit_container(m);
}

// Reads a variant holding a string or an object path.
bool ReadStringVariant(sd_bus_message* m, const char* contents, std::string& out)
{
    if (!contents || (std::strcmp(contents, "s") != 0 && std::strcmp(contents, "o") != 0)) return false;
    const char* value = nullptr;
    if (sd_bus_message_read(m, "v", contents, &value) < 0) return false;
    out = value ? value : "";
    return true;
}

bool ReadUintVariant(sd_bus_message* m, const char* contents, std::uint32_t& out)
{
    if (!contents || std::strcmp(contents, "u") != 0) return false;
    return sd_bus_message_read(m, "v", "u", &out) >= 0;
}

bool ReadPairVariant(sd_bus_message* m, const char* contents, int& a, int& b)
{
    if (!contents || std::strcmp(contents, "(ii)") != 0) return false;
    std::int32_t x = 0, y = 0;
    if (sd_bus_message_read(m, "v", "(ii)", &x, &y) < 0) return false;
    a = x;
    b = y;
    return true;
}

// The streams of Start's answer: a(ua{sv}); the first one is ours (multiple is false).
bool ReadStreams(sd_bus_message* m, const char* contents, PortalStream& stream, int& count)
{
    if (!contents || std::strcmp(contents, "a(ua{sv})") != 0) return false;
    if (sd_bus_message_enter_container(m, 'v', contents) < 0) return false;
    if (sd_bus_message_enter_container(m, 'a', "(ua{sv})") < 0) return false;
    while (sd_bus_message_enter_container(m, 'r', "ua{sv}") > 0) {
        std::uint32_t node = 0;
        PortalStream s;
        if (sd_bus_message_read(m, "u", &node) < 0) return false;
        s.node = node;
        if (ForEachEntry(m, [&](const char* key, const char* c) {
                if (std::strcmp(key, "position") == 0) return ReadPairVariant(m, c, s.x, s.y);
                if (std::strcmp(key, "size") == 0) return ReadPairVariant(m, c, s.width, s.height);
                return false;
            }) < 0)
            return false;
        if (count++ == 0) {
            s.pointer = stream.pointer;
            s.keyboard = stream.keyboard;
            stream = s;
        }
        sd_bus_message_exit_container(m);
    }
    sd_bus_message_exit_container(m);
    sd_bus_message_exit_container(m);
    return true;
}

} // namespace

// One portal method answered through a Request object: what to send, and what came back.
struct PortalSession::Request
{
    const char* interface = nullptr;
    const char* member = nullptr;
    const char* what = nullptr; // for messages: "create a session"
    int timeoutMs = 10000;
    bool withSession = false;   // the session handle comes before the options
    const char* parentWindow = nullptr; // Start's parent window ("" for none), or null
    // Appends the method's own options (inside the a{sv} after handle_token).
    std::function<int(sd_bus_message*)> options;
    sd_bus_message* results = nullptr;
};

struct PortalSession::Callbacks
{
    static int OnResponse(sd_bus_message* m, void* self, sd_bus_error* error);
    static int OnClosed(sd_bus_message* m, void* self, sd_bus_error* error);
};

int PortalSession::Callbacks::OnResponse(sd_bus_message* m, void* self, sd_bus_error*)
{
    auto* session = static_cast<PortalSession*>(self);
    if (!session->FromPortal(m)) return 0;
    const char* path = sd_bus_message_get_path(m);
    if (!path) return 0;
    auto& slot = session->responses_[path];
    if (slot) sd_bus_message_unref(slot);
    slot = sd_bus_message_ref(m);
    return 0;
}

int PortalSession::Callbacks::OnClosed(sd_bus_message* m, void* self, sd_bus_error*)
{
    auto* session = static_cast<PortalSession*>(self);
    if (session->FromPortal(m)) session->closed_ = true;
    return 0;
}

bool PortalSession::FromPortal(sd_bus_message* m) const
{
    const char* sender = sd_bus_message_get_sender(m);
    return sender && !portalOwner_.empty() && portalOwner_ == sender;
}

void PortalSession::Process()
{
    while (sd_bus_process(bus_, nullptr) > 0) {
    }
}

bool PortalSession::Ask(Request& request, std::string& error)
{
    const std::string token = "quorrel" + std::to_string(getpid()) + "_" + std::to_string(++tokenCounter_);
    sd_bus_message* call = nullptr;
    sd_bus_message* reply = nullptr;
    sd_bus_error e{};
    int r = sd_bus_message_new_method_call(bus_, &call, kPortal, kPortalPath, request.interface, request.member);
    if (r >= 0 && request.withSession) r = sd_bus_message_append(call, "o", session_.c_str());
    if (r >= 0 && request.parentWindow) r = sd_bus_message_append(call, "s", request.parentWindow);
    if (r >= 0) r = sd_bus_message_open_container(call, 'a', "{sv}");
    if (r >= 0) r = sd_bus_message_append(call, "{sv}", "handle_token", "s", token.c_str());
    if (r >= 0 && request.options) r = request.options(call);
    if (r >= 0) r = sd_bus_message_close_container(call);
    if (r < 0) {
        sd_bus_message_unref(call);
        error = std::string("cannot build the portal's ") + request.member + " call: " + std::strerror(-r);
        return false;
    }
    r = sd_bus_call(bus_, call, static_cast<std::uint64_t>(callTimeoutMs_) * 1000, &e, &reply);
    sd_bus_message_unref(call);
    if (r < 0) {
        if (sd_bus_error_has_name(&e, SD_BUS_ERROR_SERVICE_UNKNOWN) ||
            sd_bus_error_has_name(&e, SD_BUS_ERROR_NAME_HAS_NO_OWNER))
            error = "no desktop portal on the session bus (" + Why(e, r) + ")";
        else if (sd_bus_error_has_name(&e, SD_BUS_ERROR_UNKNOWN_METHOD) ||
                 sd_bus_error_has_name(&e, SD_BUS_ERROR_UNKNOWN_INTERFACE) ||
                 sd_bus_error_has_name(&e, SD_BUS_ERROR_UNKNOWN_OBJECT))
            error = std::string("the desktop portal has no ") + request.interface + " (" + Why(e, r) + ")";
        else
            error = std::string("the desktop portal failed to ") + request.what + " (" + request.member +
                    ": " + Why(e, r) + ")";
        sd_bus_error_free(&e);
        return false;
    }
    const char* handle = nullptr;
    r = sd_bus_message_read(reply, "o", &handle);
    const std::string path = r >= 0 && handle ? handle : "";
    sd_bus_message_unref(reply);
    if (path.empty()) {
        error = std::string("the desktop portal's ") + request.member + " gave no request";
        return false;
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(request.timeoutMs);
    for (;;) {
        Process();
        auto found = responses_.find(path);
        if (found != responses_.end()) {
            sd_bus_message* m = found->second;
            responses_.erase(found);
            std::uint32_t code = 3;
            r = sd_bus_message_read(m, "u", &code);
            if (r < 0 || code != 0) {
                sd_bus_message_unref(m);
                // 1: the user said no (or closed the dialog); 2: ended some other way.
                if (code == 1)
                    error = std::string("the user did not allow Quorrel to ") + request.what + " (" +
                            request.member + " answered 1)";
                else if (code == 2)
                    error = std::string("the desktop ended the request to ") + request.what + " (" +
                            request.member + " answered 2)";
                else
                    error = std::string("the desktop portal could not ") + request.what + " (" +
                            request.member + " answered " + std::to_string(code) + ")";
                return false;
            }
            request.results = m;
            return true;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline || !sd_bus_is_open(bus_)) break;
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - now).count();
        sd_bus_wait(bus_, static_cast<std::uint64_t>(left));
    }
    error = std::string("the desktop portal did not answer ") + request.member + " within " +
            std::to_string((request.timeoutMs + 999) / 1000) + " s (trying to " + request.what + ")";
    return false;
}

bool PortalSession::LearnPortalOwner(std::string& error)
{
    sd_bus_error e{};
    sd_bus_message* reply = nullptr;
    int r = sd_bus_call_method(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                               "GetNameOwner", &e, &reply, "s", kPortal);
    const char* owner = nullptr;
    if (r >= 0) r = sd_bus_message_read(reply, "s", &owner);
    if (r >= 0 && owner && *owner == ':') portalOwner_ = owner;
    sd_bus_message_unref(reply);
    if (portalOwner_.empty()) error = "no desktop portal on the session bus (" + Why(e, r < 0 ? r : -ENXIO) + ")";
    sd_bus_error_free(&e);
    return !portalOwner_.empty();
}

std::unique_ptr<PortalSession> PortalSession::Open(const PortalSessionOptions& options, std::string& error)
{
    std::unique_ptr<PortalSession> session(new PortalSession());
    if (!session->Run(options, error)) return nullptr;
    return session;
}

bool PortalSession::Run(const PortalSessionOptions& options, std::string& error)
{
    callTimeoutMs_ = options.requestTimeoutMs;
    int r = 0;
    if (options.busAddress.empty()) {
        r = sd_bus_open_user(&bus_);
    } else {
        r = sd_bus_new(&bus_);
        if (r >= 0) r = sd_bus_set_address(bus_, options.busAddress.c_str());
        if (r >= 0) r = sd_bus_set_bus_client(bus_, 1);
        if (r >= 0) r = sd_bus_negotiate_fds(bus_, 1);
        if (r >= 0) r = sd_bus_start(bus_);
    }
    if (r < 0) {
        error = std::string("cannot reach the D-Bus session bus: ") + std::strerror(-r);
        return false;
    }
    const char* unique = nullptr;
    if ((r = sd_bus_get_unique_name(bus_, &unique)) < 0) {
        error = std::string("cannot learn this program's D-Bus name: ") + std::strerror(-r);
        return false;
    }
    // Request paths spell the caller's name without the colon and with '_' for '.'.
    sender_ = unique + 1;
    for (char& c : sender_)
        if (c == '.') c = '_';
    sd_bus_error e{};
    std::uint32_t version = 1;
    if (sd_bus_get_property_trivial(bus_, kPortal, kPortalPath, kRemoteDesktop, "version", &e, 'u', &version) < 0)
        version = 1;
    sd_bus_error_free(&e);
    // Request paths are easy to guess and any program on the bus may send signals: answers
    // count only from the connection that owns the portal's name (asked after the property
    // read above has started the portal where the bus starts it on demand).
    if (!LearnPortalOwner(error)) return false;
    // Listen before asking: a quick portal answers before its method call returns.
    r = sd_bus_match_signal(bus_, &responseSlot_, portalOwner_.c_str(), nullptr, "org.freedesktop.portal.Request",
                            "Response", &Callbacks::OnResponse, this);
    if (r < 0) {
        error = std::string("cannot listen for the desktop portal's answers: ") + std::strerror(-r);
        return false;
    }
    std::uint32_t cursorModes = kCursorHidden | kCursorEmbedded;
    if (sd_bus_get_property_trivial(bus_, kPortal, kPortalPath, kScreenCast, "AvailableCursorModes", &e, 'u',
                                    &cursorModes) < 0)
        cursorModes = kCursorHidden | kCursorEmbedded;
    sd_bus_error_free(&e);
    const std::uint32_t cursorMode =
        !options.embedCursor && (cursorModes & kCursorHidden) ? kCursorHidden : kCursorEmbedded;
    // Persistence came with version 2 of RemoteDesktop; older portals would only ignore it.
    const bool persist = version >= 2 && !options.tokenFile.empty();
    const std::string oldToken = persist ? ReadPortalToken(options.tokenFile) : std::string();

    const std::string sessionToken = "quorrel" + std::to_string(getpid()) + "_session";
    Request create;
    create.interface = kRemoteDesktop;
    create.member = "CreateSession";
    create.what = "create a remote desktop session";
    create.timeoutMs = options.requestTimeoutMs;
    create.options = [&](sd_bus_message* m) {
        return sd_bus_message_append(m, "{sv}", "session_handle_token", "s", sessionToken.c_str());
    };
    if (!Ask(create, error)) return false;
    r = ForEachEntry(create.results, [&](const char* key, const char* c) {
        return std::strcmp(key, "session_handle") == 0 && ReadStringVariant(create.results, c, session_);
    });
    sd_bus_message_unref(create.results);
    if (r < 0 || session_.empty()) {
        error = "the desktop portal created a session but gave no handle for it";
        return false;
    }
    sd_bus_match_signal(bus_, &closedSlot_, portalOwner_.c_str(), session_.c_str(), "org.freedesktop.portal.Session",
                        "Closed", &Callbacks::OnClosed, this);

    Request devices;
    devices.interface = kRemoteDesktop;
    devices.member = "SelectDevices";
    devices.what = "select the pointer and keyboard";
    devices.timeoutMs = options.requestTimeoutMs;
    devices.withSession = true;
    devices.options = [&](sd_bus_message* m) {
        int q = sd_bus_message_append(m, "{sv}", "types", "u", kPointer | kKeyboard);
        if (q >= 0 && persist) q = sd_bus_message_append(m, "{sv}", "persist_mode", "u", kPersistUntilRevoked);
        if (q >= 0 && !oldToken.empty()) q = sd_bus_message_append(m, "{sv}", "restore_token", "s", oldToken.c_str());
        return q;
    };
    if (!Ask(devices, error)) return false;
    sd_bus_message_unref(devices.results);

    Request sources;
    sources.interface = kScreenCast;
    sources.member = "SelectSources";
    sources.what = "select the monitor to share";
    sources.timeoutMs = options.requestTimeoutMs;
    sources.withSession = true;
    sources.options = [&](sd_bus_message* m) {
        int q = sd_bus_message_append(m, "{sv}", "types", "u", kMonitor);
        if (q >= 0) q = sd_bus_message_append(m, "{sv}", "multiple", "b", 0);
        if (q >= 0) q = sd_bus_message_append(m, "{sv}", "cursor_mode", "u", cursorMode);
        return q;
    };
    if (!Ask(sources, error)) return false;
    sd_bus_message_unref(sources.results);

    Request start;
    start.interface = kRemoteDesktop;
    start.member = "Start";
    start.what = "share the screen and take the pointer";
    start.timeoutMs = options.startTimeoutMs;
    start.withSession = true;
    start.parentWindow = "";
    if (!Ask(start, error)) return false;
    std::string newToken;
    std::uint32_t granted = 0;
    int streams = 0;
    r = ForEachEntry(start.results, [&](const char* key, const char* c) {
        if (std::strcmp(key, "devices") == 0) return ReadUintVariant(start.results, c, granted);
        if (std::strcmp(key, "restore_token") == 0) return ReadStringVariant(start.results, c, newToken);
        if (std::strcmp(key, "streams") == 0) return ReadStreams(start.results, c, stream_, streams);
        return false;
    });
    sd_bus_message_unref(start.results);
    if (r < 0 || streams == 0 || stream_.node == 0) {
        error = "the desktop portal started the session but gave no screen stream";
        return false;
    }
    stream_.pointer = (granted & kPointer) != 0;
    stream_.keyboard = (granted & kKeyboard) != 0;
    if (!stream_.pointer) {
        error = "the desktop portal shares the screen but not the pointer";
        return false;
    }
    if (persist && !newToken.empty() && newToken != oldToken) {
        std::string why;
        if (!WritePortalToken(options.tokenFile, newToken, why))
            warning_ = "the screen share will be asked for again next time: " + why;
    }
    return true;
}

PortalSession::~PortalSession()
{
    if (bus_) {
        if (!session_.empty() && !closed_ && sd_bus_is_open(bus_)) {
            sd_bus_message* call = nullptr;
            if (sd_bus_message_new_method_call(bus_, &call, kPortal, session_.c_str(),
                                               "org.freedesktop.portal.Session", "Close") >= 0) {
                sd_bus_call(bus_, call, 2'000'000, nullptr, nullptr);
                sd_bus_message_unref(call);
            }
        }
        for (auto& [path, m] : responses_) sd_bus_message_unref(m);
        sd_bus_slot_unref(responseSlot_);
        sd_bus_slot_unref(closedSlot_);
        sd_bus_flush_close_unref(bus_);
    }
}

int PortalSession::OpenPipeWireRemote(std::string& error)
{
    std::lock_guard lock(mutex_);
    sd_bus_error e{};
    sd_bus_message* reply = nullptr;
    int r = sd_bus_call_method(bus_, kPortal, kPortalPath, kScreenCast, "OpenPipeWireRemote", &e, &reply, "oa{sv}",
                               session_.c_str(), 0);
    if (r < 0) {
        error = "the desktop portal gave no PipeWire connection (" + Why(e, r) + ")";
        sd_bus_error_free(&e);
        return -1;
    }
    int fd = -1;
    r = sd_bus_message_read(reply, "h", &fd);
    // The message owns its descriptor: keep a copy of our own.
    const int own = r >= 0 && fd >= 0 ? fcntl(fd, F_DUPFD_CLOEXEC, 3) : -1;
    sd_bus_message_unref(reply);
    if (own < 0) error = "the desktop portal's PipeWire connection could not be taken";
    return own;
}

bool PortalSession::Call(const char* member, std::string& error, const char* signature, ...)
{
    // Callers hold the lock.
    sd_bus_message* call = nullptr;
    int r = sd_bus_message_new_method_call(bus_, &call, kPortal, kPortalPath, kRemoteDesktop, member);
    if (r >= 0) {
        va_list args;
        va_start(args, signature);
        r = sd_bus_message_appendv(call, signature, args);
        va_end(args);
    }
    sd_bus_error e{};
    if (r >= 0) r = sd_bus_call(bus_, call, 2'000'000, &e, nullptr);
    sd_bus_message_unref(call);
    if (r < 0) error = std::string(member) + ": " + Why(e, r);
    sd_bus_error_free(&e);
    Process(); // a Closed signal may have come meanwhile
    return r >= 0;
}

bool PortalSession::MovePointer(double x, double y)
{
    std::lock_guard lock(mutex_);
    std::string error;
    return !closed_ && Call("NotifyPointerMotionAbsolute", error, "oa{sv}udd", session_.c_str(), 0, stream_.node, x, y);
}

bool PortalSession::SetButton(int evdevButton, bool down)
{
    std::lock_guard lock(mutex_);
    std::string error;
    return !closed_ && Call("NotifyPointerButton", error, "oa{sv}iu", session_.c_str(), 0,
                            static_cast<std::int32_t>(evdevButton), static_cast<std::uint32_t>(down ? 1 : 0));
}

bool PortalSession::SetKey(int evdevKeycode, bool down)
{
    std::lock_guard lock(mutex_);
    std::string error;
    return !closed_ && stream_.keyboard &&
           Call("NotifyKeyboardKeycode", error, "oa{sv}iu", session_.c_str(), 0,
                static_cast<std::int32_t>(evdevKeycode), static_cast<std::uint32_t>(down ? 1 : 0));
}

bool PortalSession::Alive()
{
    std::lock_guard lock(mutex_);
    Process();
    return !closed_ && sd_bus_is_open(bus_) > 0;
}
