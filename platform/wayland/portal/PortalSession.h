#pragma once
// The D-Bus conversation with xdg-desktop-portal: one RemoteDesktop session that also casts
// the monitor (ScreenCast.SelectSources on the same session), so that one consent covers both
// the pixels and the pointer. Every Request's answer comes as a Response signal; each is awaited
// with a deadline, and a refusal, a cancel, a missing portal or silence ends in one error line.
// Thread-safe: the calls share one bus connection under a lock.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

struct sd_bus;
struct sd_bus_slot;
struct sd_bus_message;

struct PortalSessionOptions
{
    // The bus the portal is on: "" for the user's session bus, else a D-Bus address.
    std::string busAddress;
    // Where the restore token is kept; "" keeps none (the dialog comes every time).
    std::string tokenFile;
    // How long a request may take before its answer: the ones with no dialog, and Start, which
    // waits for the user.
    int requestTimeoutMs = 10000;
    int startTimeoutMs = 120000;
    // Whether the stream draws the pointer into the frames (embedded) or leaves it out (hidden,
    // when the portal offers that).
    bool embedCursor = false;
};

// What Start granted.
struct PortalStream
{
    std::uint32_t node = 0; // the PipeWire node of the monitor's stream
    int x = 0, y = 0;       // the monitor's place and size in the compositor's logical space
    int width = 0, height = 0;
    bool pointer = false;  // devices granted
    bool keyboard = false;
};

class PortalSession
{
  public:
    // Runs CreateSession, SelectDevices, SelectSources and Start; null with `error` set when any
    // step fails. A restore token from the file is offered, and the new one Start returns is
    // written back (a stale one only brings the dialog back).
    static std::unique_ptr<PortalSession> Open(const PortalSessionOptions& options, std::string& error);
    ~PortalSession();
    PortalSession(const PortalSession&) = delete;
    PortalSession& operator=(const PortalSession&) = delete;

    const PortalStream& Stream() const { return stream_; }
    const std::string& SessionPath() const { return session_; }
    // A warning from opening that did not stop it (the token file could not be written), or "".
    const std::string& Warning() const { return warning_; }

    // A connection to the portal's PipeWire, owned by the caller (close it), or -1.
    int OpenPipeWireRemote(std::string& error);

    // Input in the stream's logical coordinates; false when the portal refused or is gone.
    bool MovePointer(double x, double y);
    bool SetButton(int evdevButton, bool down);
    bool SetKey(int evdevKeycode, bool down);
    // False once the portal closed the session (the user stopped sharing) or the bus went away.
    bool Alive();

  private:
    PortalSession() = default;
    struct Request;
    bool Run(const PortalSessionOptions& options, std::string& error);
    // Calls a portal method that answers through a Request; on success `results` holds the
    // Response's message (unref it).
    bool Ask(Request& request, std::string& error);
    bool Call(const char* member, std::string& error, const char* signature, ...);
    void Process();
    bool LearnPortalOwner(std::string& error);
    bool FromPortal(sd_bus_message* m) const;
    struct Callbacks; // sd-bus's signal handlers
    friend struct Callbacks;

    std::mutex mutex_;
    sd_bus* bus_ = nullptr;
    sd_bus_slot* responseSlot_ = nullptr;
    sd_bus_slot* closedSlot_ = nullptr;
    std::string portalOwner_; // the unique name owning the portal's well-known name
    std::string sender_; // the unique name as request paths spell it (":1.5" -> "1_5")
    std::string session_;
    PortalStream stream_;
    std::string warning_;
    unsigned tokenCounter_ = 0;
    int callTimeoutMs_ = 10000;
    bool closed_ = false;
    // Responses that arrived, by request path, not yet taken.
    std::map<std::string, sd_bus_message*> responses_;
};
