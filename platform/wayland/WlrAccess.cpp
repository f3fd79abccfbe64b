#include "platform/wayland/WlrAccess.h"

#include "wlr-foreign-toplevel-management-unstable-v1-client.h"
#include "wlr-screencopy-unstable-v1-client.h"
#include "virtual-keyboard-unstable-v1-client.h"
#include "wlr-virtual-pointer-unstable-v1-client.h"

#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <chrono>
#include <cstring>
#include <functional>
#include <linux/input-event-codes.h>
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

struct Toplevel
{
    zwlr_foreign_toplevel_handle_v1* handle = nullptr;
    WaylandToplevel info;
};

class WlrAccess final : public WaylandAccess
{
  public:
    ~WlrAccess() override
    {
        m_shm.reset();
        for (Toplevel& t : m_toplevels) zwlr_foreign_toplevel_handle_v1_destroy(t.handle);
        if (m_toplevelManager) zwlr_foreign_toplevel_manager_v1_destroy(m_toplevelManager);
        if (m_keyboard) zwp_virtual_keyboard_v1_destroy(m_keyboard);
        if (m_keyboardManager) zwp_virtual_keyboard_manager_v1_destroy(m_keyboardManager);
        if (m_pointer) zwlr_virtual_pointer_v1_destroy(m_pointer);
        if (m_pointerManager) zwlr_virtual_pointer_manager_v1_destroy(m_pointerManager);
        if (m_screencopy) zwlr_screencopy_manager_v1_destroy(m_screencopy);
        if (m_output) wl_output_destroy(m_output);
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
        // Globals first, then what they announce (the output's mode, the windows).
        if (wl_display_roundtrip(m_display) < 0 || wl_display_roundtrip(m_display) < 0) {
            error = "the Wayland compositor closed the connection";
            return false;
        }
        if (!m_screencopy || !m_shmGlobal || !m_output) {
            error = "this Wayland compositor offers no wlroots screen copy (zwlr_screencopy_manager_v1)";
            return false;
        }
        if (!m_pointerManager || !m_seat) {
            error = "this Wayland compositor offers no wlroots virtual pointer (zwlr_virtual_pointer_v1)";
            return false;
        }
        m_pointer = m_pointerVersion >= 2
                        ? zwlr_virtual_pointer_manager_v1_create_virtual_pointer_with_output(m_pointerManager, m_seat,
                                                                                             m_output)
                        : zwlr_virtual_pointer_manager_v1_create_virtual_pointer(m_pointerManager, m_seat);
        if (wl_display_roundtrip(m_display) < 0 || m_mode.x <= 0 || m_mode.y <= 0) {
            error = "the Wayland compositor named no size for its output";
            return false;
        }
        return true;
    }

    std::string Name() const override { return "wlroots screencopy"; }
    Point MonitorSize() override { return m_mode; }
    double Scale() override { return m_scale; }

    // A copy waits for the compositor's next frame (a refresh period), so one frame of the whole
    // output serves every capture within that period until this program sends input: a cycle's
    // several captures cost one wait, and none of them is older than one frame.
    bool Capture(const Rect& rect, std::uint8_t* dest, std::ptrdiff_t stride) override
    {
        if (!FrameIsCurrent() && !CopyOutput()) return false;
        if (rect.left < 0 || rect.top < 0 || rect.right > int(m_shm->width) || rect.bottom > int(m_shm->height))
            return false;
        const bool swap = m_shm->format == WL_SHM_FORMAT_XBGR8888 || m_shm->format == WL_SHM_FORMAT_ABGR8888;
        const auto* base = static_cast<const std::uint8_t*>(m_shm->data);
        for (int y = 0; y < rect.Height(); ++y) {
            const int row = m_bYInvert ? int(m_shm->height) - 1 - (rect.top + y) : rect.top + y;
            const std::uint8_t* from = base + std::size_t(row) * m_shm->stride + std::size_t(rect.left) * 4;
            std::uint8_t* to = dest + y * stride;
            if (!swap) {
                std::memcpy(to, from, std::size_t(rect.Width()) * 4);
                continue;
            }
            for (int x = 0; x < rect.Width(); ++x, from += 4, to += 4) {
                to[0] = from[2];
                to[1] = from[1];
                to[2] = from[0];
                to[3] = 0;
            }
        }
        return true;
    }

    bool MovePointer(Point monitor) override
    {
        m_bFrameCurrent = false;
        zwlr_virtual_pointer_v1_motion_absolute(m_pointer, NowMs(), std::uint32_t(monitor.x), std::uint32_t(monitor.y),
                                                std::uint32_t(m_mode.x), std::uint32_t(m_mode.y));
        zwlr_virtual_pointer_v1_frame(m_pointer);
        // Processed before the next copy or press is asked for.
        return wl_display_roundtrip(m_display) >= 0;
    }

    bool SetButton(MouseButton button, bool down) override
    {
        m_bFrameCurrent = false;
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
        m_bFrameCurrent = false;
        zwp_virtual_keyboard_v1_key(m_keyboard, NowMs(), code,
                                    down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
        if (code == KEY_LEFTCTRL) zwp_virtual_keyboard_v1_modifiers(m_keyboard, down ? kControlMask : 0, 0, 0, 0);
        return wl_display_roundtrip(m_display) >= 0;
    }

    bool ListToplevels(std::vector<WaylandToplevel>& toplevels) override
    {
        if (!m_toplevelManager) return false;
        DispatchWaiting();
        toplevels.clear();
        for (const Toplevel& t : m_toplevels)
            if (!t.info.title.empty() || !t.info.appId.empty()) toplevels.push_back(t.info);
        return true;
    }

    bool Activate(WindowId id) override
    {
        for (const Toplevel& t : m_toplevels)
            if (t.info.id == id) {
                m_bFrameCurrent = false;
                zwlr_foreign_toplevel_handle_v1_activate(t.handle, m_seat);
                return wl_display_roundtrip(m_display) >= 0;
            }
        return false;
    }

  private:
    struct Frame
    {
        WlrAccess* owner = nullptr;
        zwlr_screencopy_frame_v1* frame = nullptr;
        bool ready = false, failed = false, yInvert = false, copied = false, shmOffered = false;
    };

    bool FrameIsCurrent() const
    {
        return m_bFrameCurrent && std::chrono::steady_clock::now() - m_frameAsked < m_refresh;
    }

    // Copies the whole output, in device pixels, into the shared buffer.
    bool CopyOutput()
    {
        m_bFrameCurrent = false;
        Frame frame;
        frame.owner = this;
        m_frameAsked = std::chrono::steady_clock::now();
        frame.frame = zwlr_screencopy_manager_v1_capture_output(m_screencopy, 0, m_output);
        zwlr_screencopy_frame_v1_add_listener(frame.frame, &kFrameListener, &frame);
        const bool done = DispatchUntil([&] { return frame.ready || frame.failed; }, kFrameTimeoutMs);
        zwlr_screencopy_frame_v1_destroy(frame.frame);
        if (!done || !frame.ready || !m_shm) return false;
        m_bYInvert = frame.yInvert;
        m_bFrameCurrent = true;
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

    bool EnsureBuffer(std::uint32_t format, std::uint32_t width, std::uint32_t height, std::uint32_t stride)
    {
        if (m_shm && m_shm->format == format && m_shm->width == width && m_shm->height == height &&
            m_shm->stride == stride)
            return true;
        m_shm.reset();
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
        m_shm = std::move(shm);
        return true;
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
        } else if (which == wl_output_interface.name && !self->m_output) {
            self->m_output = static_cast<wl_output*>(
                wl_registry_bind(registry, name, &wl_output_interface, std::min<std::uint32_t>(version, 2)));
            wl_output_add_listener(self->m_output, &kOutputListener, self);
        } else if (which == zwlr_screencopy_manager_v1_interface.name) {
            self->m_screencopyVersion = std::min<std::uint32_t>(version, 3);
            self->m_screencopy = static_cast<zwlr_screencopy_manager_v1*>(
                wl_registry_bind(registry, name, &zwlr_screencopy_manager_v1_interface, self->m_screencopyVersion));
        } else if (which == zwlr_virtual_pointer_manager_v1_interface.name) {
            self->m_pointerVersion = std::min<std::uint32_t>(version, 2);
            self->m_pointerManager = static_cast<zwlr_virtual_pointer_manager_v1*>(
                wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, self->m_pointerVersion));
        } else if (which == zwp_virtual_keyboard_manager_v1_interface.name) {
            self->m_keyboardManager = static_cast<zwp_virtual_keyboard_manager_v1*>(
                wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
        } else if (which == zwlr_foreign_toplevel_manager_v1_interface.name) {
            self->m_toplevelManager = static_cast<zwlr_foreign_toplevel_manager_v1*>(wl_registry_bind(
                registry, name, &zwlr_foreign_toplevel_manager_v1_interface, std::min<std::uint32_t>(version, 3)));
            zwlr_foreign_toplevel_manager_v1_add_listener(self->m_toplevelManager, &kToplevelManagerListener, self);
        }
    }
    static void OnGlobalRemove(void*, wl_registry*, std::uint32_t) {}
    static constexpr wl_registry_listener kRegistryListener{OnGlobal, OnGlobalRemove};

    static void OnGeometry(void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                           const char*, const char*, std::int32_t)
    {
    }
    static void OnMode(void* data, wl_output*, std::uint32_t flags, std::int32_t width, std::int32_t height,
                       std::int32_t refreshMilliHz)
    {
        if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
        auto* self = static_cast<WlrAccess*>(data);
        self->m_mode = {width, height};
        if (refreshMilliHz > 0) self->m_refresh = std::chrono::microseconds(1'000'000'000LL / refreshMilliHz);
    }
    static void OnOutputDone(void*, wl_output*) {}
    static void OnOutputScale(void* data, wl_output*, std::int32_t factor)
    {
        static_cast<WlrAccess*>(data)->m_scale = std::max(factor, 1);
    }
    static void OnOutputText(void*, wl_output*, const char*) {}
    static constexpr wl_output_listener kOutputListener{OnGeometry,    OnMode,       OnOutputDone,
                                                        OnOutputScale, OnOutputText, OnOutputText};

    static void OnBuffer(void* data, zwlr_screencopy_frame_v1* frame, std::uint32_t format, std::uint32_t width,
                         std::uint32_t height, std::uint32_t stride)
    {
        auto* f = static_cast<Frame*>(data);
        const bool usable = format == WL_SHM_FORMAT_XRGB8888 || format == WL_SHM_FORMAT_ARGB8888 ||
                            format == WL_SHM_FORMAT_XBGR8888 || format == WL_SHM_FORMAT_ABGR8888;
        if (!usable || !f->owner->EnsureBuffer(format, width, height, stride)) return;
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
        zwlr_screencopy_frame_v1_copy(frame, f->owner->m_shm->buffer);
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
    static void OnOutputEnter(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
    static void OnOutputLeave(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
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
    wl_output* m_output = nullptr;
    zwlr_screencopy_manager_v1* m_screencopy = nullptr;
    std::uint32_t m_screencopyVersion = 1;
    zwlr_virtual_pointer_manager_v1* m_pointerManager = nullptr;
    std::uint32_t m_pointerVersion = 1;
    zwlr_virtual_pointer_v1* m_pointer = nullptr;
    zwp_virtual_keyboard_manager_v1* m_keyboardManager = nullptr;
    zwp_virtual_keyboard_v1* m_keyboard = nullptr;
    zwlr_foreign_toplevel_manager_v1* m_toplevelManager = nullptr;
    std::list<Toplevel> m_toplevels;
    WindowId m_nextId = 1; // 1 stands for the whole monitor
    Point m_mode;
    int m_scale = 1;
    std::unique_ptr<ShmBuffer> m_shm;
    std::chrono::steady_clock::duration m_refresh = std::chrono::microseconds(16'667);
    std::chrono::steady_clock::time_point m_frameAsked;
    bool m_bFrameCurrent = false; // m_shm holds a frame no input has changed since
    bool m_bYInvert = false;
};

} // namespace

std::unique_ptr<WaylandAccess> OpenWlrAccess(std::string& error)
{
    auto access = std::make_unique<WlrAccess>();
    if (!access->Connect(error)) return nullptr;
    return access;
}
