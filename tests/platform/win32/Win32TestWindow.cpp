/*
 * Runs a shown top-level window on a thread of its own and lets tests see what it drew and where
 * it was pressed. The constructor fills a top-down pixel buffer from PixelAt, then starts a thread
 * that registers the class, creates and shows the window, returns the handle through a promise and
 * pumps messages. The window procedure finds Impl through the window's user data, records
 * left-button presses under the mutex, paints the buffer, and runs functions sent as WM_APP. The
 * destructor sends a destroy-and-quit action, then joins the thread.
 */
#include "tests/platform/win32/Win32TestWindow.h"

#include "platform/win32/WideText.h"

#include <windows.h>

#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>

struct Win32TestWindow::Impl
{
    std::wstring className;
    HWND window = nullptr;
    DWORD threadId = 0;
    std::thread thread;
    std::mutex mutex;
    std::vector<Point> presses;
    std::vector<std::uint32_t> pixels;
    int width = 0, height = 0;

    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        // WM_NCCREATE stores the create parameter here; messages before it see null and fall
        // through to DefWindowProcW.
        auto* self = reinterpret_cast<Impl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        switch (message) {
        case WM_NCCREATE:
            SetWindowLongPtrW(window, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
            break;
        case WM_LBUTTONDOWN: {
            std::lock_guard lock(self->mutex);
            // Casting to short keeps the sign of each 16-bit half of lParam.
            self->presses.push_back({short(LOWORD(lParam)), short(HIWORD(lParam))});
            return 0;
        }
        case WM_PAINT: {
            PAINTSTRUCT paint;
            const HDC dc = BeginPaint(window, &paint);
            BITMAPINFO info{};
            // The negative height makes the bitmap top-down, so row 0 is the top row, matching the
            // y * width + x order the constructor fills.
            info.bmiHeader = {sizeof info.bmiHeader, self->width, -self->height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
            SetDIBitsToDevice(dc, 0, 0, DWORD(self->width), DWORD(self->height), 0, 0, 0, UINT(self->height),
                              self->pixels.data(), &info, DIB_RGB_COLORS);
            EndPaint(window, &paint);
            return 0;
        }
        case WM_APP:
            // wParam carries the function pointer from Post; it runs here, on the window's thread,
            // with the HWND.
            reinterpret_cast<void (*)(void*)>(wParam)(window);
            return 0;
        default:
            break;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }
};

Win32TestWindow::Win32TestWindow(const std::string& title, const std::string& className, Rect client,
                                 bool topmost)
    : m_pImpl(std::make_unique<Impl>())
{
    Impl& impl = *m_pImpl;
    impl.className = WideFromUtf8(className);
    impl.width = client.Width();
    impl.height = client.Height();
    // A 200 x 100 client area gives 20000 pixels.
    impl.pixels.resize(std::size_t(impl.width) * std::size_t(impl.height));
    for (int y = 0; y < impl.height; ++y)
        for (int x = 0; x < impl.width; ++x)
            impl.pixels[std::size_t(y) * std::size_t(impl.width) + std::size_t(x)] = PixelAt(x, y);

    std::promise<HWND> created;
    auto ready = created.get_future();
    // The constructor blocks on ready.get(), so the captured references stay alive until
    // set_value; impl lives until the destructor's join.
    impl.thread = std::thread([&impl, &created, title, client, topmost] {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = Impl::Procedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
        windowClass.lpszClassName = impl.className.c_str();
        RegisterClassW(&windowClass); // a second window of the class finds it registered
        RECT outer{client.left, client.top, client.right, client.bottom};
        const DWORD style = WS_OVERLAPPEDWINDOW;
        // This grows the rectangle by the frame, so the client area, not the outer window, lands
        // on `client`.
        AdjustWindowRectEx(&outer, style, FALSE, 0);
        const HWND window = CreateWindowExW(topmost ? WS_EX_TOPMOST : 0, impl.className.c_str(),
                                            WideFromUtf8(title).c_str(), style, outer.left, outer.top,
                                            outer.right - outer.left, outer.bottom - outer.top, nullptr,
                                            nullptr, windowClass.hInstance, &impl);
        impl.threadId = GetCurrentThreadId();
        if (window) {
            ShowWindow(window, SW_SHOW);
            SetForegroundWindow(window);
            UpdateWindow(window);
        }
        // The value is set even when creation failed, so the constructor never waits forever; it
        // then joins and throws.
        created.set_value(window);
        if (!window) return;
        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    });
    impl.window = ready.get();
    if (!impl.window) {
        impl.thread.join();
        throw std::runtime_error("cannot create the test window");
    }
}

Win32TestWindow::~Win32TestWindow()
{
    // DestroyWindow runs on the owning thread, and PostQuitMessage ends GetMessageW's loop so the
    // join returns.
    Post([](void* window) {
        DestroyWindow(static_cast<HWND>(window));
        PostQuitMessage(0);
    });
    m_pImpl->thread.join();
}

WindowId Win32TestWindow::Id() const
{
    return WindowId(reinterpret_cast<std::uintptr_t>(m_pImpl->window));
}

Point Win32TestWindow::ClientOrigin() const
{
    POINT origin{0, 0};
    ClientToScreen(m_pImpl->window, &origin);
    return {origin.x, origin.y};
}

std::uint32_t Win32TestWindow::PixelAt(int x, int y)
{
    // For example, PixelAt(40, 60) gives blue 280 & 0xFF = 0x18, green 300 & 0xFF = 0x2C, red
    // 0x64: 0x642C18.
    return std::uint32_t((x * 7) & 0xFF) | std::uint32_t((y * 5) & 0xFF) << 8 | std::uint32_t((x + y) & 0xFF) << 16;
}

std::vector<Point> Win32TestWindow::Presses(std::size_t atLeast)
{
    // At most 200 waits of 10 ms; after that, fewer presses than asked are returned.
    for (int wait = 0; wait < 200; ++wait) {
        {
            std::lock_guard lock(m_pImpl->mutex);
            if (m_pImpl->presses.size() >= atLeast) break;
        }
        Sleep(10);
    }
    std::lock_guard lock(m_pImpl->mutex);
    return m_pImpl->presses;
}

void Win32TestWindow::Post(void (*action)(void* window))
{
    // SendMessageW returns only after the window's thread has run `action`.
    SendMessageW(m_pImpl->window, WM_APP, reinterpret_cast<WPARAM>(action), 0);
}
