// The objects and windows of a session: made once its database is ready, and all let go when it ends.
#pragma once

class LoginSplash;

namespace login {

// Makes the controllers, the link window, the main window and the folder trees, and shows the main window.
void openWindows(LoginSplash& splash);
// The first steps on the very first start, and otherwise the database's start-up script.
void greetUser();

// A quit asks the windows one by one and closes each that agrees, so one that calls it off may find the session's link
// window closed, which is hidden but open while the session lasts: this makes it anew.
void reopenLinkWindow();

// Closes the windows and the database of the session, if there is one. False if the user would rather go on editing.
bool endSession();
// The same without asking, for a session that never came to be.
void abandonSession();

} // namespace login
