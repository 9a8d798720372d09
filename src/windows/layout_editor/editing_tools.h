#pragma once

namespace imScreenEditor {

// Makes the editor what the rooms below it reach as LayoutTools; once, at start-up, before any window is made.
void installLayoutTools();

} // namespace imScreenEditor
