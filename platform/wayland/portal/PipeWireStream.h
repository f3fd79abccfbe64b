#pragma once
// The monitor's frames from a PipeWire node, on PipeWire's own thread. A frame is not touched
// when it arrives: the newest buffer is only held (the one before goes back to the producer),
// and Copy converts the asked rectangle from it. Watching thus costs a wake-up a frame, and
// nothing while the screen is still (the compositor sends frames only on damage).
#include "platform/Desktop.h"
#include "platform/wayland/portal/PortalPixels.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class PipeWireStream
{
  public:
    // Connects to `node` over `fd` (a PipeWire connection; taken, even on failure), or, with
    // fd -1, over the default PipeWire socket. Null with `error` set when it cannot.
    static std::unique_ptr<PipeWireStream> Connect(int fd, std::uint32_t node, std::string& error);
    ~PipeWireStream();
    PipeWireStream(const PipeWireStream&) = delete;
    PipeWireStream& operator=(const PipeWireStream&) = delete;

    // Waits up to `timeoutMs` for the first frame; false when none came, or the stream failed.
    bool WaitForFrame(int timeoutMs);
    // The size of the frames (device pixels); 0x0 before the format is agreed.
    Point FrameSize();
    // Copies `rect` of the newest frame as BGRx. Waits up to `freshMs` for a frame newer than
    // the call (a still screen sends none, and then the held frame is current) and up to
    // `firstMs` for a first frame. False when there is no frame or the rectangle is outside it.
    bool Copy(const Rect& rect, std::uint8_t* dest, std::ptrdiff_t stride, int freshMs, int firstMs);
    // The stream's failure, or "" while it is well.
    std::string Failure();
    // Frames that arrived so far, for tests and diagnostics.
    std::uint64_t FramesSeen();

  private:
    struct Impl;
    explicit PipeWireStream(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};
