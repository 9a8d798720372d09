/*
 * Builds the sheet at a fixed width, leaving only the height to the subclass.
 */
#include "core/util/progress_bar.h"

#include "core/texts/texts.h"

ProgressBarWindow::ProgressBarWindow(int height)
    : DesktopWindow({.title = arbStrings::Progress(), .size = {442, height}, .type = Types::Sheet})
{}

WindowProgressBar::WindowProgressBar() : ProgressBarWindow(142) {}
