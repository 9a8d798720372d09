// How many lines a text takes in the main window's hidden text area, which wraps as the text areas of the screens do,
// for a text that no screen shows. The main window installs it at start-up (installProgramWindows).
#pragma once

#include "platform/base/hook.h"

#include <QString>

class TextMeasure {
public:
    virtual ~TextMeasure() = default;

    // 0 for a text of blanks only. Throws UnsetHookException for "Main::WindowMain" while there is no
    // main window to measure in.
    virtual qint64 wrappedLines(const QString& text) = 0;

    static constexpr HookedObject<"TextMeasure::current", TextMeasure> current{};
};
