// The way from the drawn controls to the desktop's assistive tools: the interfaces by which the tools read them, made
// by a factory that Qt asks for every widget before its own.
#pragma once

#include "platform/ui/accessibility/accessible_part.h"

class DesktopControl;
class QAccessibleInterface;
class QWidget;

namespace accessibility {

// Installs the factory; once is enough, and more does nothing.
void install();
// Qt's role for ours.
int qtRole(AccessibleRole role);

} // namespace accessibility
