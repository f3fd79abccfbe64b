#include "platform/wayland/WlrAccess.h"

#include "platform/wayland/OutputLayout.h"

#include "wlr-foreign-toplevel-management-unstable-v1-client.h"
#include "wlr-screencopy-unstable-v1-client.h"
#include "virtual-keyboard-unstable-v1-client.h"
#include "wlr-virtual-pointer-unstable-v1-client.h"
#include "xdg-output-unstable-v1-client.h"

#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <chrono>
#include <cstring>
#include <functional>
#include <linux/input-event-codes.h>
#include <cmath>
#include <list>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr int kFrameTimeoutMs = 1000; // a compositor that draws nothing still answers a copy at once

// The keymap our virtual keyboard announces: the usual pc105 US map, by name, which the
// clients compile with their own xkbcommon. Only Ctrl and 0 are ever pressed.
constexpr char kKeymap[] = "xkb_keymap {\n"
                           "  xkb_keycodes { include \"evdev+aliases(qwerty)\" };\n"
                           "  xkb_types { include \"complete\" };\n"
                           "  xkb_compat { include \"complete\" };\n"
                           "  xkb_symbols { include \"pc+us+inet(evdev)\" };\n"
                           "  xkb_geometry { include \"pc(pc105)\" };\n"
                           "};\n";
constexpr std::uint32_t kControlMask = 1u << 2; // the core modifiers' order: Shift, Lock, Control, ...

std::uint32_t NowMs()
{
    return std::uint32_t(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// A shared-memory buffer the compositor copies a frame into; kept while frames keep its shape.
struct ShmBuffer
{
    ~ShmBuffer()
    {
        if (buffer) wl_buffer_destroy(buffer);
        if (data) munmap(data, size);
    }
    wl_buffer* buffer = nullptr;
    void* data = nullptr;
    std::size_t size = 0;
    std::uint32_t format = 0, width = 0, height = 0, stride = 0;
};

struct Output
{
    ~Output()
    {
        if (xdgOutput) zxdg_output_v1_destroy(xdgOutput);
        if (output) wl_output_destroy(output);
    }
    std::uint32_t name = 0; // the registry's
    wl_output* output = nullptr;
    zxdg_output_v1* xdgOutput = nullptr;
    Point mode;                     // device pixels
    Point logicalPlace, logicalSize; // in the compositor's layout
    bool logicalKnown = false;      // from xdg-output, else from wl_output's place and scale
    int integerScale = 1;
    Rect area;              // on the desktop's plane of device pixels (OutputLayout)
    std::size_t layoutIndex = 0;
    // The newest copy of the whole output, shared by the captures until input is sent.
    std::unique_ptr<ShmBuffer> shm;
    std::chrono::steady_clock::duration refresh = std::chrono::microseconds(16'667);
    std::chrono::steady_clock::time_point frameAsked;
    bool frameCurrent = false; // shm holds a frame no input has changed since
    bool yInvert = false;
};

struct Toplevel
{
    zwlr_foreign_toplevel_handle_v1* handle = nullptr;
    WaylandToplevel info;
    std::vector<wl_output*> outputs; // the outputs it shows on
};

class WlrAccess final : public WaylandAccess
{
  public:
    ~WlrAccess() override
    {
        for (Toplevel& t : m_toplevels) zwlr_foreign_toplevel_handle_v1_destroy(t.handle);
        if (m_toplevelManager) zwlr_foreign_toplevel_manager_v1_destroy(m_toplevelManager);
        if (m_keyboard) zwp_virtual_keyboard_v1_destroy(m_keyboard);
        if (m_keyboardManager) zwp_virtual_keyboard_manager_v1_destroy(m_keyboardManager);
        if (m_pointer) zwlr_virtual_pointer_v1_destroy(m_pointer);
        if (m_pointerManager) zwlr_virtual_pointer_manager_v1_destroy(m_pointerManager);
        if (m_screencopy) zwlr_screencopy_manager_v1_destroy(m_screencopy);
        m_outputs.clear();
        if (m_xdgOutputManager) zxdg_output_manager_v1_destroy(m_xdgOutputManager);
        if (m_seat) wl_seat_destroy(m_seat);
        if (m_shmGlobal) wl_shm_destroy(m_shmGlobal);
        if (m_registry) wl_registry_destroy(m_registry);
        if (m_display) wl_display_disconnect(m_display);
    }

    bool Connect(std::string& error)
    {
        // libwayland's own complaints go to stderr; the reason is said once, here.
        wl_log_set_handler_client([](const char*, va_list) {});
        m_display = wl_display_connect(nullptr);
        if (!m_display) {
            const char* name = std::getenv("WAYLAND_DISPLAY");
            const char* runtime = std::getenv("XDG_RUNTIME_DIR");
            error = std::string("cannot connect to the Wayland compositor \"") + (name && *name ? name : "wayland-0") +
                    "\"" + (name && name[0] != '/' && !(runtime && *runtime) ? " (XDG_RUNTIME_DIR is not set)" : "");
            return false;
        }
        m_registry = wl_display_get_registry(m_display);
        wl_registry_add_listener(m_registry, &kRegistryListener, this);
        // Globals first, then what they announce (each output's mode and place, the windows).
        if (wl_display_roundtrip(m_display) < 0 || wl_display_roundtrip(m_display) < 0) {
            error = "the Wayland compositor closed the connection";
            return false;
        }
        if (!m_screencopy || !m_shmGlobal || m_outputs.empty()) {
            error = "this Wayland compositor offers no wlroots screen copy (zwlr_screencopy_manager_v1)";
            return false;
        }
        if (!m_pointerManager || !m_seat) {
            error = "this Wayland compositor offers no wlroots virtual pointer (zwlr_virtual_pointer_v1)";
            return false;
        }
        // Bound to no output, its absolute motion spans the whole output layout.
        m_pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(m_pointerManager, m_seat);
        if (wl_display_roundtrip(m_display) < 0 || Monitors().empty()) {
            error = "the Wayland compositor named no size for its outputs";
            return false;
        }
        return true;
    }

    std::string Name() const override { return "wlroots screencopy"; }

    std::vector<Rect> Monitors() override
    {
        DispatchWaiting(); // outputs come and go
        Layout();
        std::vector<Rect> monitors;
        for (const Output& o : m_outputs)
            if (!o.area.IsEmpty()) monitors.push_back(o.area);
        return monitors;
    }

    double Scale() override { return m_layout.MaxScale(); }

    // A copy waits for the compositor's next frame (a refresh period), so one frame of an output
    // serves every capture from it within that period until this program sends input: a
    // cycle's several captures cost one wait, and none of them is older than one frame.
    bool Capture(const Rect& rect, std::uint8_t* dest, std::ptrdiff_t stride) override
    {
        Output* o = OutputHolding(rect);
        if (!o || (!FrameIsCurrent(*o) && !CopyOutput(*o))) return false;
        const ShmBuffer& shm = *o->shm;
        const Rect at{rect.left - o->area.left, rect.top - o->area.top, rect.right - o->area.left,
                      rect.bottom - o->area.top};
        if (at.right > int(shm.width) || at.bottom > int(shm.height)) return false;
        const bool swap = shm.format == WL_SHM_FORMAT_XBGR8888 || shm.format == WL_SHM_FORMAT_ABGR8888;
        const auto* base = static_cast<const std::uint8_t*>(shm.data);
        for (int y = 0; y < at.Height(); ++y) {
            const int row = o->yInvert ? int(shm.height) - 1 - (at.top + y) : at.top + y;
            const std::uint8_t* from = base + std::size_t(row) * shm.stride + std::size_t(at.left) * 4;
            std::uint8_t* to = dest + y * stride;
            if (!swap) {
                std::memcpy(to, from, std::size_t(at.Width()) * 4);
                continue;
            }
            for (int x = 0; x < at.Width(); ++x, from += 4, to += 4) {
                to[0] = from[2];
                to[1] = from[1];
                to[2] = from[0];
                to[3] = 0;
            }
        }
        return true;
    }

    // The virtual pointer moves in the compositor's layout, in logical units: the device pixel's
    // centre there, so that at 150 % a press lands inside the pixel it was aimed at.
    bool MovePointer(Point point) override
    {
        Output* o = OutputHolding({point.x, point.y, point.x + 1, point.y + 1});
        if (!o) return false;
        InputSent();
        double x = 0, y = 0;
        m_layout.ToLogical(o->layoutIndex, point, x, y);
        const Rect& whole = m_layout.Logical();
        zwlr_virtual_pointer_v1_motion_absolute(
            m_pointer, NowMs(), std::uint32_t(std::lround((x - whole.left) * kPointerSteps)),
            std::uint32_t(std::lround((y - whole.top) * kPointerSteps)), std::uint32_t(whole.Width() * kPointerSteps),
            std::uint32_t(whole.Height() * kPointerSteps));
        zwlr_virtual_pointer_v1_frame(m_pointer);
        // Processed before the next copy or press is asked for.
        return wl_display_roundtrip(m_display) >= 0;
    }

    bool SetButton(MouseButton button, bool down) override
    {
        InputSent();
        const std::uint32_t code = button == MouseButton::Left    ? BTN_LEFT
                                   : button == MouseButton::Right ? BTN_RIGHT
                                                                  : BTN_MIDDLE;
        zwlr_virtual_pointer_v1_button(m_pointer, NowMs(), code,
                                       down ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
        zwlr_virtual_pointer_v1_frame(m_pointer);
        return wl_display_roundtrip(m_display) >= 0;
    }

    bool SetKey(int virtualKey, bool down) override
    {
        const std::uint32_t code = virtualKey == vk::kControl ? KEY_LEFTCTRL : virtualKey == vk::kZero ? KEY_0 : 0;
        if (code == 0 || !EnsureKeyboard()) return false;
        InputSent();
        zwp_virtual_keyboard_v1_key(m_keyboard, NowMs(), code,
                                    down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
        if (code == KEY_LEFTCTRL) zwp_virtual_keyboard_v1_modifiers(m_keyboard, down ? kControlMask : 0, 0, 0, 0);
        return wl_display_roundtrip(m_display) >= 0;
    }

    bool ListToplevels(std::vector<WaylandToplevel>& toplevels) override
    {
        if (!m_toplevelManager) return false;
        DispatchWaiting();
        Layout();
        toplevels.clear();
        for (const Toplevel& t : m_toplevels) {
            if (t.info.title.empty() && t.info.appId.empty()) continue;
            WaylandToplevel info = t.info;
            for (const Output& o : m_outputs)
                if (!o.area.IsEmpty() && std::find(t.outputs.begin(), t.outputs.end(), o.output) != t.outputs.end())
                    info.monitors = Union(info.monitors, o.area);
            toplevels.push_back(std::move(info));
        }
        return true;
    }

    bool Activate(WindowId id) override
    {
        for (const Toplevel& t : m_toplevels)
            if (t.info.id == id) {
                InputSent();
                zwlr_foreign_toplevel_handle_v1_activate(t.handle, m_seat);
                return wl_display_roundtrip(m_display) >= 0;
            }
        return false;
    }

  private:
    // Absolute motion is sent in 1/256 of a logical pixel, as fine as Wayland's fixed-point.
    static constexpr int kPointerSteps = 256;

    struct Frame
    {
        WlrAccess* owner = nullptr;
        Output* output = nullptr;
        zwlr_screencopy_frame_v1* frame = nullptr;
        bool ready = false, failed = false, yInvert = false, copied = false, shmOffered = false;
    };

    static Rect Union(const Rect& a, const Rect& b)
    {
        if (a.IsEmpty()) return b;
        return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
    }

    // Places the outputs on the desktop's plane (see OutputLayout).
    void Layout()
    {
        std::vector<OutputPlace> places;
        for (Output& o : m_outputs) {
            // Without xdg-output, wl_output's place and whole-number scale stand in.
            if (!o.logicalKnown) o.logicalSize = {o.mode.x / o.integerScale, o.mode.y / o.integerScale};
            o.layoutIndex = places.size();
            places.push_back({o.logicalPlace, o.logicalSize, o.mode});
        }
        m_layout = OutputLayout(std::move(places));
        for (Output& o : m_outputs) o.area = m_layout.Areas()[o.layoutIndex];
    }

    Output* OutputHolding(const Rect& rect)
    {
        for (Output& o : m_outputs)
            if (!o.area.IsEmpty() && rect.left >= o.area.left && rect.top >= o.area.top &&
                rect.right <= o.area.right && rect.bottom <= o.area.bottom)
                return &o;
        return nullptr;
    }

    void InputSent()
    {
        for (Output& o : m_outputs) o.frameCurrent = false;
    }

    static bool FrameIsCurrent(const Output& o)
    {
        return o.frameCurrent && std::chrono::steady_clock::now() - o.frameAsked < o.refresh;
    }

    // Copies the whole output, in device pixels, into its shared buffer.
    bool CopyOutput(Output& o)
    {
        o.frameCurrent = false;
        Frame frame;
        frame.owner = this;
        frame.output = &o;
        o.frameAsked = std::chrono::steady_clock::now();
        frame.frame = zwlr_screencopy_manager_v1_capture_output(m_screencopy, 0, o.output);
        zwlr_screencopy_frame_v1_add_listener(frame.frame, &kFrameListener, &frame);
        const bool done = DispatchUntil([&] { return frame.ready || frame.failed; }, kFrameTimeoutMs);
        zwlr_screencopy_frame_v1_destroy(frame.frame);
        if (!done || !frame.ready || !o.shm) return false;
        o.yInvert = frame.yInvert;
        o.frameCurrent = true;
        return true;
    }

    // Reads what the compositor has sent already, without waiting.
    void DispatchWaiting()
    {
        DispatchUntil([] { return false; }, 0);
    }

    // Dispatches events until `done` or the timeout; false on timeout or a lost connection.
    bool DispatchUntil(const std::function<bool()>& done, int timeoutMs)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            if (wl_display_dispatch_pending(m_display) < 0) return false;
            if (done()) return true;
            while (wl_display_prepare_read(m_display) != 0)
                if (wl_display_dispatch_pending(m_display) < 0) return false;
            if (wl_display_flush(m_display) < 0 && errno != EAGAIN) {
                wl_display_cancel_read(m_display);
                return false;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd fd{wl_display_get_fd(m_display), POLLIN, 0};
            const int ready = poll(&fd, 1, int(std::max<long long>(left.count(), 0)));
            if (ready <= 0) {
                wl_display_cancel_read(m_display);
                if (ready < 0 && errno == EINTR) continue;
                if (ready == 0 && left.count() <= 0) {
                    wl_display_dispatch_pending(m_display);
                    return done();
                }
                if (ready < 0) return false;
                continue;
            }
            if (wl_display_read_events(m_display) < 0) return false;
        }
    }

    // The virtual keyboard is made at the first key: it takes the seat's keymap over while it types.
    bool EnsureKeyboard()
    {
        if (m_keyboard) return true;
        if (!m_keyboardManager) return false;
        const int fd = memfd_create("quorrel-keymap", MFD_CLOEXEC);
        if (fd < 0) return false;
        const bool written = write(fd, kKeymap, sizeof kKeymap) == ssize_t(sizeof kKeymap);
        if (written) {
            m_keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(m_keyboardManager, m_seat);
            zwp_virtual_keyboard_v1_keymap(m_keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, sizeof kKeymap);
        }
        close(fd);
        // The keymap reaches the compositor before the first key, or that key is lost.
        return written && wl_display_roundtrip(m_display) >= 0;
    }

    bool EnsureBuffer(Output& o, std::uint32_t format, std::uint32_t width, std::uint32_t height,
                      std::uint32_t stride)
    {
        const ShmBuffer* had = o.shm.get();
        if (had && had->format == format && had->width == width && had->height == height && had->stride == stride)
            return true;
        o.shm.reset();
        auto shm = std::make_unique<ShmBuffer>();
        shm->size = std::size_t(stride) * height;
        const int fd = memfd_create("quorrel-screencopy", MFD_CLOEXEC);
        if (fd < 0) return false;
        if (ftruncate(fd, off_t(shm->size)) != 0) {
            close(fd);
            return false;
        }
        shm->data = mmap(nullptr, shm->size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (shm->data == MAP_FAILED) {
            shm->data = nullptr;
            close(fd);
            return false;
        }
        wl_shm_pool* pool = wl_shm_create_pool(m_shmGlobal, fd, int(shm->size));
        shm->buffer = wl_shm_pool_create_buffer(pool, 0, int(width), int(height), int(stride), format);
        wl_shm_pool_destroy(pool);
        close(fd);
        shm->format = format;
        shm->width = width;
        shm->height = height;
        shm->stride = stride;
        o.shm = std::move(shm);
        return true;
    }

    void AddOutput(std::uint32_t name, std::uint32_t version)
    {
        Output& o = m_outputs.emplace_back();
        o.name = name;
        o.output = static_cast<wl_output*>(
            wl_registry_bind(m_registry, name, &wl_output_interface, std::min<std::uint32_t>(version, 2)));
        wl_output_add_listener(o.output, &kOutputListener, &o);
        if (m_xdgOutputManager) WatchPlace(o);
    }

    // The output's place and size in the compositor's layout.
    void WatchPlace(Output& o)
    {
        o.xdgOutput = zxdg_output_manager_v1_get_xdg_output(m_xdgOutputManager, o.output);
        zxdg_output_v1_add_listener(o.xdgOutput, &kXdgOutputListener, &o);
    }

    // --- listeners ---
    static void OnGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                         std::uint32_t version)
    {
        auto* self = static_cast<WlrAccess*>(data);
        const std::string_view which = interface;
        if (which == wl_shm_interface.name && !self->m_shmGlobal) {
            self->m_shmGlobal = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
        } else if (which == wl_seat_interface.name && !self->m_seat) {
            self->m_seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
        } else if (which == wl_output_interface.name) {
            self->AddOutput(name, version);
        } else if (which == zxdg_output_manager_v1_interface.name && !self->m_xdgOutputManager) {
            self->m_xdgOutputManager = static_cast<zxdg_output_manager_v1*>(
                wl_registry_bind(registry, name, &zxdg_output_manager_v1_interface, std::min<std::uint32_t>(version, 2)));
            for (Output& o : self->m_outputs)
                if (!o.xdgOutput) self->WatchPlace(o);
        } else if (which == zwlr_screencopy_manager_v1_interface.name) {
            self->m_screencopyVersion = std::min<std::uint32_t>(version, 3);
            self->m_screencopy = static_cast<zwlr_screencopy_manager_v1*>(
                wl_registry_bind(registry, name, &zwlr_screencopy_manager_v1_interface, self->m_screencopyVersion));
        } else if (which == zwlr_virtual_pointer_manager_v1_interface.name) {
            self->m_pointerManager = static_cast<zwlr_virtual_pointer_manager_v1*>(
                wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
        } else if (which == zwp_virtual_keyboard_manager_v1_interface.name) {
            self->m_keyboardManager = static_cast<zwp_virtual_keyboard_manager_v1*>(
                wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
        } else if (which == zwlr_foreign_toplevel_manager_v1_interface.name) {
            self->m_toplevelManager = static_cast<zwlr_foreign_toplevel_manager_v1*>(wl_registry_bind(
                registry, name, &zwlr_foreign_toplevel_manager_v1_interface, std::min<std::uint32_t>(version, 3)));
            zwlr_foreign_toplevel_manager_v1_add_listener(self->m_toplevelManager, &kToplevelManagerListener, self);
        }
    }
    // An output unplugged or turned off. It may be in use by a copy under way, so it is only
    // taken out of the layout here.
    static void OnGlobalRemove(void* data, wl_registry*, std::uint32_t name)
    {
        auto* self = static_cast<WlrAccess*>(data);
        for (Output& o : self->m_outputs)
            if (o.name == name) o.mode = {};
        for (Toplevel& t : self->m_toplevels)
            std::erase_if(t.outputs, [&](wl_output* output) {
                return std::any_of(self->m_outputs.begin(), self->m_outputs.end(),
                                   [&](const Output& o) { return o.output == output && o.name == name; });
            });
    }
    static constexpr wl_registry_listener kRegistryListener{OnGlobal, OnGlobalRemove};

    static void OnGeometry(void* data, wl_output*, std::int32_t x, std::int32_t y, std::int32_t, std::int32_t,
                           std::int32_t, const char*, const char*, std::int32_t)
    {
        auto* o = static_cast<Output*>(data);
        if (!o->logicalKnown) o->logicalPlace = {x, y};
    }
    static void OnMode(void* data, wl_output*, std::uint32_t flags, std::int32_t width, std::int32_t height,
                       std::int32_t refreshMilliHz)
    {
        if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
        auto* o = static_cast<Output*>(data);
        o->mode = {width, height};
        if (refreshMilliHz > 0) o->refresh = std::chrono::microseconds(1'000'000'000LL / refreshMilliHz);
    }
    static void OnOutputDone(void*, wl_output*) {}
    static void OnOutputScale(void* data, wl_output*, std::int32_t factor)
    {
        static_cast<Output*>(data)->integerScale = std::max(factor, 1);
    }
    static void OnOutputText(void*, wl_output*, const char*) {}
    static constexpr wl_output_listener kOutputListener{OnGeometry,    OnMode,       OnOutputDone,
                                                        OnOutputScale, OnOutputText, OnOutputText};

    static void OnLogicalPlace(void* data, zxdg_output_v1*, std::int32_t x, std::int32_t y)
    {
        auto* o = static_cast<Output*>(data);
        o->logicalPlace = {x, y};
        o->logicalKnown = true;
    }
    static void OnLogicalSize(void* data, zxdg_output_v1*, std::int32_t width, std::int32_t height)
    {
        auto* o = static_cast<Output*>(data);
        o->logicalSize = {width, height};
        o->logicalKnown = true;
    }
    static void OnXdgOutputDone(void*, zxdg_output_v1*) {}
    static void OnXdgOutputText(void*, zxdg_output_v1*, const char*) {}
    static constexpr zxdg_output_v1_listener kXdgOutputListener{OnLogicalPlace, OnLogicalSize, OnXdgOutputDone,
                                                                OnXdgOutputText, OnXdgOutputText};

    static void OnBuffer(void* data, zwlr_screencopy_frame_v1* frame, std::uint32_t format, std::uint32_t width,
                         std::uint32_t height, std::uint32_t stride)
    {
        auto* f = static_cast<Frame*>(data);
        const bool usable = format == WL_SHM_FORMAT_XRGB8888 || format == WL_SHM_FORMAT_ARGB8888 ||
                            format == WL_SHM_FORMAT_XBGR8888 || format == WL_SHM_FORMAT_ABGR8888;
        if (!usable || !f->owner->EnsureBuffer(*f->output, format, width, height, stride)) return;
        f->shmOffered = true;
        // Before version 3 the shared-memory buffer is the only one offered: copy at once.
        if (f->owner->m_screencopyVersion < 3) Copy(f, frame);
    }
    static void Copy(Frame* f, zwlr_screencopy_frame_v1* frame)
    {
        if (f->copied || !f->shmOffered) {
            f->failed = !f->copied;
            return;
        }
        f->copied = true;
        zwlr_screencopy_frame_v1_copy(frame, f->output->shm->buffer);
    }
    static void OnFlags(void* data, zwlr_screencopy_frame_v1*, std::uint32_t flags)
    {
        static_cast<Frame*>(data)->yInvert = flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT;
    }
    static void OnReady(void* data, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t)
    {
        static_cast<Frame*>(data)->ready = true;
    }
    static void OnFailed(void* data, zwlr_screencopy_frame_v1*)
    {
        static_cast<Frame*>(data)->failed = true;
    }
    static void OnDamage(void*, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t,
                         std::uint32_t)
    {
    }
    static void OnDmabuf(void*, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t) {}
    static void OnBufferDone(void* data, zwlr_screencopy_frame_v1* frame)
    {
        auto* f = static_cast<Frame*>(data);
        if (!f->shmOffered) f->failed = true; // no shared-memory buffer we can read was offered
        else Copy(f, frame);
    }
    static constexpr zwlr_screencopy_frame_v1_listener kFrameListener{OnBuffer,  OnFlags,  OnReady,     OnFailed,
                                                                      OnDamage,  OnDmabuf, OnBufferDone};

    static void OnToplevel(void* data, zwlr_foreign_toplevel_manager_v1*, zwlr_foreign_toplevel_handle_v1* handle)
    {
        auto* self = static_cast<WlrAccess*>(data);
        Toplevel& t = self->m_toplevels.emplace_back();
        t.handle = handle;
        t.info.id = ++self->m_nextId;
        zwlr_foreign_toplevel_handle_v1_add_listener(handle, &kToplevelListener, self);
    }
    static void OnManagerFinished(void*, zwlr_foreign_toplevel_manager_v1*) {}
    static constexpr zwlr_foreign_toplevel_manager_v1_listener kToplevelManagerListener{OnToplevel,
                                                                                        OnManagerFinished};

    Toplevel* Find(zwlr_foreign_toplevel_handle_v1* handle)
    {
        for (Toplevel& t : m_toplevels)
            if (t.handle == handle) return &t;
        return nullptr;
    }
    static void OnTitle(void* data, zwlr_foreign_toplevel_handle_v1* handle, const char* title)
    {
        if (Toplevel* t = static_cast<WlrAccess*>(data)->Find(handle)) t->info.title = title;
    }
    static void OnAppId(void* data, zwlr_foreign_toplevel_handle_v1* handle, const char* appId)
    {
        if (Toplevel* t = static_cast<WlrAccess*>(data)->Find(handle)) t->info.appId = appId;
    }
    static void OnOutputEnter(void* data, zwlr_foreign_toplevel_handle_v1* handle, wl_output* output)
    {
        if (Toplevel* t = static_cast<WlrAccess*>(data)->Find(handle)) t->outputs.push_back(output);
    }
    static void OnOutputLeave(void* data, zwlr_foreign_toplevel_handle_v1* handle, wl_output* output)
    {
        if (Toplevel* t = static_cast<WlrAccess*>(data)->Find(handle)) std::erase(t->outputs, output);
    }
    static void OnState(void* data, zwlr_foreign_toplevel_handle_v1* handle, wl_array* state)
    {
        Toplevel* t = static_cast<WlrAccess*>(data)->Find(handle);
        if (!t) return;
        t->info.activated = t->info.minimised = false;
        const auto* begin = static_cast<const std::uint32_t*>(state->data);
        for (const std::uint32_t* s = begin; s < begin + state->size / sizeof(std::uint32_t); ++s) {
            if (*s == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED) t->info.activated = true;
            if (*s == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_MINIMIZED) t->info.minimised = true;
        }
    }
    static void OnToplevelDone(void*, zwlr_foreign_toplevel_handle_v1*) {}
    static void OnClosed(void* data, zwlr_foreign_toplevel_handle_v1* handle)
    {
        auto* self = static_cast<WlrAccess*>(data);
        self->m_toplevels.remove_if([&](const Toplevel& t) { return t.handle == handle; });
        zwlr_foreign_toplevel_handle_v1_destroy(handle);
    }
    static void OnParent(void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {}
    static constexpr zwlr_foreign_toplevel_handle_v1_listener kToplevelListener{
        OnTitle, OnAppId, OnOutputEnter, OnOutputLeave, OnState, OnToplevelDone, OnClosed, OnParent};

    wl_display* m_display = nullptr;
    wl_registry* m_registry = nullptr;
    wl_shm* m_shmGlobal = nullptr;
    wl_seat* m_seat = nullptr;
    std::list<Output> m_outputs; // listeners hold their addresses
    zxdg_output_manager_v1* m_xdgOutputManager = nullptr;
    OutputLayout m_layout;
    zwlr_screencopy_manager_v1* m_screencopy = nullptr;
    std::uint32_t m_screencopyVersion = 1;
    zwlr_virtual_pointer_manager_v1* m_pointerManager = nullptr;
    zwlr_virtual_pointer_v1* m_pointer = nullptr;
    zwp_virtual_keyboard_manager_v1* m_keyboardManager = nullptr;
    zwp_virtual_keyboard_v1* m_keyboard = nullptr;
    zwlr_foreign_toplevel_manager_v1* m_toplevelManager = nullptr;
    std::list<Toplevel> m_toplevels;
    WindowId m_nextId = 1; // 1 stands for the whole monitor
};

} // namespace

std::unique_ptr<WaylandAccess> OpenWlrAccess(std::string& error)
{
    auto access = std::make_unique<WlrAccess>();
    if (!access->Connect(error)) return nullptr;
    return access;
}
