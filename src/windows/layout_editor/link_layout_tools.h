#pragma once

namespace imScreenEditor {

// Makes the editor what the link window reaches as LinkLayoutTools; once, at start-up, before the window is made.
void installLinkLayoutTools();

} // namespace imScreenEditor
