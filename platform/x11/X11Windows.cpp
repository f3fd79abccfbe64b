// Window queries: EWMH when a window manager runs, the plain window tree otherwise.
#include "platform/x11/X11Connection.h"
#include "platform/x11/XErrorTrap.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>
#include <deque>

namespace {

constexpr long kIconicState = 3; // WM_STATE value of a minimised window (ICCCM)

std::vector<Window> Children(Display* display, Window window, Window* parent = nullptr)
{
    Window root = None, up = None;
    Window* children = nullptr;
    unsigned count = 0;
    std::vector<Window> result;
    if (XQueryTree(display, window, &root, &up, &children, &count)) {
        XFreePtr<Window> owner(children);
        result.assign(children, children + count);
        if (parent) *parent = up;
    }
    return result;
}

} // namespace

std::optional<std::vector<unsigned long>> X11Connection::CardinalList(Window window, Atom property, Atom type)
{
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    XErrorTrap trap(GetDisplay());
    const int status = XGetWindowProperty(GetDisplay(), window, property, 0, 1 << 20, False, type,
                                          &actualType, &format, &count, &after, &data);
    XFreePtr<unsigned char> owner(data);
    if (status != Success || trap.Failed() || actualType != type || format != 32) return std::nullopt;
    // Format-32 items arrive as longs, whatever the size of long.
    const auto* items = reinterpret_cast<const unsigned long*>(data);
    return std::vector<unsigned long>(items, items + count);
}

bool X11Connection::HasWindowManager()
{
    // A running EWMH manager names a check window that names itself; a stale property left by
    // a manager that exited names a window that is gone.
    const auto check = CardinalList(m_root, m_atoms.supportingWmCheck, XA_WINDOW);
    if (!check || check->empty() || (*check)[0] == None) return false;
    const auto self = CardinalList(Window((*check)[0]), m_atoms.supportingWmCheck, XA_WINDOW);
    return self && !self->empty() && (*self)[0] == (*check)[0];
}

std::vector<WindowId> X11Connection::StackingOrder()
{
    std::vector<WindowId> ids;
    if (HasWindowManager()) {
        if (auto list = CardinalList(m_root, m_atoms.clientListStacking, XA_WINDOW)) {
            ids.assign(list->rbegin(), list->rend()); // the property runs bottom to top
            return ids;
        }
    }
    const std::vector<Window> children = Children(GetDisplay(), m_root);
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        ids.push_back(ClientOf(*it));
    return ids;
}

std::string X11Connection::Resources()
{
    Display* display = GetDisplay();
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    XErrorTrap trap(display);
    const int status = XGetWindowProperty(display, m_root, XA_RESOURCE_MANAGER, 0, 1 << 20, False, XA_STRING,
                                          &actualType, &format, &count, &after, &data);
    XFreePtr<unsigned char> owner(data);
    if (status != Success || trap.Failed() || actualType != XA_STRING || format != 8 || data == nullptr) return {};
    return std::string(reinterpret_cast<const char*>(data), count);
}

double ScaleFromResources(const std::string& resources)
{
    // One resource a line: "Xft.dpi:\t192" (xrdb writes a tab; a space or none is as good).
    std::size_t at = 0;
    while (at < resources.size()) {
        const std::size_t end = std::min(resources.find('\n', at), resources.size());
        const std::string line = resources.substr(at, end - at);
        at = end + 1;
        if (!line.starts_with("Xft.dpi:")) continue;
        char* rest = nullptr;
        const std::string value = line.substr(8);
        const double dpi = std::strtod(value.c_str(), &rest);
        if (rest == value.c_str() || !(dpi >= 48 && dpi <= 480)) return 1.0;
        return dpi / 96;
    }
    return 1.0;
}

std::string X11Connection::Title(Window window)
{
    Display* display = GetDisplay();
    {
        Atom actualType = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        XErrorTrap trap(display);
        const int status =
            XGetWindowProperty(display, window, m_atoms.netWmName, 0, 1 << 16, False, m_atoms.utf8String,
                               &actualType, &format, &count, &after, &data);
        XFreePtr<unsigned char> owner(data);
        if (status == Success && !trap.Failed() && actualType == m_atoms.utf8String && format == 8 &&
            count > 0)
            return std::string(reinterpret_cast<const char*>(data), count);
    }
    // WM_NAME may be Latin-1 (STRING) or compound text: let Xlib turn it into UTF-8.
    XTextProperty text{};
    XErrorTrap trap(display);
    if (!XGetWMName(display, window, &text) || trap.Failed()) return {};
    XFreePtr<unsigned char> owner(text.value);
    char** list = nullptr;
    int count = 0;
    std::string title;
    if (Xutf8TextPropertyToTextList(display, &text, &list, &count) >= Success && list) {
        XTextListPtr listOwner(list);
        if (count > 0 && list[0]) title = list[0];
    }
    return title;
}

std::string X11Connection::ClassName(Window window)
{
    XClassHint hint{};
    XErrorTrap trap(GetDisplay());
    if (!XGetClassHint(GetDisplay(), window, &hint) || trap.Failed()) return {};
    XFreePtr<char> name(hint.res_name);
    XFreePtr<char> cls(hint.res_class);
    return hint.res_class ? hint.res_class : "";
}

long X11Connection::WmState(Window window)
{
    const auto state = CardinalList(window, m_atoms.wmState, m_atoms.wmState);
    return state && !state->empty() ? long((*state)[0]) : -1;
}

WindowType X11Connection::TypeOf(Window window)
{
    // The first type this program knows wins; a window without the property is a normal one
    // (a transient one a dialog, as EWMH says).
    if (const auto types = CardinalList(window, m_atoms.wmWindowType, XA_ATOM))
        for (unsigned long atom : *types)
            for (std::size_t i = 0; i < std::size(kWindowTypeNames); ++i)
                if (atom == m_atoms.windowTypes[i]) return kWindowTypeNames[i].type;
    Window owner = None;
    XErrorTrap trap(GetDisplay());
    if (XGetTransientForHint(GetDisplay(), window, &owner) && trap.Ok() && owner != None)
        return WindowType::Dialog;
    return WindowType::Normal;
}

Window X11Connection::TopLevelOf(Window window)
{
    // Climb to the ancestor just below the root: the frame a manager put around the window.
    for (int depth = 0; depth < 64; ++depth) {
        Window parent = None;
        XErrorTrap trap(GetDisplay());
        Children(GetDisplay(), window, &parent);
        if (trap.Failed() || parent == None) return None;
        if (parent == m_root) return window;
        window = parent;
    }
    return None;
}

Window X11Connection::ClientOf(Window window)
{
    // The window the application made is the one with WM_STATE, at or below the frame.
    std::deque<std::pair<Window, int>> queue{{window, 0}};
    while (!queue.empty()) {
        auto [w, depth] = queue.front();
        queue.pop_front();
        if (WmState(w) >= 0) return w;
        if (depth < 4)
            for (Window child : Children(GetDisplay(), w))
                queue.emplace_back(child, depth + 1);
    }
    return window;
}

bool X11Connection::Describe(WindowId id, WindowInfo& info)
{
    Display* display = GetDisplay();
    const Window window = Window(id);
    XWindowAttributes attributes{};
    {
        XErrorTrap trap(display);
        if (!XGetWindowAttributes(display, window, &attributes) || trap.Failed()) return false;
    }
    WindowInfo result;
    result.id = id;
    result.title = Title(window);
    result.className = ClassName(window);
    result.type = TypeOf(window);

    bool hidden = WmState(window) == kIconicState;
    if (auto states = CardinalList(window, m_atoms.netWmState, XA_ATOM))
        hidden =
            hidden || std::find(states->begin(), states->end(), m_atoms.netWmStateHidden) != states->end();
    result.minimised = hidden;
    result.visible = attributes.map_state == IsViewable || hidden;

    // Outer rectangle: the client plus the frame extents the manager announces, else the
    // top-level frame window around it, border included.
    // A rectangle that cannot be read fails the whole lookup: an all-zero rectangle reported as
    // success would place captures and clicks at the screen's corner.
    bool placed = false;
    const auto extents = CardinalList(window, m_atoms.frameExtents, XA_CARDINAL);
    if (extents && extents->size() >= 4) {
        int x = 0, y = 0;
        Window child = None;
        XErrorTrap trap(display);
        const bool translated = XTranslateCoordinates(display, window, m_root, 0, 0, &x, &y, &child);
        if (translated && trap.Ok()) {
            placed = true;
            const int left = int((*extents)[0]), right = int((*extents)[1]);
            const int top = int((*extents)[2]), bottom = int((*extents)[3]);
            result.rect = {x - left, y - top, x + attributes.width + right, y + attributes.height + bottom};
        }
    } else {
        const Window frame = TopLevelOf(window);
        XWindowAttributes outer{};
        XErrorTrap trap(display);
        if (frame != None && XGetWindowAttributes(display, frame, &outer) && trap.Ok()) {
            placed = true;
            const int border = outer.border_width;
            result.rect = {outer.x, outer.y, outer.x + outer.width + 2 * border,
                           outer.y + outer.height + 2 * border};
        }
    }
    if (!placed) return false;
    info = std::move(result);
    return true;
}

bool X11Connection::IsWindow(WindowId id)
{
    if (id == 0) return false;
    XWindowAttributes attributes{};
    XErrorTrap trap(GetDisplay());
    return XGetWindowAttributes(GetDisplay(), Window(id), &attributes) && !trap.Failed();
}

WindowId X11Connection::WindowAt(Point screen)
{
    int x = 0, y = 0;
    Window child = None;
    XErrorTrap trap(GetDisplay());
    if (!XTranslateCoordinates(GetDisplay(), m_root, m_root, screen.x, screen.y, &x, &y, &child) ||
        trap.Failed() || child == None)
        return 0;
    return ClientOf(child);
}

WindowId X11Connection::Foreground()
{
    if (HasWindowManager()) {
        const auto active = CardinalList(m_root, m_atoms.activeWindow, XA_WINDOW);
        if (active && !active->empty() && (*active)[0] != None) return (*active)[0];
    }
    Window focus = None;
    int revert = 0;
    XGetInputFocus(GetDisplay(), &focus, &revert);
    if (focus == PointerRoot) return WindowAt(Pointer()); // keys go to the window under the pointer
    if (focus == None || focus == m_root) return 0;
    const Window top = TopLevelOf(focus);
    return top == None ? 0 : ClientOf(top);
}

bool X11Connection::Activate(WindowId id)
{
    if (!IsWindow(id)) return false;
    Display* display = GetDisplay();
    const Window window = Window(id);
    XErrorTrap trap(display);
    if (HasWindowManager()) {
        // Ask the manager, as a pager would (source 2): it raises, focuses and restores.
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = m_atoms.activeWindow;
        event.xclient.format = 32;
        event.xclient.data.l[0] = 2;
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, m_root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XRaiseWindow(display, window);
    } else {
        const Window top = TopLevelOf(window);
        XRaiseWindow(display, top == None ? window : top);
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable)
            XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
    }
    trap.Ok();
    return true;
}

bool X11Connection::SetAbove(WindowId id, bool above)
{
    // Only the window manager keeps a window above the others: ask it as EWMH says (changing
    // the window's flags from the toolkit after it is shown would unmap and map it again).
    if (!IsWindow(id) || !HasWindowManager()) return false;
    Display* display = GetDisplay();
    XErrorTrap trap(display);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = Window(id);
    event.xclient.message_type = m_atoms.netWmState;
    event.xclient.format = 32;
    event.xclient.data.l[0] = above ? 1 : 0; // _NET_WM_STATE_ADD or _REMOVE
    event.xclient.data.l[1] = long(m_atoms.netWmStateAbove);
    event.xclient.data.l[2] = 0;
    event.xclient.data.l[3] = 1; // asked by an application
    XSendEvent(display, m_root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    return trap.Ok();
}
