// Window queries, capture and time on Win32.
#include "platform/win32/Win32Desktop.h"

#include "platform/win32/Win32StopKeys.h"
#include "platform/win32/WideText.h"

#include <windows.h>
#include <dwmapi.h>

#include <algorithm>
#include <cstring>

namespace {

HWND Handle(WindowId id)
{
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(id));
}

WindowId IdOf(HWND window)
{
    return static_cast<WindowId>(reinterpret_cast<std::uintptr_t>(window));
}

// Per-monitor awareness v2 normally comes from the program's manifest; a program without one
// asks here, and on a Windows older than 10 1703 makes do with system awareness. Unaware, the
// desktop would hand us scaled coordinates and stretched captures.
void BecomeDpiAware()
{
    using SetContext = BOOL(WINAPI*)(HANDLE);
    const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    const auto setContext =
        user32 ? reinterpret_cast<SetContext>(
                     reinterpret_cast<void*>(GetProcAddress(user32, "SetProcessDpiAwarenessContext")))
               : nullptr;
    const auto perMonitorV2 = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-4));
    if (setContext && setContext(perMonitorV2)) return;
    // ERROR_ACCESS_DENIED: set already (the manifest); anything else: too old for v2.
    if (GetLastError() != ERROR_ACCESS_DENIED) SetProcessDPIAware();
}

std::string ClassOf(HWND window)
{
    wchar_t name[256] = {};
    const int length = GetClassNameW(window, name, 256);
    return Utf8FromWide(std::wstring_view(name, std::size_t(std::max(length, 0))));
}

std::string TitleOf(HWND window)
{
    std::wstring title(std::size_t(GetWindowTextLengthW(window)) + 1, L'\0');
    const int length = GetWindowTextW(window, title.data(), int(title.size()));
    title.resize(std::size_t(std::max(length, 0)));
    return Utf8FromWide(title);
}

WindowType TypeOf(HWND window)
{
    const auto exStyle = GetWindowLongPtrW(window, GWL_EXSTYLE);
    if (exStyle & WS_EX_TOOLWINDOW) return WindowType::Utility;
    if (GetWindow(window, GW_OWNER)) return WindowType::Dialog;
    return WindowType::Normal;
}

bool Describe(HWND window, WindowInfo& info)
{
    if (!::IsWindow(window)) return false;
    WindowInfo result;
    result.id = IdOf(window);
    result.title = TitleOf(window);
    result.className = ClassOf(window);
    result.type = TypeOf(window);
    result.visible = IsWindowVisible(window) != FALSE; // a minimised window keeps WS_VISIBLE
    result.minimised = IsIconic(window) != FALSE;
    // The frame as drawn: since Windows 8 the window rectangle includes an invisible resize
    // border that DWM leaves out.
    RECT rect{};
    if (FAILED(DwmGetWindowAttribute(window, DWMWA_EXTENDED_FRAME_BOUNDS, &rect, sizeof rect)) &&
        !GetWindowRect(window, &rect))
        return false;
    result.rect = {rect.left, rect.top, rect.right, rect.bottom};
    info = std::move(result);
    return true;
}

} // namespace

// The screen copied into a DIB section that grows to the largest rectangle asked for and is
// kept, so a capture allocates nothing.
struct Win32Desktop::Capturer
{
    HDC memory = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
    std::uint8_t* bits = nullptr;
    int width = 0, height = 0;

    ~Capturer() { Release(); }

    void Release()
    {
        if (memory) {
            SelectObject(memory, previous);
            DeleteDC(memory);
        }
        if (bitmap) DeleteObject(bitmap);
        memory = nullptr;
        bitmap = nullptr;
        bits = nullptr;
        width = height = 0;
    }

    bool Fit(HDC screen, int w, int h)
    {
        if (bitmap && w <= width && h <= height) return true;
        Release();
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = w;
        info.bmiHeader.biHeight = -h; // top-down
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* pixels = nullptr;
        bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
        if (!bitmap) return false;
        memory = CreateCompatibleDC(screen);
        if (!memory) {
            Release();
            return false;
        }
        previous = SelectObject(memory, bitmap);
        bits = static_cast<std::uint8_t*>(pixels);
        width = w;
        height = h;
        return true;
    }
};

std::unique_ptr<Win32Desktop> Win32Desktop::Open(std::string& error)
{
    BecomeDpiAware();
    if (!GetDesktopWindow()) {
        error = "this session has no desktop to show windows on";
        return nullptr;
    }
    return std::unique_ptr<Win32Desktop>(new Win32Desktop);
}

Win32Desktop::Win32Desktop() : m_pCapturer(std::make_unique<Capturer>()) {}

Win32Desktop::~Win32Desktop()
{
    Stop();
}

std::vector<WindowInfo> Win32Desktop::ListWindows()
{
    // EnumWindows walks the top-level windows in Z order, topmost first. The hidden ones (a
    // program's message windows, closed dialogs kept for later) are no window a user sees.
    std::vector<HWND> handles;
    EnumWindows(
        [](HWND window, LPARAM list) -> BOOL {
            if (IsWindowVisible(window)) reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&handles));
    std::vector<WindowInfo> windows;
    for (HWND window : handles) {
        WindowInfo info;
        if (Describe(window, info)) windows.push_back(std::move(info)); // gone meanwhile: skipped
    }
    return windows;
}

bool Win32Desktop::GetWindowInfo(WindowId id, WindowInfo& info)
{
    return id != 0 && Describe(Handle(id), info);
}

bool Win32Desktop::IsWindow(WindowId id)
{
    return id != 0 && ::IsWindow(Handle(id));
}

WindowId Win32Desktop::WindowAt(Point screen)
{
    const HWND child = WindowFromPoint(POINT{screen.x, screen.y});
    return child ? IdOf(GetAncestor(child, GA_ROOT)) : 0;
}

WindowId Win32Desktop::ForegroundWindow()
{
    return IdOf(GetForegroundWindow());
}

bool Win32Desktop::BringToForeground(WindowId id)
{
    const HWND window = Handle(id);
    if (!IsWindow(id)) return false;
    if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
    BringWindowToTop(window);
    // Windows gives the foreground only to the program the user last gave input to; it flashes
    // the taskbar button otherwise, which is all that can be asked of it.
    SetForegroundWindow(window);
    return true;
}

bool Win32Desktop::SetAlwaysOnTop(WindowId id, bool onTop)
{
    return IsWindow(id) && SetWindowPos(Handle(id), onTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                                        SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

bool Win32Desktop::Capture(const Rect& rect, std::uint8_t* dest, std::ptrdiff_t stride)
{
    if (rect.IsEmpty() || !dest) return false;
    std::lock_guard lock(m_mutex);
    // The screen's pixels are those of every monitor, so only what lies off all of them is
    // painted black by hand (BitBlt leaves it undefined).
    const Rect desk{GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                    GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN),
                    GetSystemMetrics(SM_YVIRTUALSCREEN) + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    const Rect on{std::max(rect.left, desk.left), std::max(rect.top, desk.top), std::min(rect.right, desk.right),
                  std::min(rect.bottom, desk.bottom)};
    const std::size_t rowBytes = std::size_t(rect.Width()) * 4;
    for (int y = 0; y < rect.Height(); ++y)
        if (on.IsEmpty() || y < on.top - rect.top || y >= on.bottom - rect.top)
            std::memset(dest + y * stride, 0, rowBytes);
    if (on.IsEmpty()) return true;

    const HDC screen = GetDC(nullptr);
    if (!screen) return false;
    // CAPTUREBLT: layered windows (menus, tooltips, a translucent window over the game) as shown.
    const bool copied = m_pCapturer->Fit(screen, on.Width(), on.Height()) &&
                        BitBlt(m_pCapturer->memory, 0, 0, on.Width(), on.Height(), screen, on.left, on.top,
                               SRCCOPY | CAPTUREBLT);
    ReleaseDC(nullptr, screen);
    if (!copied) return false;
    GdiFlush(); // the DIB's memory is read directly
    const std::size_t left = std::size_t(on.left - rect.left) * 4, right = std::size_t(rect.right - on.right) * 4;
    for (int y = on.top; y < on.bottom; ++y) {
        std::uint8_t* row = dest + std::ptrdiff_t(y - rect.top) * stride;
        std::memset(row, 0, left);
        std::memcpy(row + left, m_pCapturer->bits + std::size_t(y - on.top) * std::size_t(m_pCapturer->width) * 4,
                    std::size_t(on.Width()) * 4);
        std::memset(row + rowBytes - right, 0, right);
    }
    return true;
}

int Win32Desktop::ColorDepth()
{
    const HDC screen = GetDC(nullptr);
    const int bits = screen ? GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES) : 32;
    if (screen) ReleaseDC(nullptr, screen);
    return bits;
}

Point Win32Desktop::ScreenSize()
{
    return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

double Win32Desktop::DisplayScaleHint()
{
    const HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
    if (screen) ReleaseDC(nullptr, screen);
    return dpi >= 48 && dpi <= 480 ? dpi / 96.0 : 1.0;
}

std::unique_ptr<StopKeyWatch> Win32Desktop::WatchStopKeys(std::function<void()> onStop)
{
    return Win32StopKeys::Start(std::move(onStop));
}

std::uint32_t Win32Desktop::TickCount()
{
    return SteadyTickCount();
}

bool Win32Desktop::Sleep(std::uint32_t ms)
{
    return m_sleep.Sleep(ms);
}

void Win32Desktop::Wake()
{
    m_sleep.Wake();
}

void Win32Desktop::Resume()
{
    m_sleep.Resume();
}

bool Win32Desktop::IsStopped()
{
    return m_sleep.IsStopped();
}
