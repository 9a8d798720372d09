// The X11 display that the toolkit draws on, reached over the toolkit's own connection for what the toolkit does not
// tell or do: whether the window manager still holds a window, where the window system has a window in its pixels, and
// the keyboard handed from one window of the program to another at once.
#pragma once

#include "platform/base/loaded_library.h"

#include <QRect>
#include <optional>
#include <xcb/xcb.h>

class QWindow;

// The display's library is there whenever the toolkit draws on an X11 display, which has loaded it.
// clang-format off
#define XCB_FUNCTIONS(F) \
    F(xcb_intern_atom) F(xcb_intern_atom_reply) F(xcb_get_property) F(xcb_get_property_reply) \
    F(xcb_get_property_value_length) F(xcb_get_property_value) F(xcb_delete_property) \
    F(xcb_get_geometry) F(xcb_get_geometry_reply) F(xcb_translate_coordinates) F(xcb_translate_coordinates_reply) \
    F(xcb_get_input_focus) F(xcb_get_input_focus_reply) F(xcb_set_input_focus_checked) F(xcb_request_check)
// clang-format on

struct Xcb {
    LOADED_FUNCTIONS(XCB_FUNCTIONS)
};

struct X11Display {
    Xcb xcb;
    xcb_connection_t* connection = nullptr;
    xcb_atom_t wmState = XCB_NONE;
    xcb_atom_t netWmState = XCB_NONE;
};

// Null where the toolkit does not draw on an X11 display.
const X11Display* x11Display();

// Where the window system has the window's client area on the screen, in its pixels. The toolkit keeps it in points,
// which at a scale other than 1 round a window at an odd pixel to the next even one, and an odd size to the next even
// one. None off an X11 display, or for a window that the window system does not have yet.
std::optional<QRect> pixelGeometry(const QWindow& window);

// Gives the window system's keyboard to `to` where `from` has it, in the order of the toolkit's own requests: a
// window that hides next leaves no moment in which the keyboard is the desktop's, as it is while the window manager
// chooses the next window itself, and keys typed then are lost. False off an X11 display, where `from` does not have
// the keyboard, or where `to` cannot take it, as while it is not on the screen.
bool handKeyboard(const QWindow& from, const QWindow& to);
