#include "app/BackgroundStep.h"

#include "platform/Desktop.h"

#include <chrono>

bool BackgroundStep::Start(std::function<bool()> step, std::function<void(bool)> ended)
{
    if (IsBusy()) return false;
    m_bEnded = false;
    m_thread = std::thread([this, step = std::move(step), ended = std::move(ended)] {
        const bool answer = step();
        m_bEnded = true; // nothing left to wake
        ended(answer);
    });
    return true;
}

void BackgroundStep::Finish()
{
    if (!IsBusy()) return;
    // A wake that comes just before the step starts a sleep would be lost: repeated, not trusted
    // once.
    while (!m_bEnded) {
        m_desktop.Wake();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    m_thread.join();
}
