// Finding a part of a text as the library's functions do, ignoring case. A part that begins with a character of ASCII
// is looked for a few units at a time, where the general search folds the case of every unit on its way.
#pragma once

#include <QStringView>

namespace basic {

/// The unit at which `part` first begins at or after `from`, or -1: where QStringView::indexOf finds it ignoring case.
qsizetype findIgnoringCase(QStringView text, QStringView part, qsizetype from);

} // namespace basic
