// The program's artwork. resources/pictures.tsv says how each picture is made; it is drawn at the size asked for, sharp
// on the densest screen, and then kept. The pictures are shared, so never draw into one. Main thread only.
#pragma once

#include "core/modules.h"
#include "platform/ui/graphics/picture.h"

#include <QSize>
#include <QStringList>

namespace pictures {

// A picture at its own size: named("imBoxBarPlusUp"), named("bg04"), named("ctl-TextField"). A name of the table may be
// followed by a size: named("ico_address32"), named("ico_grey_16"), named("ButtonLink_21x15"). A file extension is
// ignored. A name that the table lacks throws KeyNotFoundException.
Ref<Picture> named(const QString& name);
// The same artwork as a square, or at any size. An icon keeps its proportions and is centred.
Ref<Picture> named(const QString& name, int size);
Ref<Picture> named(const QString& name, QSize size);

// Begins drawing a picture of the table at its own size, by the name of its line, on a thread of its own, for a start
// that has other work meanwhile: named() takes it from there when it first asks for it.
void drawAside(const QString& name);
// Waits for what is still drawn aside, before the toolkit ends.
void endDrawingAside();

bool exists(const QString& name);
// In the order of the table.
QStringList names();

// Each module has one icon and one colour, and its folders carry that colour too.
Ref<Picture> moduleIcon(imModul module, int size);
Ref<Picture> moduleFolderIcon(imModul module, int size);
QColor moduleColor(imModul module);

} // namespace pictures
