// Small marks that several controls draw, in the context's colour.
#pragma once

#include <QPointF>

class Graphics;

namespace shapes {

// An open arrow head, for expanders, sort marks and menu buttons.
void drawChevron(Graphics& g, QPointF centre, Qt::ArrowType direction);

} // namespace shapes
