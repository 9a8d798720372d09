// The running program with three addresses (ids 1 to 3), two events and two address folders.
#pragma once

#include "support/main_window_user.h"

class MainWindowTest : public MainWindowUser {
protected:
    void SetUp() override;
};
