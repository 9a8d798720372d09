// The commands that only the contextual menus of the link box and the linked-data box offer.
#pragma once

namespace listActions {

// Rows that are kept for the next session come back then.
void removeSelectedFromLinkBox();
// Forgets the kept rows too.
void clearLinkBox();
// Opens the selected record in the data box, and the link window on its links.
void openRegistrationsFromLinkBox();

// These act on the selected rows of the linked-data box. The first asks, and deletes only the links.
void deleteSelectedLinks();
void showSelectedLinks();

} // namespace listActions
