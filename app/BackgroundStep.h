#pragma once
// One step of play on a thread of its own, so the window's thread never waits on the game: a
// Play Hint reads again and again, for up to the press-effect wait, while the game has not yet
// drawn the last press, and its move pauses between the presses.
#include <atomic>
#include <functional>
#include <thread>

class Desktop;

class BackgroundStep
{
  public:
    explicit BackgroundStep(Desktop& desktop) : m_desktop(desktop) {}
    ~BackgroundStep() { Finish(); }
    BackgroundStep(const BackgroundStep&) = delete;
    BackgroundStep& operator=(const BackgroundStep&) = delete;

    // Runs `step` on its own thread, then `ended` with its answer on that same thread. False,
    // with nothing run, while the last step is not finished.
    bool Start(std::function<bool()> step, std::function<void(bool)> ended);
    // From Start until Finish.
    bool IsBusy() const { return m_thread.joinable(); }
    // Waits for the step to end and takes its thread back. A step still running has its sleeps
    // on the desktop cut short, so it gives up its wait at once (a window closing mid-wait).
    void Finish();

  private:
    Desktop& m_desktop;
    std::thread m_thread;
    std::atomic<bool> m_bEnded{false};
};
