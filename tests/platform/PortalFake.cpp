#include "tests/platform/PortalFake.h"

#include <systemd/sd-bus.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr const char* kPath = "/org/freedesktop/portal/desktop";

std::string SenderPart(sd_bus_message* m)
{
    const char* sender = sd_bus_message_get_sender(m);
    std::string s = sender && *sender == ':' ? sender + 1 : "";
    for (char& c : s)
        if (c == '.') c = '_';
    return s;
}

int ReadOptions(sd_bus_message* m, FakeOptions& out)
{
    int r = sd_bus_message_enter_container(m, 'a', "{sv}");
    if (r < 0) return r;
    while ((r = sd_bus_message_enter_container(m, 'e', "sv")) > 0) {
        const char* key = nullptr;
        const char* type = nullptr;
        sd_bus_message_read(m, "s", &key);
        sd_bus_message_peek_type(m, nullptr, &type);
        FakeValue v;
        if (std::strcmp(type, "s") == 0 || std::strcmp(type, "o") == 0) {
            const char* text = nullptr;
            sd_bus_message_read(m, "v", type, &text);
            v.s = text;
        } else if (std::strcmp(type, "u") == 0) {
            sd_bus_message_read(m, "v", "u", &v.u);
        } else if (std::strcmp(type, "b") == 0) {
            int b = 0;
            sd_bus_message_read(m, "v", "b", &b);
            v.u = static_cast<std::uint32_t>(b);
        } else {
            sd_bus_message_skip(m, "v");
        }
        out[key] = v;
        sd_bus_message_exit_container(m);
    }
    return sd_bus_message_exit_container(m);
}

} // namespace

PrivateBus::PrivateBus()
{
    char dir[] = "/tmp/quorrel-gn-bus-XXXXXX";
    if (!mkdtemp(dir)) return;
    dir_ = dir;
    int out[2];
    if (pipe(out) != 0) return;
    // A bus of our own with no service files: nothing is activated on it, least of all the
    // real portal.
    const std::string config = dir_ + "/bus.conf";
    std::FILE* f = std::fopen(config.c_str(), "w");
    if (!f) return;
    std::fprintf(f,
                 "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                 " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                 "<busconfig><type>session</type><listen>unix:dir=%s</listen>\n"
                 "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                 "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n",
                 dir_.c_str());
    std::fclose(f);
    const std::string configArg = "--config-file=" + config;
    pid_ = fork();
    if (pid_ == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM); // never outlive the test
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        execlp("dbus-daemon", "dbus-daemon", configArg.c_str(), "--nofork", "--nopidfile", "--print-address",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string line;
    char c = 0;
    while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    address_ = line;
}

PrivateBus::~PrivateBus()
{
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    if (!dir_.empty()) std::system(("rm -rf '" + dir_ + "'").c_str());
}

struct FakePortal::Handlers
{
    static int OnRequest(sd_bus_message* m, void* data, sd_bus_error*)
    {
        auto* self = static_cast<FakePortal*>(data);
        const std::string method = sd_bus_message_get_member(m);
        std::string session;
        if (method != "CreateSession") {
            const char* path = nullptr;
            sd_bus_message_read(m, "o", &path);
            session = path;
        }
        if (method == "Start") sd_bus_message_skip(m, "s");
        FakeOptions options;
        ReadOptions(m, options);
        const std::string request =
            std::string(kPath) + "/request/" + SenderPart(m) + "/" + options["handle_token"].s;
        std::uint32_t code = 0;
        bool silent = false;
        {
            std::lock_guard lock(self->mutex_);
            self->calls_.push_back(method);
            self->options_[method] = options;
            self->requests_[method] = request;
            auto found = self->behaviour_.answers.find(method);
            if (found != self->behaviour_.answers.end()) code = found->second;
            silent = self->behaviour_.silent.count(method) != 0;
            if (method == "CreateSession")
                self->session_ = std::string(kPath) + "/session/" + SenderPart(m) + "/" +
                                 options["session_handle_token"].s;
            else if (session != self->session_)
                return sd_bus_reply_method_errorf(m, "org.freedesktop.portal.Error.Failed", "wrong session");
        }
        int r = sd_bus_reply_method_return(m, "o", request.c_str());
        if (r < 0 || silent) return r;

        sd_bus_message* signal = nullptr;
        sd_bus_message_new_signal(self->bus_, &signal, request.c_str(), "org.freedesktop.portal.Request", "Response");
        sd_bus_message_append(signal, "u", code);
        sd_bus_message_open_container(signal, 'a', "{sv}");
        const Behaviour& b = self->behaviour_;
        if (code == 0 && method == "CreateSession")
            sd_bus_message_append(signal, "{sv}", "session_handle", "s", self->session_.c_str());
        if (code == 0 && method == "Start") {
            sd_bus_message_append(signal, "{sv}", "devices", "u", b.devices);
            sd_bus_message_open_container(signal, 'e', "sv");
            sd_bus_message_append(signal, "s", "streams");
            sd_bus_message_open_container(signal, 'v', "a(ua{sv})");
            sd_bus_message_open_container(signal, 'a', "(ua{sv})");
            sd_bus_message_open_container(signal, 'r', "ua{sv}");
            sd_bus_message_append(signal, "u", b.node);
            sd_bus_message_append(signal, "a{sv}", 3, "position", "(ii)", 0, 0, "size", "(ii)", b.width, b.height,
                                  "source_type", "u", 1u);
            sd_bus_message_close_container(signal);
            sd_bus_message_close_container(signal);
            sd_bus_message_close_container(signal);
            sd_bus_message_close_container(signal);
            if (!b.restoreToken.empty())
                sd_bus_message_append(signal, "{sv}", "restore_token", "s", b.restoreToken.c_str());
        }
        sd_bus_message_close_container(signal);
        r = sd_bus_send(self->bus_, signal, nullptr);
        sd_bus_message_unref(signal);
        return r;
    }

    static int OnNotify(sd_bus_message* m, void* data, sd_bus_error*)
    {
        auto* self = static_cast<FakePortal*>(data);
        const std::string method = sd_bus_message_get_member(m);
        const char* session = nullptr;
        sd_bus_message_read(m, "o", &session);
        FakeOptions options;
        ReadOptions(m, options);
        std::ostringstream text;
        if (method == "NotifyPointerMotionAbsolute") {
            std::uint32_t node = 0;
            double x = 0, y = 0;
            sd_bus_message_read(m, "udd", &node, &x, &y);
            text << "motion " << node << " " << x << " " << y;
        } else {
            std::int32_t code = 0;
            std::uint32_t state = 0;
            sd_bus_message_read(m, "iu", &code, &state);
            text << (method == "NotifyPointerButton" ? "button " : "key ") << code << " " << state;
        }
        {
            std::lock_guard lock(self->mutex_);
            if (self->session_ != session)
                return sd_bus_reply_method_errorf(m, "org.freedesktop.portal.Error.Failed", "wrong session");
            self->input_.push_back(text.str());
        }
        return sd_bus_reply_method_return(m, "");
    }

    static int OnOpenRemote(sd_bus_message* m, void* data, sd_bus_error*)
    {
        auto* self = static_cast<FakePortal*>(data);
        {
            std::lock_guard lock(self->mutex_);
            self->calls_.push_back(sd_bus_message_get_member(m));
        }
        int fd = -1;
        if (self->behaviour_.pipewireSocket.empty()) {
            fd = open("/dev/null", O_RDWR | O_CLOEXEC);
        } else {
            fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::snprintf(address.sun_path, sizeof address.sun_path, "%s", self->behaviour_.pipewireSocket.c_str());
            if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
                return sd_bus_reply_method_errorf(m, "org.freedesktop.portal.Error.Failed", "no PipeWire");
        }
        const int r = sd_bus_reply_method_return(m, "h", fd);
        close(fd);
        return r;
    }

    static int OnSessionClose(sd_bus_message* m, void* data, sd_bus_error*)
    {
        auto* self = static_cast<FakePortal*>(data);
        {
            std::lock_guard lock(self->mutex_);
            self->calls_.push_back("Close");
        }
        return sd_bus_reply_method_return(m, "");
    }

    static int OnProperty(sd_bus*, const char*, const char*, const char* property, sd_bus_message* reply, void* data,
                          sd_bus_error*)
    {
        auto* self = static_cast<FakePortal*>(data);
        const std::uint32_t value =
            std::strcmp(property, "AvailableCursorModes") == 0 ? self->behaviour_.cursorModes : self->behaviour_.version;
        return sd_bus_message_append(reply, "u", value);
    }
};

namespace {

const sd_bus_vtable kRemoteDesktop[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("version", "u", &FakePortal::Handlers::OnProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_METHOD("CreateSession", "a{sv}", "o", &FakePortal::Handlers::OnRequest, 0),
    SD_BUS_METHOD("SelectDevices", "oa{sv}", "o", &FakePortal::Handlers::OnRequest, 0),
    SD_BUS_METHOD("Start", "osa{sv}", "o", &FakePortal::Handlers::OnRequest, 0),
    SD_BUS_METHOD("NotifyPointerMotionAbsolute", "oa{sv}udd", "", &FakePortal::Handlers::OnNotify, 0),
    SD_BUS_METHOD("NotifyPointerButton", "oa{sv}iu", "", &FakePortal::Handlers::OnNotify, 0),
    SD_BUS_METHOD("NotifyKeyboardKeycode", "oa{sv}iu", "", &FakePortal::Handlers::OnNotify, 0),
    SD_BUS_VTABLE_END,
};

const sd_bus_vtable kScreenCast[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("version", "u", &FakePortal::Handlers::OnProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("AvailableCursorModes", "u", &FakePortal::Handlers::OnProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_METHOD("SelectSources", "oa{sv}", "o", &FakePortal::Handlers::OnRequest, 0),
    SD_BUS_METHOD("OpenPipeWireRemote", "oa{sv}", "h", &FakePortal::Handlers::OnOpenRemote, 0),
    SD_BUS_VTABLE_END,
};

const sd_bus_vtable kSession[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Close", "", "", &FakePortal::Handlers::OnSessionClose, 0),
    SD_BUS_VTABLE_END,
};

} // namespace

FakePortal::FakePortal(const std::string& address, Behaviour behaviour) : behaviour_(std::move(behaviour))
{
    int r = sd_bus_new(&bus_);
    if (r >= 0) r = sd_bus_set_address(bus_, address.c_str());
    if (r >= 0) r = sd_bus_set_bus_client(bus_, 1);
    if (r >= 0) r = sd_bus_negotiate_fds(bus_, 1);
    if (r >= 0) r = sd_bus_start(bus_);
    if (r >= 0) r = sd_bus_add_object_vtable(bus_, nullptr, kPath, "org.freedesktop.portal.RemoteDesktop", kRemoteDesktop, this);
    if (r >= 0) r = sd_bus_add_object_vtable(bus_, nullptr, kPath, "org.freedesktop.portal.ScreenCast", kScreenCast, this);
    if (r >= 0)
        r = sd_bus_add_fallback_vtable(bus_, nullptr, "/org/freedesktop/portal/desktop/session",
                                       "org.freedesktop.portal.Session", kSession, nullptr, this);
    if (r >= 0) r = sd_bus_request_name(bus_, "org.freedesktop.portal.Desktop", 0);
    if (r < 0) {
        std::fprintf(stderr, "fake portal: %s\n", std::strerror(-r));
        return;
    }
    ready_ = true;
    thread_ = std::thread([this] { Loop(); });
}

FakePortal::~FakePortal()
{
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    // Give the name back before closing, so that the next fake can take it at once.
    if (ready_) sd_bus_release_name(bus_, "org.freedesktop.portal.Desktop");
    sd_bus_flush_close_unref(bus_);
}

void FakePortal::Loop()
{
    while (!stop_) {
        if (closeSession_.exchange(false)) {
            std::string session;
            {
                std::lock_guard lock(mutex_);
                session = session_;
            }
            sd_bus_emit_signal(bus_, session.c_str(), "org.freedesktop.portal.Session", "Closed", "a{sv}", 0);
        }
        while (sd_bus_process(bus_, nullptr) > 0) {
        }
        sd_bus_wait(bus_, 20'000);
    }
}

std::vector<std::string> FakePortal::Calls()
{
    std::lock_guard lock(mutex_);
    return calls_;
}

FakeOptions FakePortal::OptionsOf(const std::string& method)
{
    std::lock_guard lock(mutex_);
    return options_[method];
}

std::vector<std::string> FakePortal::Input()
{
    std::lock_guard lock(mutex_);
    return input_;
}

void FakePortal::CloseSession()
{
    closeSession_ = true;
}

std::string FakePortal::RequestPath(const std::string& method)
{
    std::lock_guard lock(mutex_);
    return requests_[method];
}

std::string FakePortal::SessionPath()
{
    std::lock_guard lock(mutex_);
    return session_;
}

bool SendAsAnotherProgram(const std::string& address, const std::string& path, bool response)
{
    sd_bus* bus = nullptr;
    int r = sd_bus_new(&bus);
    if (r >= 0) r = sd_bus_set_address(bus, address.c_str());
    if (r >= 0) r = sd_bus_set_bus_client(bus, 1);
    if (r >= 0) r = sd_bus_start(bus);
    sd_bus_message* signal = nullptr;
    if (r >= 0 && response) {
        r = sd_bus_message_new_signal(bus, &signal, path.c_str(), "org.freedesktop.portal.Request", "Response");
        if (r >= 0) r = sd_bus_message_append(signal, "u", 0u);
        if (r >= 0) r = sd_bus_message_open_container(signal, 'a', "{sv}");
        if (r >= 0) r = sd_bus_message_append(signal, "{sv}", "devices", "u", 3u);
        if (r >= 0) r = sd_bus_message_open_container(signal, 'e', "sv");
        if (r >= 0) r = sd_bus_message_append(signal, "s", "streams");
        if (r >= 0) r = sd_bus_message_open_container(signal, 'v', "a(ua{sv})");
        if (r >= 0) r = sd_bus_message_append(signal, "a(ua{sv})", 1, 666u, 1, "size", "(ii)", 64, 64);
        for (int i = 0; i < 3 && r >= 0; ++i) r = sd_bus_message_close_container(signal);
        if (r >= 0) r = sd_bus_send(bus, signal, nullptr);
        sd_bus_message_unref(signal);
    } else if (r >= 0) {
        r = sd_bus_emit_signal(bus, path.c_str(), "org.freedesktop.portal.Session", "Closed", "a{sv}", 0);
    }
    sd_bus_flush_close_unref(bus);
    return r >= 0;
}
