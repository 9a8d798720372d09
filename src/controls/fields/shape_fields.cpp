/*
 * Gives labels and rounded rectangles their look from the field's definition, and lets a label run
 * its script on a click or through accessibility tools.
 */
#include "controls/fields/shape_fields.h"

#include "controls/fields/field_scripts.h"
#include "controls/screens/field.h"
#include "controls/state/field_look.h"
#include "core/util/conversions.h"
#include "platform/ui/input/mouse.h"

void imLabel::applyLook(const imUI::imField& field)
{
    SetText(field.translatedCaption());
    SetTextAlignment(field.textAlignment());
    SetTextColor(Qt::black);
    SetFontSize(imUI::imFontSizeMacCaptions);
    SetFontName(imUI::imFontCaptionMac);
}

bool imLabel::onMouseDown(int x, int y)
{
    // A contextual click runs no script and only goes on to the base handler.
    if (!IsContextualClick())
        runScript({.startsEditing = true});
    return Field::onMouseDown(x, y);
}

void imLabel::pressAccessiblePart(int)
{
    runScript({.startsEditing = true});
}

void imLabel::onMouseEnter()
{
    if (HasScript)
        SetMouseCursor(MouseCursor::FingerPointer);
    Field::onMouseEnter();
}

void imRoundRectangle::applyLook(const imUI::imField& field)
{
    // The generic columns carry the shape: Text1 fill, Text2 border colour, Value1 border
    // thickness, Value2 and Value3 corner width and height.
    SetFillColor(im::imStringToColor(field.Text1));
    SetBorderColor(im::imStringToColor(field.Text2));
    SetBorderThickness(double(field.Value1));
    SetCornerWidth(double(field.Value2));
    SetCornerHeight(double(field.Value3));
}
