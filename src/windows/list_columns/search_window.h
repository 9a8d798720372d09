// The frame of a search builder for the data box's module. It collects fields as criteria, and runs no search.
#pragma once

// Brings the window of the active module to the front, or opens one in place of any other module's.
void showExtendedSearch();
