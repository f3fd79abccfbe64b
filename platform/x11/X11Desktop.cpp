#include "platform/x11/X11Desktop.h"

#include "platform/x11/X11Connection.h"
#include "platform/x11/X11StopKeys.h"

#include <algorithm>

std::unique_ptr<X11Desktop> X11Desktop::Open(const char* displayName, std::string& error)
{
    auto connection = X11Connection::Open(displayName, error);
    if (!connection) return nullptr;
    return std::unique_ptr<X11Desktop>(new X11Desktop(std::move(connection)));
}

X11Desktop::X11Desktop(std::unique_ptr<X11Connection> connection) : m_pConnection(std::move(connection)) {}

X11Desktop::~X11Desktop()
{
    Stop();
}

bool X11Desktop::SetCaptureMethod(CaptureMethod method)
{
    std::lock_guard lock(m_mutex);
    return m_pConnection->Grabber().SetMethod(
        method == CaptureMethod::Shm ? X11ScreenGrabber::Method::Shm : X11ScreenGrabber::Method::GetImage);
}

X11Desktop::CaptureMethod X11Desktop::GetCaptureMethod()
{
    std::lock_guard lock(m_mutex);
    return m_pConnection->Grabber().GetMethod() == X11ScreenGrabber::Method::Shm ? CaptureMethod::Shm
                                                                                 : CaptureMethod::GetImage;
}

bool X11Desktop::HasWindowManager()
{
    std::lock_guard lock(m_mutex);
    return m_pConnection->HasWindowManager();
}

std::vector<WindowInfo> X11Desktop::ListWindows()
{
    std::lock_guard lock(m_mutex);
    std::vector<WindowInfo> windows;
    for (WindowId id : m_pConnection->StackingOrder()) {
        WindowInfo info;
        if (m_pConnection->Describe(id, info)) windows.push_back(std::move(info)); // gone meanwhile: skipped
    }
    return windows;
}

bool X11Desktop::GetWindowInfo(WindowId id, WindowInfo& info)
{
    std::lock_guard lock(m_mutex);
    return id != 0 && m_pConnection->Describe(id, info);
}

bool X11Desktop::IsWindow(WindowId id)
{
    std::lock_guard lock(m_mutex);
    return m_pConnection->IsWindow(id);
}

WindowId X11Desktop::WindowAt(Point screen)
{
    std::lock_guard lock(m_mutex);
    return m_pConnection->WindowAt(screen);
}

WindowId X11Desktop::ForegroundWindow()
{
    std::lock_guard lock(m_mutex);
    return m_pConnection->Foreground();
}

bool X11Desktop::BringToForeground(WindowId id)
{
    std::lock_guard lock(m_mutex);
    return m_pConnection->Activate(id);
}

bool X11Desktop::SetAlwaysOnTop(WindowId id, bool onTop)
{
    std::lock_guard lock(m_mutex);
    return m_pConnection->SetAbove(id, onTop);
}

bool X11Desktop::Capture(const Rect& rect, std::uint8_t* dest, std::ptrdiff_t stride)
{
    if (rect.IsEmpty() || !dest) return false;
    std::lock_guard lock(m_mutex);
    if (m_screen.x <= 0 || m_pConnection->ProcessEvents()) m_screen = m_pConnection->ScreenSize();
    for (int attempt = 0; attempt < 2; ++attempt) {
        // X refuses a copy reaching past the screen, so copy the part on it and paint the rest black.
        const Rect on{std::max(rect.left, 0), std::max(rect.top, 0), std::min(rect.right, m_screen.x),
                      std::min(rect.bottom, m_screen.y)};
        const std::size_t rowBytes = std::size_t(rect.Width()) * 4;
        if (on.IsEmpty()) {
            for (int y = 0; y < rect.Height(); ++y)
                std::fill_n(dest + y * stride, rowBytes, 0);
            return true;
        }
        std::uint8_t* first = dest + std::ptrdiff_t(on.top - rect.top) * stride + (on.left - rect.left) * 4;
        if (m_pConnection->Grabber().Grab(on.left, on.top, on.Width(), on.Height(), first, stride)) {
            for (int y = 0; y < rect.Height(); ++y) {
                std::uint8_t* row = dest + y * stride;
                if (y < on.top - rect.top || y >= on.bottom - rect.top) {
                    std::fill_n(row, rowBytes, 0);
                    continue;
                }
                std::fill_n(row, std::size_t(on.left - rect.left) * 4, 0);
                std::fill_n(row + (on.right - rect.left) * 4, std::size_t(rect.right - on.right) * 4, 0);
            }
            return true;
        }
        // The screen may have shrunk since it was measured: measure again and retry once.
        m_screen = m_pConnection->ScreenSize();
    }
    return false;
}

int X11Desktop::ColorDepth()
{
    std::lock_guard lock(m_mutex);
    return m_pConnection->Depth();
}

Point X11Desktop::ScreenSize()
{
    std::lock_guard lock(m_mutex);
    m_screen = m_pConnection->ScreenSize();
    return m_screen;
}

double X11Desktop::DisplayScaleHint()
{
    std::lock_guard lock(m_mutex);
    return ScaleFromResources(m_pConnection->Resources());
}

void X11Desktop::MoveCursor(Point screen)
{
    std::lock_guard lock(m_mutex);
    m_pConnection->Motion(screen);
}

Point X11Desktop::CursorPos()
{
    std::lock_guard lock(m_mutex);
    return m_pConnection->Pointer();
}

void X11Desktop::ButtonDown(MouseButton button)
{
    std::lock_guard lock(m_mutex);
    m_pConnection->Button(button, true);
}

void X11Desktop::ButtonUp(MouseButton button)
{
    std::lock_guard lock(m_mutex);
    m_pConnection->Button(button, false);
}

bool X11Desktop::PressIf(MouseButton button, const std::function<bool()>& check)
{
    // The lock is recursive: the check asks this desktop again. Like ButtonDown, a press is
    // recorded as held, so a Stop waiting for the lock releases it.
    std::lock_guard lock(m_mutex);
    return m_pConnection->PressIf(button, check);
}

void X11Desktop::ReleaseAt(MouseButton button, Point at)
{
    std::lock_guard lock(m_mutex);
    m_pConnection->ReleaseAt(button, at);
}

void X11Desktop::KeyDown(int virtualKey)
{
    std::lock_guard lock(m_mutex);
    m_pConnection->Key(virtualKey, true);
}

void X11Desktop::KeyUp(int virtualKey)
{
    std::lock_guard lock(m_mutex);
    m_pConnection->Key(virtualKey, false);
}

bool X11Desktop::IsButtonDown(MouseButton button)
{
    std::lock_guard lock(m_mutex);
    return m_pConnection->ButtonHeld(button);
}

bool X11Desktop::IsKeyDown(int virtualKey)
{
    std::lock_guard lock(m_mutex);
    return m_pConnection->KeyHeld(virtualKey);
}

bool X11Desktop::AreButtonsSwapped()
{
    std::lock_guard lock(m_mutex);
    return m_pConnection->Swapped();
}

std::uint32_t X11Desktop::TickCount()
{
    return SteadyTickCount();
}

bool X11Desktop::Sleep(std::uint32_t ms)
{
    return m_sleep.Sleep(ms);
}

std::unique_ptr<StopKeyWatch> X11Desktop::WatchStopKeys(std::function<void()> onStop)
{
    std::string name;
    {
        std::lock_guard lock(m_mutex);
        name = DisplayString(m_pConnection->GetDisplay());
    }
    return X11StopKeys::Start(name, std::move(onStop));
}

void X11Desktop::Wake()
{
    m_sleep.Wake();
}

void X11Desktop::Stop()
{
    m_sleep.Stop();
    std::lock_guard lock(m_mutex);
    m_pConnection->ReleaseHeld();
}

void X11Desktop::Resume()
{
    m_sleep.Resume();
}

bool X11Desktop::IsStopped()
{
    return m_sleep.IsStopped();
}
