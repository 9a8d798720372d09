// Windows, containers, the standard controls, menus and messages in one include, for the source file of a window.
#pragma once

#include "platform/ui/controls/buttons.h"
#include "platform/ui/controls/canvas.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/controls/panels.h"
#include "platform/ui/controls/popup_menu.h"
#include "platform/ui/controls/ranges.h"
#include "platform/ui/controls/shapes.h"
#include "platform/ui/controls/text/text_controls.h"
#include "platform/ui/dialogs/message_dialog.h"
#include "platform/ui/input/keyboard.h"
#include "platform/ui/input/mouse.h"
#include "platform/ui/menus/menu_item.h"
#include "platform/ui/window/container.h"
#include "platform/ui/window/control_set.h"
#include "platform/ui/window/window.h"
