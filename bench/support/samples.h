// What several benchmarks measure with: a script of many lines, and the time until a window is on the screen.
#pragma once

#include "bench/support/figures.h"
#include "support/driver.h"

#include <QStringList>

namespace bench {

// Lines of a script, joined by CR: keywords, names, numbers, strings and comments, some indented.
inline QString scriptOf(int lines)
{
    static const QString shapes[] = {
        "Dim total As Integer = price * count ' the sum",
        "If total > 1000.5 Then",
        "MsgBox \"Too much: \" + Str(total)",
        "For i As Integer = 1 To ListCount(\"list\") // every row",
        "ListSetCell(\"list\", i, 2, GetText(\"imTF_adr_Name\"))",
        "Next",
        "End If",
        "Return x",
    };
    QStringList text;
    for (int line = 0; line < lines; ++line)
        text << shapes[line % 8];
    return text.join(QChar(13));
}

// The fastest of some runs from the command to the window painted on the screen; closing it is not counted.
template <class Open>
double secondsToOpen(Open&& open, int runs)
{
    double best = std::numeric_limits<double>::max();
    for (int run = 0; run < runs; ++run) {
        Ref<DesktopWindow> window;
        best = std::min(best, seconds(
                                  [&] {
                                      window = open();
                                      window->showAtOnce();
                                  },
                                  1));
        window->closeWithoutAsking();
        Driver::settle();
    }
    return best;
}

} // namespace bench
