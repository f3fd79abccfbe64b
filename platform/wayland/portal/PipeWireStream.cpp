#include "platform/wayland/portal/PipeWireStream.h"

#include <pipewire/pipewire.h>
#include <spa/buffer/meta.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

PortalPixelLayout LayoutOf(std::uint32_t format)
{
    switch (format) {
    case SPA_VIDEO_FORMAT_BGRx: return PortalPixelLayout::BGRx;
    case SPA_VIDEO_FORMAT_BGRA: return PortalPixelLayout::BGRA;
    case SPA_VIDEO_FORMAT_RGBx: return PortalPixelLayout::RGBx;
    case SPA_VIDEO_FORMAT_RGBA: return PortalPixelLayout::RGBA;
    case SPA_VIDEO_FORMAT_xRGB: return PortalPixelLayout::xRGB;
    case SPA_VIDEO_FORMAT_ARGB: return PortalPixelLayout::ARGB;
    case SPA_VIDEO_FORMAT_xBGR: return PortalPixelLayout::xBGR;
    case SPA_VIDEO_FORMAT_ABGR: return PortalPixelLayout::ABGR;
    default: return PortalPixelLayout::Unknown;
    }
}

// The formats we take, BGRx first since it needs no shuffling. No modifiers are offered, so the
// producer sends memory buffers rather than DMA-BUFs we might not be able to map.
const spa_pod* BuildFormats(spa_pod_builder& b)
{
    spa_pod_frame object{}, choice{};
    spa_pod_builder_push_object(&b, &object, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat);
    spa_pod_builder_prop(&b, SPA_FORMAT_mediaType, 0);
    spa_pod_builder_id(&b, SPA_MEDIA_TYPE_video);
    spa_pod_builder_prop(&b, SPA_FORMAT_mediaSubtype, 0);
    spa_pod_builder_id(&b, SPA_MEDIA_SUBTYPE_raw);
    spa_pod_builder_prop(&b, SPA_FORMAT_VIDEO_format, 0);
    spa_pod_builder_push_choice(&b, &choice, SPA_CHOICE_Enum, 0);
    spa_pod_builder_id(&b, SPA_VIDEO_FORMAT_BGRx); // the preferred one, then the alternatives
    for (std::uint32_t f : {SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRA, SPA_VIDEO_FORMAT_RGBx, SPA_VIDEO_FORMAT_RGBA,
                            SPA_VIDEO_FORMAT_xRGB, SPA_VIDEO_FORMAT_ARGB, SPA_VIDEO_FORMAT_xBGR, SPA_VIDEO_FORMAT_ABGR})
        spa_pod_builder_id(&b, f);
    spa_pod_builder_pop(&b, &choice);
    spa_pod_builder_prop(&b, SPA_FORMAT_VIDEO_size, 0);
    spa_pod_builder_push_choice(&b, &choice, SPA_CHOICE_Range, 0);
    spa_pod_builder_rectangle(&b, 1280, 1024);
    spa_pod_builder_rectangle(&b, 1, 1);
    spa_pod_builder_rectangle(&b, 16384, 16384);
    spa_pod_builder_pop(&b, &choice);
    spa_pod_builder_prop(&b, SPA_FORMAT_VIDEO_framerate, 0);
    spa_pod_builder_fraction(&b, 0, 1); // variable: frames come on damage
    spa_pod_builder_prop(&b, SPA_FORMAT_VIDEO_maxFramerate, 0);
    spa_pod_builder_push_choice(&b, &choice, SPA_CHOICE_Range, 0);
    spa_pod_builder_fraction(&b, 30, 1);
    spa_pod_builder_fraction(&b, 0, 1);
    spa_pod_builder_fraction(&b, 60, 1);
    spa_pod_builder_pop(&b, &choice);
    return static_cast<const spa_pod*>(spa_pod_builder_pop(&b, &object));
}

} // namespace

struct PipeWireStream::Impl
{
    pw_thread_loop* loop = nullptr;
    pw_context* context = nullptr;
    pw_core* core = nullptr;
    pw_stream* stream = nullptr;
    spa_hook coreListener{};
    spa_hook streamListener{};
    pw_core_events coreEvents{};
    pw_stream_events streamEvents{};

    // Guarded by the loop's lock.
    PortalPixelLayout layout = PortalPixelLayout::Unknown;
    int width = 0, height = 0;
    pw_buffer* held = nullptr; // the newest frame, kept from the producer until a newer one
    std::uint64_t frames = 0;
    std::string failure;

    ~Impl()
    {
        if (loop) pw_thread_loop_stop(loop);
        if (stream) pw_stream_destroy(stream);
        if (core) pw_core_disconnect(core);
        if (context) pw_context_destroy(context);
        if (loop) pw_thread_loop_destroy(loop);
    }

    static void OnCoreError(void* data, std::uint32_t id, int, int res, const char* message)
    {
        auto* self = static_cast<Impl*>(data);
        if (id != PW_ID_CORE) return;
        self->failure = std::string("PipeWire: ") + (message ? message : std::strerror(-res));
        pw_thread_loop_signal(self->loop, false);
    }

    static void OnState(void* data, pw_stream_state, pw_stream_state state, const char* error)
    {
        auto* self = static_cast<Impl*>(data);
        if (state == PW_STREAM_STATE_ERROR)
            self->failure = std::string("the screen stream failed: ") + (error ? error : "no reason given");
        else if (state == PW_STREAM_STATE_UNCONNECTED)
            self->failure = "the screen stream was closed";
        else
            return;
        pw_thread_loop_signal(self->loop, false);
    }

    static void OnParamChanged(void* data, std::uint32_t id, const spa_pod* param)
    {
        auto* self = static_cast<Impl*>(data);
        if (id != SPA_PARAM_Format || !param) return;
        std::uint32_t mediaType = 0, mediaSubtype = 0;
        spa_video_info_raw raw{};
        if (spa_format_parse(param, &mediaType, &mediaSubtype) < 0 || mediaType != SPA_MEDIA_TYPE_video ||
            mediaSubtype != SPA_MEDIA_SUBTYPE_raw || spa_format_video_raw_parse(param, &raw) < 0)
            return;
        self->layout = LayoutOf(raw.format);
        self->width = static_cast<int>(raw.size.width);
        self->height = static_cast<int>(raw.size.height);

        // Memory buffers only, each with a header telling whether the frame is whole.
        std::uint8_t buffer[512];
        spa_pod_builder b{};
        spa_pod_builder_init(&b, buffer, sizeof buffer);
        const spa_pod* params[2];
        spa_pod_frame object{}, choice{};
        spa_pod_builder_push_object(&b, &object, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers);
        spa_pod_builder_prop(&b, SPA_PARAM_BUFFERS_dataType, 0);
        spa_pod_builder_push_choice(&b, &choice, SPA_CHOICE_Flags, 0);
        spa_pod_builder_int(&b, (1 << SPA_DATA_MemPtr) | (1 << SPA_DATA_MemFd));
        spa_pod_builder_pop(&b, &choice);
        params[0] = static_cast<const spa_pod*>(spa_pod_builder_pop(&b, &object));
        spa_pod_builder_push_object(&b, &object, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta);
        spa_pod_builder_prop(&b, SPA_PARAM_META_type, 0);
        spa_pod_builder_id(&b, SPA_META_Header);
        spa_pod_builder_prop(&b, SPA_PARAM_META_size, 0);
        spa_pod_builder_int(&b, static_cast<std::int32_t>(sizeof(spa_meta_header)));
        params[1] = static_cast<const spa_pod*>(spa_pod_builder_pop(&b, &object));
        pw_stream_update_params(self->stream, params, 2);
    }

    static void OnRemoveBuffer(void* data, pw_buffer* buffer)
    {
        auto* self = static_cast<Impl*>(data);
        if (self->held == buffer) self->held = nullptr;
    }

    static bool Usable(const pw_buffer* b)
    {
        const spa_buffer* buf = b->buffer;
        if (!buf || buf->n_datas < 1) return false;
        const spa_data& d = buf->datas[0];
        // An unmapped buffer (a DMA-BUF we could not map) has no data pointer.
        if (!d.data || !d.chunk || d.chunk->size == 0 || (d.chunk->flags & SPA_CHUNK_FLAG_CORRUPTED)) return false;
        auto* header = static_cast<const spa_meta_header*>(
            spa_buffer_find_meta_data(buf, SPA_META_Header, sizeof(spa_meta_header)));
        return !(header && (header->flags & SPA_META_HEADER_FLAG_CORRUPTED));
    }

    static void OnProcess(void* data)
    {
        auto* self = static_cast<Impl*>(data);
        pw_buffer* newest = nullptr;
        while (pw_buffer* b = pw_stream_dequeue_buffer(self->stream)) {
            if (newest) pw_stream_queue_buffer(self->stream, newest);
            newest = b;
        }
        if (!newest) return;
        if (!Usable(newest)) {
            pw_stream_queue_buffer(self->stream, newest);
            return;
        }
        if (self->held) pw_stream_queue_buffer(self->stream, self->held);
        self->held = newest;
        ++self->frames;
        pw_thread_loop_signal(self->loop, false);
    }

    // Waits under the loop's lock until `done` or the time is up; true when done.
    template <class F> bool WaitUntil(int timeoutMs, F done)
    {
        if (done()) return true;
        if (timeoutMs <= 0) return false;
        timespec until{};
        pw_thread_loop_get_time(loop, &until, static_cast<std::int64_t>(timeoutMs) * SPA_NSEC_PER_MSEC);
        while (!done() && failure.empty())
            if (pw_thread_loop_timed_wait_full(loop, &until) != 0) break;
        return done();
    }
};

PipeWireStream::PipeWireStream(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
PipeWireStream::~PipeWireStream() = default;

std::unique_ptr<PipeWireStream> PipeWireStream::Connect(int fd, std::uint32_t node, std::string& error)
{
    pw_init(nullptr, nullptr);
    auto impl = std::make_unique<Impl>();
    Impl* s = impl.get();
    s->loop = pw_thread_loop_new("quorrel-screen", nullptr);
    if (s->loop) s->context = pw_context_new(pw_thread_loop_get_loop(s->loop), nullptr, 0);
    if (!s->context) {
        if (fd >= 0) close(fd);
        error = "cannot set up PipeWire";
        return nullptr;
    }
    if (pw_thread_loop_start(s->loop) < 0) {
        if (fd >= 0) close(fd);
        error = "cannot start PipeWire's thread";
        return nullptr;
    }
    pw_thread_loop_lock(s->loop);
    s->core = fd >= 0 ? pw_context_connect_fd(s->context, fd, nullptr, 0) : pw_context_connect(s->context, nullptr, 0);
    if (!s->core) {
        const int why = errno;
        pw_thread_loop_unlock(s->loop);
        error = std::string("cannot connect to PipeWire: ") + std::strerror(why);
        return nullptr;
    }
    s->coreEvents.version = PW_VERSION_CORE_EVENTS;
    s->coreEvents.error = &Impl::OnCoreError;
    // pw_core_add_listener is a GNU statement expression.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#ifdef __clang__
#pragma clang diagnostic ignored "-Wgnu-statement-expression"
#endif
    pw_core_add_listener(s->core, &s->coreListener, &s->coreEvents, s);
#pragma GCC diagnostic pop
    s->stream = pw_stream_new(s->core, "Quorrel screen",
                              pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY, "Capture",
                                                PW_KEY_MEDIA_ROLE, "Screen", nullptr));
    if (!s->stream) {
        pw_thread_loop_unlock(s->loop);
        error = "cannot create a PipeWire stream";
        return nullptr;
    }
    s->streamEvents.version = PW_VERSION_STREAM_EVENTS;
    s->streamEvents.state_changed = &Impl::OnState;
    s->streamEvents.param_changed = &Impl::OnParamChanged;
    s->streamEvents.remove_buffer = &Impl::OnRemoveBuffer;
    s->streamEvents.process = &Impl::OnProcess;
    pw_stream_add_listener(s->stream, &s->streamListener, &s->streamEvents, s);
    std::uint8_t buffer[1024];
    spa_pod_builder b{};
    spa_pod_builder_init(&b, buffer, sizeof buffer);
    const spa_pod* params[1] = {BuildFormats(b)};
    const int r = pw_stream_connect(s->stream, PW_DIRECTION_INPUT, node,
                                    static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS),
                                    params, 1);
    pw_thread_loop_unlock(s->loop);
    if (r < 0) {
        error = std::string("cannot connect to the screen stream: ") + std::strerror(-r);
        return nullptr;
    }
    return std::unique_ptr<PipeWireStream>(new PipeWireStream(std::move(impl)));
}

bool PipeWireStream::WaitForFrame(int timeoutMs)
{
    pw_thread_loop_lock(impl_->loop);
    const bool got = impl_->WaitUntil(timeoutMs, [&] { return impl_->held != nullptr; });
    pw_thread_loop_unlock(impl_->loop);
    return got;
}

Point PipeWireStream::FrameSize()
{
    pw_thread_loop_lock(impl_->loop);
    const Point size{impl_->width, impl_->height};
    pw_thread_loop_unlock(impl_->loop);
    return size;
}

bool PipeWireStream::Copy(const Rect& rect, std::uint8_t* dest, std::ptrdiff_t stride, int freshMs, int firstMs)
{
    Impl& s = *impl_;
    pw_thread_loop_lock(s.loop);
    const std::uint64_t before = s.frames;
    bool ok = s.WaitUntil(firstMs, [&] { return s.held != nullptr; });
    if (ok && s.frames == before) s.WaitUntil(freshMs, [&] { return s.frames != before; });
    if (ok) ok = s.held != nullptr; // the format may have changed while waiting
    if (ok) {
        const spa_data& d = s.held->buffer->datas[0];
        PortalFrameView frame;
        const std::uint32_t offset = d.maxsize ? d.chunk->offset % d.maxsize : 0;
        frame.data = static_cast<const std::uint8_t*>(d.data) + offset;
        frame.stride = d.chunk->stride > 0 ? d.chunk->stride : static_cast<std::ptrdiff_t>(s.width) * 4;
        frame.width = s.width;
        frame.height = s.height;
        frame.layout = s.layout;
        // Never read past the buffer, whatever the chunk claims.
        const std::ptrdiff_t needed = frame.stride * (s.height - 1) + static_cast<std::ptrdiff_t>(s.width) * 4;
        ok = needed <= static_cast<std::ptrdiff_t>(d.maxsize - offset) && CopyFrameAsBgrx(frame, rect, dest, stride);
    }
    pw_thread_loop_unlock(s.loop);
    return ok;
}

std::string PipeWireStream::Failure()
{
    pw_thread_loop_lock(impl_->loop);
    std::string failure = impl_->failure;
    pw_thread_loop_unlock(impl_->loop);
    return failure;
}

std::uint64_t PipeWireStream::FramesSeen()
{
    pw_thread_loop_lock(impl_->loop);
    const std::uint64_t frames = impl_->frames;
    pw_thread_loop_unlock(impl_->loop);
    return frames;
}
