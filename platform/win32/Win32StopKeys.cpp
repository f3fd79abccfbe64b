#include "platform/win32/Win32StopKeys.h"

#include <windows.h>

#include <future>
#include <memory>

namespace {

struct HotKey
{
    const char* name;
    UINT modifiers;
    UINT key;
};

constexpr HotKey kKeys[] = {{"Pause", 0, VK_PAUSE}, {"Ctrl+Alt+Q", MOD_CONTROL | MOD_ALT, 'Q'}};

} // namespace

std::unique_ptr<Win32StopKeys> Win32StopKeys::Start(std::function<void()> onStop)
{
    std::unique_ptr<Win32StopKeys> watch(new Win32StopKeys);
    watch->m_onStop = std::move(onStop);
    // Shared: the thread may still be inside set_value when the wait below returns.
    auto registered = std::make_shared<std::promise<void>>();
    std::future<void> ready = registered->get_future();
    watch->m_thread = std::thread([w = watch.get(), registered] { w->Run([&] { registered->set_value(); }); });
    ready.wait();
    return watch;
}

void Win32StopKeys::Run(std::function<void()> registered)
{
    MSG message{};
    PeekMessageW(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE); // the thread's queue, for WM_QUIT
    m_nThreadId = GetCurrentThreadId();
    std::vector<int> held;
    for (int id = 0; id < int(std::size(kKeys)); ++id) {
        // ERROR_HOTKEY_ALREADY_REGISTERED: another program has it.
        if (RegisterHotKey(nullptr, id + 1, kKeys[id].modifiers | MOD_NOREPEAT, kKeys[id].key))
            held.push_back(id + 1);
        else
            m_taken.emplace_back(kKeys[id].name);
    }
    registered();
    while (GetMessageW(&message, nullptr, 0, 0) > 0)
        if (message.message == WM_HOTKEY) m_onStop();
    for (int id : held)
        UnregisterHotKey(nullptr, id);
}

Win32StopKeys::~Win32StopKeys()
{
    PostThreadMessageW(m_nThreadId, WM_QUIT, 0, 0);
    m_thread.join();
}
