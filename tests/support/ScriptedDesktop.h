#pragma once
// The desktop the play-cycle tests run on: the picture desktop (screen image, listed windows,
// input recorded as text, virtual time) plus a hook that sees each input line as it is sent,
// so a test can deliver clicks to the game's rules and repaint the screen.
#include "platform/picture/PictureDesktop.h"

#include <functional>
#include <string>
#include <utility>

class ScriptedDesktop : public PictureDesktop
{
  public:
    std::function<void(const std::string& line)> onInput;
    // Answers true for a copy that is to fail, as a refused XShm segment makes it fail.
    std::function<bool(const Rect& rect)> failCapture;

    bool Capture(const Rect& rect, std::uint8_t* dest, std::ptrdiff_t stride) override
    {
        if (failCapture && failCapture(rect)) return false;
        return PictureDesktop::Capture(rect, dest, stride);
    }

    static WindowInfo Window(WindowId id, std::string title, std::string className, Rect rect)
    {
        return {id, std::move(title), std::move(className), rect, true, false};
    }

  protected:
    void OnInput(const std::string& line) override
    {
        if (onInput) onInput(line);
    }
};
