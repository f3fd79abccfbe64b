#pragma once
// A desktop made of pictures: the screen is one image, the windows are listed as given, input
// is recorded as readable lines and time is virtual (a sleep advances the clock at once).
// Loaded from a screenshot it is one window covering the whole picture, so the real pipeline
// runs on a picture file; tests script it further.
#include "engine/CExtBitmap.h"
#include "platform/Desktop.h"

#include <mutex>
#include <string>
#include <vector>

class PictureDesktop : public Desktop
{
  public:
    static constexpr WindowId kPictureWindow = 1;

    PictureDesktop() = default;
    // The screen is the picture file; one window with this title and class covers it.
    // False (and an empty screen) when the file cannot be read.
    bool LoadScreen(const std::string& path, const std::string& title, const std::string& className);

    // --- scripting ---
    void SetScreen(const CExtBitmap& screen);
    // Topmost first; the foreground window is the first visible, not minimised one unless set.
    void SetWindows(std::vector<WindowInfo> windows);
    void SetForeground(WindowId id);
    void SetDepth(int bitsPerPixel);
    void SetButtonsSwapped(bool swapped);
    // Holds a physical button as the user would (not recorded as input).
    void SetUserButton(MouseButton button, bool down);
    // Recorded input and sleeps, one line each ("move 10,20", "down left", "up left",
    // "key down 0x11", "sleep 12", "foreground 1"), and the lines since the last TakeLog. Only
    // the most recent lines are kept, between half of kLogLimit and all of it, so a desktop
    // that plays for hours keeps its memory flat.
    static constexpr std::size_t kLogLimit = std::size_t(1) << 20;
    std::string Log() const;
    std::string TakeLog();

    std::vector<WindowInfo> ListWindows() override;
    bool GetWindowInfo(WindowId id, WindowInfo& info) override;
    bool IsWindow(WindowId id) override;
    WindowId WindowAt(Point screen) override;
    WindowId ForegroundWindow() override;
    bool BringToForeground(WindowId id) override;

    bool Capture(const Rect& rect, std::uint8_t* dest, std::ptrdiff_t stride) override;
    int ColorDepth() override;
    Point ScreenSize() override;

    void MoveCursor(Point screen) override;
    Point CursorPos() override;
    void ButtonDown(MouseButton button) override;
    void ButtonUp(MouseButton button) override;
    void KeyDown(int virtualKey) override;
    void KeyUp(int virtualKey) override;
    bool IsButtonDown(MouseButton button) override;
    bool IsKeyDown(int virtualKey) override;
    bool AreButtonsSwapped() override;

    std::uint32_t TickCount() override;
    bool Sleep(std::uint32_t ms) override;
    void Wake() override {}
    void Stop() override;
    void Resume() override;
    bool IsStopped() override;

  protected:
    // Every recorded line passes here first; a test desktop may answer it (deliver a click).
    virtual void OnInput(const std::string& line) { (void)line; }
    // Appends a line to the log (and passes it to OnInput).
    void Record(std::string line);
    // The lock every member takes. A derived desktop guards its own state with it too, so the
    // two never wait for each other in opposite orders.
    std::recursive_mutex& Mutex() const { return m_mutex; }

  private:
    void ReleaseHeld();

    mutable std::recursive_mutex m_mutex;
    CExtBitmap m_screen;
    std::vector<WindowInfo> m_windows;
    WindowId m_foreground = 0;
    bool m_bForegroundSet = false;
    int m_nDepth = 24;
    bool m_bSwapped = false;
    Point m_cursor;
    unsigned m_nUserButtons = 0; // bit per MouseButton
    unsigned m_nOwnButtons = 0;
    std::vector<int> m_ownKeys;
    std::uint32_t m_dwTick = 0;
    bool m_bStopped = false;
    std::string m_strLog;
    std::size_t m_nTaken = 0;
};
