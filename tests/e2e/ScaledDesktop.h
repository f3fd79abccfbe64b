#pragma once
// A private X session large enough for a browser at a device scale above 1 (a 1024 x 768 page
// at 2x needs 2048 x 1536): Xvfb at 2560 x 1600 on the first free display from :80, openbox on
// it, and optionally the desktop's dpi in the X resources (Xft.dpi), which browsers and Quorrel
// read when they start. While it lives, this process's DISPLAY names it, so every child started
// meanwhile (the browser, quorrel-cli) uses it; the destructor stops both servers and puts
// DISPLAY back.
#include "platform/Desktop.h"

#include <sys/types.h>

#include <optional>
#include <string>

class ScaledDesktop
{
  public:
    static constexpr int kWidth = 2560;
    static constexpr int kHeight = 1600;

    // `dpi` > 0 sets Xft.dpi to it before anything else connects.
    explicit ScaledDesktop(int dpi = 0);
    ~ScaledDesktop();
    ScaledDesktop(const ScaledDesktop&) = delete;
    ScaledDesktop& operator=(const ScaledDesktop&) = delete;

    // Empty once the session is up, else why it is not.
    const std::string& Error() const { return m_error; }
    const std::string& Display() const { return m_display; }
    // An X window's own area (a client's, without the frame) on the screen; empty when unknown.
    Rect ClientRect(WindowId window) const;

  private:
    bool StartServer();
    bool StartWindowManager();
    bool SetDpi(int dpi);
    void Stop();

    std::string m_error;
    std::string m_display;
    pid_t m_xvfb = 0;
    pid_t m_openbox = 0;
    std::optional<std::string> m_previousDisplay; // none: DISPLAY was unset
};
