// The sheets in which the user chooses and orders the columns of a list of the main window.
#pragma once

// For the data box's active list. Like the next, it opens a new sheet and does not wait for it.
void showMainListColumns();
// For the linked-data box's active list.
void showLinkedListColumns();
