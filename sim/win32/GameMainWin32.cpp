// glimmerhob-win: the practice page in a Win32 window titled and classed like Chrome showing
// it, on the real clock. Presses of the primary button reach the game as the page posts them;
// the totals go to --stats FILE, whole, whenever they change.
#include "appcore/AtomicFile.h"
#include "sim/win32/PracticePage.h"

#include <CLI/CLI.hpp>
#include <windows.h>

#include <chrono>
#include <iostream>

namespace {

constexpr wchar_t kClassName[] = L"Chrome_WidgetWin_1";
constexpr wchar_t kTitle[] = L"Glimmerhob - Google Chrome";
constexpr UINT kTickMs = 15; // how late a timed change of the game may be shown

std::uint32_t Now()
{
    static const auto start = std::chrono::steady_clock::now();
    return std::uint32_t(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

class PracticeWindow
{
  public:
    PracticeWindow(const sim::PracticePage::Options& options, std::string statsFile)
        : m_page(options, Now()), m_statsFile(std::move(statsFile))
    {
    }

    bool Open();

  private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void Update();
    void Paint();

    sim::PracticePage m_page;
    const std::string m_statsFile;
    std::string m_writtenTotals;
    HWND m_window = nullptr;
};

bool PracticeWindow::Open()
{
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = Procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
    windowClass.lpszClassName = kClassName;
    if (!RegisterClassW(&windowClass)) return false;
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    RECT outer{40, 40, 40 + m_page.Width(), 40 + m_page.Height()};
    AdjustWindowRectEx(&outer, style, FALSE, 0);
    m_window = CreateWindowExW(0, kClassName, kTitle, style, outer.left, outer.top, outer.right - outer.left,
                               outer.bottom - outer.top, nullptr, nullptr, windowClass.hInstance, this);
    if (!m_window) return false;
    ShowWindow(m_window, SW_SHOW);
    SetForegroundWindow(m_window);
    Update(); // drawn, and the stats file written: a test waits for it
    SetTimer(m_window, 1, kTickMs, nullptr);
    return true;
}

// Shows what changed, and writes the totals whole when they differ from those last written.
void PracticeWindow::Update()
{
    if (const auto changed = m_page.Update(Now())) {
        const RECT rect{changed->left, changed->top, changed->right, changed->bottom};
        InvalidateRect(m_window, &rect, FALSE);
    }
    const std::string totals = m_page.TotalsJson();
    if (m_statsFile.empty() || totals == m_writtenTotals) return;
    if (WriteFileAtomically(m_statsFile, totals + "\n"))
        m_writtenTotals = totals;
    else
        std::cerr << "glimmerhob-win: cannot write \"" << m_statsFile << "\"\n";
}

void PracticeWindow::Paint()
{
    PAINTSTRUCT paint;
    const HDC dc = BeginPaint(m_window, &paint);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = m_page.Width();
    info.bmiHeader.biHeight = m_page.Height(); // bottom-up
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    SetDIBitsToDevice(dc, 0, 0, DWORD(m_page.Width()), DWORD(m_page.Height()), 0, 0, 0, UINT(m_page.Height()),
                      m_page.Bits(), &info, DIB_RGB_COLORS);
    EndPaint(m_window, &paint);
}

LRESULT CALLBACK PracticeWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE)
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
    auto* self = reinterpret_cast<PracticeWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
    case WM_TIMER:
        self->Update();
        return 0;
    case WM_LBUTTONDOWN:
        self->m_page.Press({short(LOWORD(lParam)), short(HIWORD(lParam))}, Now());
        self->Update();
        return 0;
    case WM_KEYDOWN:
        // Ctrl+0 sets the browser's zoom back to 100 %, which it is here already; the page,
        // and so the game, sees no key at all.
        return 0;
    case WM_PAINT:
        self->Paint();
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace

int main(int argc, char** argv)
{
    sim::PracticePage::Options options;
    std::string statsFile;
    CLI::App app("Shows Glimmerhob, the reference game, in a window titled and classed like Chrome showing\n"
                 "the practice page. Closing the window ends it.",
                 "glimmerhob-win");
    app.add_option("--seed", options.seed, "the game's random seed (default 1)");
    app.add_option("--triples-per-game", options.triplesPerGame,
                   "scored triples that end a game, 0 for no end (default 8)")
        ->check(CLI::Range(0, 10000));
    app.add_option("--scale", options.scale, "the display scale the page is shown at, smoothed as a browser does (1 to 2)")
        ->check(CLI::Range(1.0, 2.0));
    app.add_option("--stats", statsFile,
                   "write {\"games\":n,\"tokens\":n,\"best\":n,\"stray_clicks\":[[x,y],...]} to FILE, whole,\n"
                   "whenever the totals change");
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
        return 0;
    } catch (const CLI::ParseError& e) {
        std::cerr << "glimmerhob-win: " << e.what() << " (see --help)\n";
        return 2;
    }

    // The page's pixels are the screen's: Windows must not stretch this window on a dense display.
    SetProcessDPIAware();
    PracticeWindow window(options, statsFile);
    if (!window.Open()) {
        std::cerr << "glimmerhob-win: cannot open the window\n";
        return 1;
    }
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
