#include "platform/ui/window/x11_display.h"

#include <QGuiApplication>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <type_traits>

const X11Display* x11Display()
{
    static const std::optional<X11Display> display = []() -> std::optional<X11Display> {
        const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        if (!x11 || !x11->connection())
            return std::nullopt;
        X11Display found;
        LoadedLibrary library("libxcb.so.1");
        found.xcb.resolveFrom(library);
        if (!library.loaded())
            return std::nullopt;
        found.connection = x11->connection();
        const auto atom = [&found](const char* name) {
            const auto cookie = found.xcb.xcb_intern_atom(found.connection, 0, uint16_t(std::strlen(name)), name);
            xcb_intern_atom_reply_t* reply = found.xcb.xcb_intern_atom_reply(found.connection, cookie, nullptr);
            const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
            std::free(reply);
            return atom;
        };
        found.wmState = atom("WM_STATE");
        found.netWmState = atom("_NET_WM_STATE");
        if (found.wmState == XCB_NONE || found.netWmState == XCB_NONE)
            return std::nullopt;
        return found;
    }();
    return display ? &*display : nullptr;
}

std::optional<QRect> pixelGeometry(const QWindow& window)
{
    const X11Display* display = x11Display();
    // Asking for the window's id would make the window system's window of one not yet made.
    if (!display || !window.handle())
        return std::nullopt;
    const Xcb& xcb = display->xcb;
    const auto id = xcb_window_t(window.winId());
    xcb_connection_t* const connection = display->connection;
    // A window that the window system has let go meanwhile answers with an error, kept here rather than left to the
    // toolkit's report of failed requests.
    const auto replied = [](auto wait) {
        xcb_generic_error_t* error = nullptr;
        auto* reply = wait(&error);
        std::free(error);
        return std::unique_ptr<std::remove_pointer_t<decltype(reply)>, decltype(&std::free)>(reply, &std::free);
    };
    const auto size = replied([&](xcb_generic_error_t** error) {
        return xcb.xcb_get_geometry_reply(connection, xcb.xcb_get_geometry(connection, id), error);
    });
    if (!size)
        return std::nullopt;
    // From the screen's corner: the window manager's frame holds the window, and its place is told from the frame's.
    const auto place = replied([&](xcb_generic_error_t** error) {
        return xcb.xcb_translate_coordinates_reply(
            connection, xcb.xcb_translate_coordinates(connection, id, size->root, 0, 0), error);
    });
    if (!place)
        return std::nullopt;
    return QRect(place->dst_x, place->dst_y, size->width, size->height);
}

bool handKeyboard(const QWindow& from, const QWindow& to)
{
    const X11Display* display = x11Display();
    if (!display || !from.handle() || !to.handle() || !to.isVisible())
        return false;
    const Xcb& xcb = display->xcb;
    xcb_connection_t* const connection = display->connection;
    xcb_generic_error_t* error = nullptr;
    xcb_get_input_focus_reply_t* focus =
        xcb.xcb_get_input_focus_reply(connection, xcb.xcb_get_input_focus(connection), &error);
    const bool fromHasIt = focus && focus->focus == xcb_window_t(from.winId());
    std::free(focus);
    std::free(error);
    if (!fromHasIt)
        return false;
    // A window that the window manager has just let go refuses the keyboard with an error, kept here rather than left
    // to the toolkit's report of failed requests.
    error =
        xcb.xcb_request_check(connection, xcb.xcb_set_input_focus_checked(connection, XCB_INPUT_FOCUS_PARENT,
                                                                          xcb_window_t(to.winId()), XCB_CURRENT_TIME));
    const bool taken = !error;
    std::free(error);
    return taken;
}
