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
