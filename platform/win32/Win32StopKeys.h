#pragma once
// The stop keys on Win32: RegisterHotKey on a thread of the watch's own, which owns the keys
// (Windows ties a hot key to the thread that registers it) and waits for WM_HOTKEY; the
// destructor posts WM_QUIT to it and joins it, which gives the keys back.
#include "platform/Desktop.h"

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class Win32StopKeys final : public StopKeyWatch
{
  public:
    // `onStop` must not destroy the watch: it runs on the watch's thread, which the destructor joins.
    static std::unique_ptr<Win32StopKeys> Start(std::function<void()> onStop);
    ~Win32StopKeys() override;
    Win32StopKeys(const Win32StopKeys&) = delete;
    Win32StopKeys& operator=(const Win32StopKeys&) = delete;

    std::vector<std::string> TakenKeys() const override { return m_taken; }

  private:
    Win32StopKeys() = default;
    void Run(std::function<void()> registered);

    std::function<void()> m_onStop;
    std::vector<std::string> m_taken; // written by the thread before Start returns
    unsigned long m_nThreadId = 0;
    std::thread m_thread;
};
