#pragma once
// A stand-in for xdg-desktop-portal on a private D-Bus session bus, for the portal tests: a
// dbus-daemon of the test's own, and a fake portal answering on its own thread. The fake
// answers every Request as told (granted, refused, cancelled, or never) and records what it was
// sent.
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

struct sd_bus;

// A dbus-daemon on a socket under /tmp/quorrel-gn-bus-*, stopped with the object.
class PrivateBus
{
  public:
    PrivateBus();
    ~PrivateBus();
    const std::string& Address() const { return address_; }
    bool Running() const { return !address_.empty(); }

  private:
    int pid_ = -1;
    std::string dir_;
    std::string address_;
};

// An a{sv} entry as the fake saw it: strings and paths in `s`, numbers and booleans in `u`.
struct FakeValue
{
    std::string s;
    std::uint32_t u = 0;
};
using FakeOptions = std::map<std::string, FakeValue>;

// Another program on the same bus sending the portal's signals on the portal's paths: a granted
// Start (node 666) when `response`, else the session's Closed. False when it could not send.
bool SendAsAnotherProgram(const std::string& address, const std::string& path, bool response);

class FakePortal
{
  public:
    struct Behaviour
    {
        std::map<std::string, std::uint32_t> answers; // method -> Response code (default 0)
        std::set<std::string> silent;                  // methods whose Response never comes
        std::uint32_t version = 2;                     // RemoteDesktop's
        std::uint32_t cursorModes = 7;
        std::uint32_t devices = 3; // granted: keyboard 1, pointer 2
        std::uint32_t node = 42;
        int width = 640, height = 480;
        std::string restoreToken; // Start hands it back when not empty
        std::string pipewireSocket; // OpenPipeWireRemote connects here; /dev/null when empty
    };

    FakePortal(const std::string& address, Behaviour behaviour);
    ~FakePortal();
    bool Ready() const { return ready_; }

    // Method names in the order they came, and the options each request carried.
    std::vector<std::string> Calls();
    FakeOptions OptionsOf(const std::string& method);
    // Input calls as text: "motion 42 10.5 20.25", "button 272 1", "key 29 0".
    std::vector<std::string> Input();
    // Tells the client the session is over, as the portal does when the user stops sharing.
    void CloseSession();
    // The request object a method's answer is due on, and the session's object ("" until then).
    std::string RequestPath(const std::string& method);
    std::string SessionPath();

    struct Handlers; // sd-bus's method handlers

  private:
    void Loop();

    Behaviour behaviour_;
    sd_bus* bus_ = nullptr;
    std::atomic<bool> stop_{false};
    std::atomic<bool> closeSession_{false};
    bool ready_ = false;
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::string> calls_;
    std::map<std::string, FakeOptions> options_;
    std::map<std::string, std::string> requests_;
    std::vector<std::string> input_;
    std::string session_;
};
