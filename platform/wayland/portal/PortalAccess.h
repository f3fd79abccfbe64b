#pragma once
// The way into GNOME, KDE and other desktops that offer xdg-desktop-portal: the ScreenCast
// portal's PipeWire stream for the pixels, the RemoteDesktop portal for pointer and keys. The
// first start shows the desktop's consent dialog; the restore token it hands back is kept (see
// PortalTokenFile.h) so that later starts need no dialog where the portal supports that.
#include "platform/wayland/WaylandAccess.h"

#include <memory>
#include <string>

class PipeWireStream;
class PortalSession;
struct PortalSessionOptions;

class PortalAccess : public WaylandAccess
{
  public:
    // How long Capture waits for the first frame, and, after input was sent, for a frame newer
    // than the call before it takes the held one as current (a still screen sends none). With no
    // input since the last capture the held frame is the newest the desktop drew.
    static constexpr int kFirstFrameMs = 200;
    static constexpr int kFreshFrameMs = 34; // one frame at the 30 frames a second asked for

    PortalAccess(std::unique_ptr<PortalSession> session, std::unique_ptr<PipeWireStream> stream);
    ~PortalAccess() override;

    std::string Name() const override { return "ScreenCast portal"; }
    // The shared monitor's size in device pixels: the one monitor this way shows.
    Point MonitorSize();
    std::vector<Rect> Monitors() override;
    bool Capture(const Rect& rect, std::uint8_t* dest, std::ptrdiff_t stride) override;
    bool MovePointer(Point monitor) override;
    bool SetButton(MouseButton button, bool down) override;
    bool SetKey(int virtualKey, bool down) override;
    double Scale() override;

  private:
    std::unique_ptr<PortalSession> m_pSession;
    std::unique_ptr<PipeWireStream> m_pStream;
    bool m_bInputSent = false; // since the last capture
};

// Opens a session on the user's bus (the dialog may come and wait for the user) and the
// monitor's stream; null with a one-line `error` when the portal is missing, refuses or fails.
std::unique_ptr<WaylandAccess> OpenPortalAccess(std::string& error);
// The same with chosen options (a private bus, another token file), for tests.
std::unique_ptr<WaylandAccess> OpenPortalAccess(const PortalSessionOptions& options, std::string& error);
