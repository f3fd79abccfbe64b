// Drives a headless mutter through its own D-Bus interfaces (org.gnome.Mutter.RemoteDesktop and
// ScreenCast), which only the session's compositor user may use: the portal tests answer the
// portal's consent dialog with it and look at the screen. Commands, one a line on stdin, each
// answered "ok" or "error ..." on stdout:
//   shot FILE        the monitor as a binary PPM
//   key KEYSYM       press and release an X keysym (decimal or 0x hex)
//   hold KEYSYM 0|1  press or release
//   move X Y         absolute pointer motion in monitor pixels
//   click X Y        move there and click the left button
//   wait MS          sleep
//   light X Y        ok when the pixel there is light (a dialog, not the blue background)
#include "platform/wayland/portal/PipeWireStream.h"

#include <systemd/sd-bus.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

sd_bus* bus = nullptr;
std::string remoteSession, castSession, stream;
std::uint32_t node = 0;

int OnStreamAdded(sd_bus_message* m, void*, sd_bus_error*)
{
    sd_bus_message_read(m, "u", &node);
    return 0;
}

bool Check(int r, const char* what, const sd_bus_error& e)
{
    if (r >= 0) return true;
    std::fprintf(stderr, "driver: %s: %s\n", what, e.message ? e.message : std::strerror(-r));
    return false;
}

bool Setup(const std::string& connector)
{
    sd_bus_error e{};
    sd_bus_message* reply = nullptr;
    const char* path = nullptr;
    if (!Check(sd_bus_open_user(&bus), "bus", e)) return false;
    if (!Check(sd_bus_call_method(bus, "org.gnome.Mutter.RemoteDesktop", "/org/gnome/Mutter/RemoteDesktop",
                                  "org.gnome.Mutter.RemoteDesktop", "CreateSession", &e, &reply, ""),
               "RemoteDesktop.CreateSession", e))
        return false;
    sd_bus_message_read(reply, "o", &path);
    remoteSession = path;
    sd_bus_message_unref(reply);
    char* id = nullptr;
    if (!Check(sd_bus_get_property_string(bus, "org.gnome.Mutter.RemoteDesktop", remoteSession.c_str(),
                                          "org.gnome.Mutter.RemoteDesktop.Session", "SessionId", &e, &id),
               "SessionId", e))
        return false;
    if (!Check(sd_bus_call_method(bus, "org.gnome.Mutter.ScreenCast", "/org/gnome/Mutter/ScreenCast",
                                  "org.gnome.Mutter.ScreenCast", "CreateSession", &e, &reply, "a{sv}", 1,
                                  "remote-desktop-session-id", "s", id),
               "ScreenCast.CreateSession", e))
        return false;
    free(id);
    sd_bus_message_read(reply, "o", &path);
    castSession = path;
    sd_bus_message_unref(reply);
    if (!Check(sd_bus_call_method(bus, "org.gnome.Mutter.ScreenCast", castSession.c_str(),
                                  "org.gnome.Mutter.ScreenCast.Session", "RecordMonitor", &e, &reply, "sa{sv}",
                                  connector.c_str(), 1, "cursor-mode", "u", 1u),
               "RecordMonitor", e))
        return false;
    sd_bus_message_read(reply, "o", &path);
    stream = path;
    sd_bus_message_unref(reply);
    sd_bus_match_signal(bus, nullptr, nullptr, stream.c_str(), "org.gnome.Mutter.ScreenCast.Stream",
                        "PipeWireStreamAdded", OnStreamAdded, nullptr);
    if (!Check(sd_bus_call_method(bus, "org.gnome.Mutter.RemoteDesktop", remoteSession.c_str(),
                                  "org.gnome.Mutter.RemoteDesktop.Session", "Start", &e, nullptr, ""),
               "Start", e))
        return false;
    for (int i = 0; i < 100 && node == 0; ++i) {
        while (sd_bus_process(bus, nullptr) > 0) {
        }
        if (node == 0) sd_bus_wait(bus, 50'000);
    }
    return node != 0;
}

bool Session(const char* member, const char* signature, ...)
{
    sd_bus_message* m = nullptr;
    sd_bus_message_new_method_call(bus, &m, "org.gnome.Mutter.RemoteDesktop", remoteSession.c_str(),
                                   "org.gnome.Mutter.RemoteDesktop.Session", member);
    va_list args;
    va_start(args, signature);
    sd_bus_message_appendv(m, signature, args);
    va_end(args);
    sd_bus_error e{};
    const int r = sd_bus_call(bus, m, 2'000'000, &e, nullptr);
    sd_bus_message_unref(m);
    const bool ok = Check(r, member, e);
    sd_bus_error_free(&e);
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (!Setup(argc > 1 ? argv[1] : "Meta-0")) return 1;
    std::string error;
    auto frames = PipeWireStream::Connect(-1, node, error);
    if (!frames) {
        std::fprintf(stderr, "driver: %s\n", error.c_str());
        return 1;
    }
    std::cout << "ready" << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string command;
        in >> command;
        bool ok = false;
        if (command == "shot") {
            std::string file;
            in >> file;
            frames->WaitForFrame(2000);
            const Point size = frames->FrameSize();
            std::vector<std::uint8_t> bgrx(static_cast<std::size_t>(size.x) * size.y * 4);
            ok = size.x > 0 && frames->Copy(Rect{0, 0, size.x, size.y}, bgrx.data(), size.x * 4, 100, 2000);
            if (ok) {
                FILE* f = std::fopen(file.c_str(), "wb");
                ok = f != nullptr;
                if (f) {
                    std::fprintf(f, "P6\n%d %d\n255\n", size.x, size.y);
                    for (std::size_t i = 0; i < bgrx.size(); i += 4) {
                        const std::uint8_t rgb[3] = {bgrx[i + 2], bgrx[i + 1], bgrx[i]};
                        std::fwrite(rgb, 1, 3, f);
                    }
                    std::fclose(f);
                }
            }
        } else if (command == "key" || command == "hold") {
            std::string text;
            int state = -1;
            in >> text >> state;
            const auto keysym = static_cast<std::uint32_t>(std::stoul(text, nullptr, 0));
            if (command == "key")
                ok = Session("NotifyKeyboardKeysym", "ub", keysym, 1) && Session("NotifyKeyboardKeysym", "ub", keysym, 0);
            else
                ok = Session("NotifyKeyboardKeysym", "ub", keysym, state);
        } else if (command == "move" || command == "click") {
            double x = 0, y = 0;
            in >> x >> y;
            ok = Session("NotifyPointerMotionAbsolute", "sdd", stream.c_str(), x, y);
            if (ok && command == "click")
                ok = Session("NotifyPointerButton", "ib", 272, 1) && Session("NotifyPointerButton", "ib", 272, 0);
        } else if (command == "light") {
            int x = 0, y = 0;
            in >> x >> y;
            std::uint8_t p[4] = {};
            ok = frames->Copy(Rect{x, y, x + 1, y + 1}, p, 4, 100, 2000) && p[0] > 200 && p[1] > 200 && p[2] > 200;
        } else if (command == "wait") {
            int ms = 0;
            in >> ms;
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            ok = true;
        }
        std::cout << (ok ? "ok" : "error " + command) << std::endl;
    }
    Session("Stop", "");
    return 0;
}
