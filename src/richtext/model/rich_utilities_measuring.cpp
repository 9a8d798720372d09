#include "richtext/model/rich_style_run.h"
#include "richtext/model/rich_utilities.h"

#include "platform/ui/graphics/graphics.h"
#include "platform/ui/graphics/picture.h"

#include <cmath>

namespace {

// One picture of a pixel serves every measurement of the program. Never destroyed: its font must not be released
// after the toolkit's font engines, and the order of globals at exit promises nothing.
Ref<Picture>& scratchPicture()
{
    static auto* const picture = new Ref<Picture>();
    return *picture;
}

// The drawing context keeps its size as a float; halves round upward.
double roundedSize(double size, double scale)
{
    return std::floor(size * scale + 0.5);
}

void setRunFont(Graphics& g, const RichStyleRun& run, double size)
{
    g.SetFontName(run.font());
    g.SetFontSize(size);
    g.SetBold(run.bold());
    g.SetItalic(run.italic());
    g.SetUnderline(false);
}

} // namespace

namespace RichUtilities {

Graphics& scratchGraphics()
{
    initialize();
    return scratchPicture()->Graphics();
}

double getStringAscent(const RichStyleRun& run, double scale, double size)
{
    Graphics& g = scratchGraphics();
    setRunFont(g, run, size > 0 ? size : double(run.fontSize()));
    return std::trunc(g.FontAscent() * scale);
}

double getStringHeight(const RichStyleRun& run, double scale, double size)
{
    Graphics& g = scratchGraphics();
    setRunFont(g, run, size > 0 ? size : double(run.fontSize()));
    return g.TextHeight() * scale;
}

double getStringWidth(const RichStyleRun& run, qint64 first, qint64 last, double scale)
{
    const QString part = run.getText(first, last);
    if (part.isEmpty())
        return 0;
    Graphics& g = scratchGraphics();
    setRunFont(g, run, roundedSize(double(run.fontSize()), scale));
    g.SetCharacterSpacing(int(run.characterSpacing()));
    const double width = g.TextWidth(part);
    g.SetCharacterSpacing(0);
    return width;
}

double getStringAscent(const QString& fontName, double size, double scale)
{
    Graphics& g = scratchGraphics();
    g.SetFontName(fontName);
    g.SetFontSize(roundedSize(size, scale));
    g.SetBold(false);
    g.SetItalic(false);
    return std::trunc(g.FontAscent());
}

double getStringHeight(const QString& fontName, double size, double scale)
{
    Graphics& g = scratchGraphics();
    g.SetFontName(fontName);
    g.SetFontSize(size);
    g.SetBold(false);
    g.SetItalic(false);
    return std::trunc(g.TextHeight() * scale);
}

void initialize()
{
    if (!scratchPicture())
        scratchPicture() = makeRef<Picture>(1, 1, 32);
}

} // namespace RichUtilities
