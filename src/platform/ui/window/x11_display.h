// The X11 display that the toolkit draws on, reached over the toolkit's own connection for what the toolkit does not
// tell: whether the window manager still holds a window, and where the window system has a window in its pixels.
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
    F(xcb_get_geometry) F(xcb_get_geometry_reply) F(xcb_translate_coordinates) F(xcb_translate_coordinates_reply)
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
