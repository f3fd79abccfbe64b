// PipeWireStream against a real PipeWire (with WirePlumber to link, on a private bus and runtime
// dir) and a video source the test makes: formats are agreed, frames are converted, a capture
// takes a frame newer than itself when one comes and the held one when the screen is still.
#include "platform/wayland/portal/PipeWireStream.h"
#include "platform/wayland/portal/PortalAccess.h"
#include "platform/wayland/portal/PortalSession.h"
#include "tests/platform/PortalFake.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <pipewire/pipewire.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Frame size shared by the source's format, its buffer size and stride, and the expected
// FrameSize. At 4 bytes a pixel, a row is 64 bytes and a frame is 16 * 8 * 4 = 512 bytes.
constexpr int kWidth = 16, kHeight = 8;

// Forks and runs `program` from PATH, with stdout and stderr both going to `logFile`. The parent
// gets the child's pid, or -1 if fork failed; TearDownTestSuite kills only pids above zero.
pid_t Spawn(const char* program, const std::string& logFile)
{
    const pid_t pid = fork();
    if (pid == 0) {
        // The child gets SIGTERM when the test process dies, so a crashed test leaves no daemon
        // running on the temporary runtime dir.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int log = open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (log >= 0) {
            dup2(log, 1);
            dup2(log, 2);
        }
        execlp(program, program, static_cast<char*>(nullptr));
        // Reached only when exec failed. _exit leaves the child without running the parent's
        // atexit handlers, and 127 is the exit status the shell uses for a command it cannot run.
        _exit(127);
    }
    return pid;
}

// A video source node: RGBx frames whose pixel (x, y) is red `shade`, green x, blue y. Like a
// compositor's screen cast it sends a frame only when there is a new one (the graph's driver
// asks every cycle).
class Source
{
  public:
    // Callbacks run on the thread loop's own thread, so each stream call from the test thread here
    // and in Node and Send is made under pw_thread_loop_lock. If the core cannot connect, stream_
    // stays null and Node returns SPA_ID_INVALID.
    Source()
    {
        loop_ = pw_thread_loop_new("test-source", nullptr);
        context_ = pw_context_new(pw_thread_loop_get_loop(loop_), nullptr, 0);
        pw_thread_loop_start(loop_);
        pw_thread_loop_lock(loop_);
        core_ = pw_context_connect(context_, nullptr, 0);
        if (core_) {
            stream_ = pw_stream_new(core_, "test screen",
                                    pw_properties_new(PW_KEY_MEDIA_CLASS, "Video/Source", PW_KEY_MEDIA_TYPE, "Video",
                                                      PW_KEY_MEDIA_CATEGORY, "Source", nullptr));
            events_.version = PW_VERSION_STREAM_EVENTS;
            events_.param_changed = &Source::OnParamChanged;
            events_.process = &Source::OnProcess;
            pw_stream_add_listener(stream_, &listener_, &events_, this);
            std::uint8_t buffer[512];
            spa_pod_builder b{};
            spa_pod_builder_init(&b, buffer, sizeof buffer);
            spa_pod_frame object{};
            // Offers exactly one format: raw RGBx at 16x8, with a variable rate (framerate 0/1) of
            // at most 60 frames a second.
            spa_pod_builder_push_object(&b, &object, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat);
            spa_pod_builder_prop(&b, SPA_FORMAT_mediaType, 0);
            spa_pod_builder_id(&b, SPA_MEDIA_TYPE_video);
            spa_pod_builder_prop(&b, SPA_FORMAT_mediaSubtype, 0);
            spa_pod_builder_id(&b, SPA_MEDIA_SUBTYPE_raw);
            spa_pod_builder_prop(&b, SPA_FORMAT_VIDEO_format, 0);
            spa_pod_builder_id(&b, SPA_VIDEO_FORMAT_RGBx);
            spa_pod_builder_prop(&b, SPA_FORMAT_VIDEO_size, 0);
            spa_pod_builder_rectangle(&b, kWidth, kHeight);
            spa_pod_builder_prop(&b, SPA_FORMAT_VIDEO_framerate, 0);
            spa_pod_builder_fraction(&b, 0, 1);
            spa_pod_builder_prop(&b, SPA_FORMAT_VIDEO_maxFramerate, 0);
            spa_pod_builder_fraction(&b, 60, 1);
            const spa_pod* params[1] = {static_cast<const spa_pod*>(spa_pod_builder_pop(&b, &object))};
            // MAP_BUFFERS makes the buffer memory appear mapped in datas[0].data, which OnProcess
            // writes into.
            pw_stream_connect(stream_, PW_DIRECTION_OUTPUT, PW_ID_ANY,
                              PW_STREAM_FLAG_MAP_BUFFERS,
                              params, 1);
        }
        pw_thread_loop_unlock(loop_);
    }
    ~Source()
    {
        // The loop is stopped first, so no callback can run on its thread while the stream, core
        // and context are torn down.
        pw_thread_loop_stop(loop_);
        if (stream_) pw_stream_destroy(stream_);
        if (core_) pw_core_disconnect(core_);
        pw_context_destroy(context_);
        pw_thread_loop_destroy(loop_);
    }

    // Polls up to 100 times at 20 ms, about 2 s, for the node id the server gives the stream after
    // connecting. Returns SPA_ID_INVALID if none comes by then.
    std::uint32_t Node()
    {
        for (int i = 0; i < 100; ++i) {
            pw_thread_loop_lock(loop_);
            const std::uint32_t id = stream_ ? pw_stream_get_node_id(stream_) : SPA_ID_INVALID;
            pw_thread_loop_unlock(loop_);
            if (id != SPA_ID_INVALID) return id;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return SPA_ID_INVALID;
    }

    // Sends one frame of `shade`; false until the consumer is linked and buffers exist.
    bool Send(std::uint8_t shade)
    {
        // sent_ is read before the request is published, so a frame written by OnProcess right
        // after the unlock still counts. The wait below lasts at most 50 * 10 ms = 500 ms.
        const std::uint64_t before = sent_;
        pw_thread_loop_lock(loop_);
        // shade_ and pending_ are set under the loop lock because OnProcess reads and clears them
        // on the loop's thread.
        shade_ = shade;
        pending_ = true;
        pw_thread_loop_unlock(loop_);
        for (int i = 0; i < 50 && sent_ == before; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return sent_ != before;
    }

  private:
    // Answers the agreed format with a Buffers param: 4 buffers of one 512-byte block with a
    // 64-byte stride, in memfd memory only. Any other param id, or a cleared format (null param),
    // is ignored.
    static void OnParamChanged(void* data, std::uint32_t id, const spa_pod* param)
    {
        auto* self = static_cast<Source*>(data);
        if (id != SPA_PARAM_Format || !param) return;
        std::uint8_t buffer[256];
        spa_pod_builder b{};
        spa_pod_builder_init(&b, buffer, sizeof buffer);
        spa_pod_frame object{}, choice{};
        spa_pod_builder_push_object(&b, &object, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers);
        spa_pod_builder_prop(&b, SPA_PARAM_BUFFERS_buffers, 0);
        spa_pod_builder_int(&b, 4);
        spa_pod_builder_prop(&b, SPA_PARAM_BUFFERS_blocks, 0);
        spa_pod_builder_int(&b, 1);
        spa_pod_builder_prop(&b, SPA_PARAM_BUFFERS_size, 0);
        spa_pod_builder_int(&b, kWidth * kHeight * 4);
        spa_pod_builder_prop(&b, SPA_PARAM_BUFFERS_stride, 0);
        spa_pod_builder_int(&b, kWidth * 4);
        spa_pod_builder_prop(&b, SPA_PARAM_BUFFERS_dataType, 0);
        // dataType is a bit mask wrapped in a Flags choice; only the MemFd bit is set.
        spa_pod_builder_push_choice(&b, &choice, SPA_CHOICE_Flags, 0);
        spa_pod_builder_int(&b, 1 << SPA_DATA_MemFd);
        spa_pod_builder_pop(&b, &choice);
        const spa_pod* params[1] = {static_cast<const spa_pod*>(spa_pod_builder_pop(&b, &object))};
        pw_stream_update_params(self->stream_, params, 1);
    }

    // Runs every graph cycle but writes only when Send has set pending_, so an unchanged screen
    // yields no buffer. A buffer without mapped memory goes back with pending_ still set, so the
    // frame is written on a later cycle.
    static void OnProcess(void* data)
    {
        auto* self = static_cast<Source*>(data);
        if (!self->pending_) return;
        pw_buffer* b = pw_stream_dequeue_buffer(self->stream_);
        if (!b) return;
        spa_data& d = b->buffer->datas[0];
        if (d.data) {
            auto* p = static_cast<std::uint8_t*>(d.data);
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) {
                    // Row y starts y * 64 bytes in and pixel x another x * 4. For example, pixel
                    // (5, 3) begins at byte 3 * 64 + 20 = 212.
                    std::uint8_t* px = p + y * kWidth * 4 + x * 4;
                    px[0] = self->shade_; // R
                    px[1] = static_cast<std::uint8_t>(x);
                    px[2] = static_cast<std::uint8_t>(y);
                    px[3] = 0xff;
                }
            d.chunk->offset = 0;
            d.chunk->size = kWidth * kHeight * 4;
            d.chunk->stride = kWidth * 4;
            // sent_ is atomic because Send polls it from the test thread without taking the loop
            // lock.
            ++self->sent_;
            self->pending_ = false;
        }
        pw_stream_queue_buffer(self->stream_, b);
    }

    pw_thread_loop* loop_ = nullptr;
    pw_context* context_ = nullptr;
    pw_core* core_ = nullptr;
    pw_stream* stream_ = nullptr;
    spa_hook listener_{};
    pw_stream_events events_{};
    std::uint8_t shade_ = 0;
    bool pending_ = false;
    std::atomic<std::uint64_t> sent_{0};
};

// One PipeWire and one WirePlumber serve the whole suite. They run in a temporary runtime dir and
// on a private bus, both set through the environment before pw_init, so every Source and
// PipeWireStream in these tests reaches them.
class PortalPipeWire : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        bus_ = new PrivateBus();
        char dir[] = "/tmp/quorrel-gn-pw-XXXXXX";
        // If the bus is down or the dir cannot be made, nothing is started and dir_ stays empty.
        // SetUp then fails every test because no socket exists at "/pipewire-0".
        if (!bus_->Running() || !mkdtemp(dir)) return;
        dir_ = dir;
        setenv("XDG_RUNTIME_DIR", dir, 1);
        setenv("PIPEWIRE_RUNTIME_DIR", dir, 1);
        setenv("DBUS_SESSION_BUS_ADDRESS", bus_->Address().c_str(), 1);
        pipewire_ = Spawn("pipewire", dir_ + "/pipewire.log");
        // Waits up to 100 * 50 ms = 5 s for the server's socket to appear, so WirePlumber only
        // starts once there is a server to reach.
        for (int i = 0; i < 100 && access((dir_ + "/pipewire-0").c_str(), F_OK) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        wireplumber_ = Spawn("wireplumber", dir_ + "/wireplumber.log");
        pw_init(nullptr, nullptr);
    }
    static void TearDownTestSuite()
    {
        // WirePlumber is stopped before PipeWire, and each child is reaped by waitpid so none
        // stays behind.
        for (pid_t pid : {wireplumber_, pipewire_})
            if (pid > 0) {
                kill(pid, SIGTERM);
                waitpid(pid, nullptr, 0);
            }
        delete bus_;
        // Removes the directory only when mkdtemp made one.
        if (!dir_.empty()) std::system(("rm -rf '" + dir_ + "'").c_str());
    }
    void SetUp() override { ASSERT_EQ(access((dir_ + "/pipewire-0").c_str(), F_OK), 0) << "pipewire did not start"; }

    // A source and a stream linked to it, with the first frame (of `shade`) through.
    bool Link(Source& source, std::unique_ptr<PipeWireStream>& stream, std::uint8_t shade)
    {
        const std::uint32_t node = source.Node();
        if (node == SPA_ID_INVALID) return false;
        std::string error;
        stream = PipeWireStream::Connect(-1, node, error);
        if (!stream) {
            ADD_FAILURE() << error;
            return false;
        }
        // WirePlumber links the two; until then there is no buffer to send.
        for (int i = 0; i < 100; ++i) {
            if (source.Send(shade) && stream->WaitForFrame(100)) return true;
        }
        ADD_FAILURE() << "no frame came through: " << stream->Failure();
        return false;
    }

    static PrivateBus* bus_;
    static std::string dir_;
    static pid_t pipewire_, wireplumber_;
};

PrivateBus* PortalPipeWire::bus_ = nullptr;
std::string PortalPipeWire::dir_;
pid_t PortalPipeWire::pipewire_ = -1;
pid_t PortalPipeWire::wireplumber_ = -1;

TEST_F(PortalPipeWire, FramesArriveConvertedToBgrx)
{
    Source source;
    std::unique_ptr<PipeWireStream> stream;
    ASSERT_TRUE(Link(source, stream, 0x40));
    EXPECT_EQ(stream->FrameSize(), (Point{kWidth, kHeight}));
    // Room for 3 x 2 pixels at 4 bytes each, filled with 0x77 so any byte left unwritten shows up.
    std::vector<std::uint8_t> out(3 * 2 * 4, 0x77);
    ASSERT_TRUE(stream->Copy(Rect{5, 3, 8, 5}, out.data(), 3 * 4, 0, 200));
    // Rect{5, 3, 8, 5} covers x 5..7 on rows 3..4, and each pixel comes out as blue y, green x,
    // red shade, fourth byte 0. For example, source pixel (5, 3), stored as R 0x40, G 5, B 3,
    // reads back as 3, 5, 0x40, 0.
    const std::vector<std::uint8_t> expected = {3, 5, 0x40, 0, 3, 6, 0x40, 0, 3, 7, 0x40, 0,
                                                4, 5, 0x40, 0, 4, 6, 0x40, 0, 4, 7, 0x40, 0};
    EXPECT_EQ(out, expected);
    // A right edge of 17 passes the frame's 16 columns.
    EXPECT_FALSE(stream->Copy(Rect{10, 0, kWidth + 1, 1}, out.data(), 4, 0, 0)) << "outside the frame";
}

TEST_F(PortalPipeWire, CaptureTakesTheNewerFrameOrTheStillOne)
{
    Source source;
    std::unique_ptr<PipeWireStream> stream;
    ASSERT_TRUE(Link(source, stream, 0x10));
    std::uint8_t pixel[4] = {};

    // A frame sent while the capture waits is the one it copies.
    std::thread later([&] {
        // The 50 ms delay lets Copy begin waiting before the new frame is sent; a copy of the held
        // 0x10 frame would fail the check below.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        source.Send(0x20);
    });
    ASSERT_TRUE(stream->Copy(Rect{0, 0, 1, 1}, pixel, 4, 2000, 200));
    later.join();
    // pixel[2] is the red byte in BGRx, which carries the shade.
    EXPECT_EQ(pixel[2], 0x20);

    // With no frame coming (a still screen), the held frame is current.
    const std::uint64_t seen = stream->FramesSeen();
    ASSERT_TRUE(stream->Copy(Rect{0, 0, 1, 1}, pixel, 4, 50, 200));
    EXPECT_EQ(pixel[2], 0x20);
    // An unchanged FramesSeen shows that the still, held frame was copied and no new one arrived.
    EXPECT_EQ(stream->FramesSeen(), seen);

    // More frames than the source has buffers: each older one went back to it, so none ran out,
    // and the capture, which may see the last one come, copies the newest.
    for (int shade = 0x30; shade <= 0x3a; ++shade) ASSERT_TRUE(source.Send(static_cast<std::uint8_t>(shade)));
    ASSERT_TRUE(stream->Copy(Rect{0, 0, 1, 1}, pixel, 4, 200, 200));
    EXPECT_EQ(pixel[2], 0x3a);
}

// The whole way in over the fake portal and this PipeWire: the portal's stream is logical
// pixels at half the frame's size, as on a 200 % monitor.
TEST_F(PortalPipeWire, AccessSpeaksDevicePixelsAndStreamCoordinates)
{
    Source source;
    FakePortal::Behaviour behaviour;
    behaviour.node = source.Node();
    // The portal reports 8x4 for 16x8 frames, from which the access derives a scale of 2.0.
    behaviour.width = kWidth / 2;
    behaviour.height = kHeight / 2;
    behaviour.pipewireSocket = dir_ + "/pipewire-0";
    FakePortal fake(bus_->Address(), behaviour);
    ASSERT_TRUE(fake.Ready());
    PortalSessionOptions options;
    options.busAddress = bus_->Address();
    std::string error;
    std::atomic<bool> opened{false};
    // Frames keep coming until OpenPortalAccess returns, so the stream it links has a frame to
    // receive whenever it connects.
    std::thread frames([&] {
        while (!opened) source.Send(0x60);
    });
    auto access = OpenPortalAccess(options, error);
    opened = true;
    frames.join();
    ASSERT_TRUE(access) << error;

    EXPECT_EQ(access->Name(), "ScreenCast portal");
    // Monitors are in device pixels, so the one monitor is the whole 16x8 frame.
    EXPECT_EQ(access->Monitors(), (std::vector<Rect>{{0, 0, kWidth, kHeight}}));
    EXPECT_DOUBLE_EQ(access->Scale(), 2.0);
    std::uint8_t pixel[4] = {};
    // Covers the single pixel (9, 5): blue is y = 5, green is x = 9, red is the 0x60 shade.
    ASSERT_TRUE(access->Capture(Rect{9, 5, 10, 6}, pixel, 4));
    EXPECT_EQ(pixel[0], 5);
    EXPECT_EQ(pixel[1], 9);
    EXPECT_EQ(pixel[2], 0x60);

    // Device point (10, 6) halves to stream coordinates 5 3, as the first expected input line
    // shows.
    EXPECT_TRUE(access->MovePointer(Point{10, 6}));
    EXPECT_TRUE(access->SetButton(MouseButton::Right, true));
    EXPECT_TRUE(access->SetButton(MouseButton::Middle, false));
    EXPECT_TRUE(access->SetKey(vk::kZero, true));
    EXPECT_TRUE(access->SetKey(vk::kControl, false));
    EXPECT_FALSE(access->SetKey(0x41, true)) << "only Ctrl and 0 have codes";
    // These are evdev codes: 273 and 274 are the right and middle buttons, 11 is the 0 key, 29 is
    // left Ctrl.
    EXPECT_THAT(fake.Input(), ::testing::ElementsAre("motion " + std::to_string(behaviour.node) + " 5 3",
                                                     "button 273 1", "button 274 0", "key 11 1", "key 29 0"));
}

} // namespace
