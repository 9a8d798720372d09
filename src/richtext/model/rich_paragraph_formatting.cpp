// Character formatting over a whole paragraph or a range of its characters. Every change exists in both shapes: the
// whole form changes every item (or every run) and marks the paragraph; the range form first has setupChange split
// the runs at the range's ends, which marks it, and then changes just the items in between.
#include "richtext/model/rich_paragraph.h"

#include "richtext/model/rich_character_style.h"
#include "richtext/model/rich_object.h"
#include "richtext/model/rich_style_run.h"

namespace {

// Gives a change access to the methods that it calls on RichStyleRun rather than on RichObject. An
// item of another type is passed over without an error.
void onRun(RichObject& item, const std::function<void(RichStyleRun&)>& change)
{
    if (auto* run = dynamic_cast<RichStyleRun*>(&item))
        change(*run);
}

} // namespace

// The change is called before this returns and is not stored, so the callers' lambdas can capture
// their arguments by reference. It must not add or remove items, as the loop iterates over m_items
// itself.
void RichParagraph::applyAll(bool runsOnly, const std::function<void(RichObject&)>& change)
{
    lowerComposeHint(-1);
    for (const auto& item : m_items)
        if (!runsOnly || item.as<RichStyleRun>())
            change(*item);
    makeDirty();
}

void RichParagraph::applyRange(qint64 start, qint64 end, bool runsOnly, const std::function<void(RichObject&)>& change)
{
    // Both indices are inclusive and are valid only after setupChange() has returned true. On
    // false no item is changed.
    qint64 first = 0, last = 0;
    if (!setupChange(start, end, first, last))
        return;
    // The check against the item count matters for a paragraph without items: setupChange() then
    // reports items 0 to 0 and returns true.
    for (qint64 i = first; i <= last && i < getItemCount(); ++i) {
        const auto& item = m_items[size_t(i)];
        if (!runsOnly || item.as<RichStyleRun>())
            change(*item);
    }
}

// Turns a range of character positions, counted from 1 with both ends included, into a range of
// whole items, cutting runs where the range covers only part of them. The split runs stay split
// here, even if the change that follows has no visible effect.
bool RichParagraph::setupChange(qint64 first, qint64 last, qint64& firstItem, qint64& lastItem)
{
    updatePositions(false);
    lowerComposeHint(std::max<qint64>(first - 1, 0));
    // A paragraph without characters reports its first item, so an empty run still takes the new
    // formatting and can hand it on to text typed later.
    if (getLength() < 1) {
        firstItem = lastItem = 0;
        makeDirty();
        return true;
    }
    first = std::max<qint64>(first, 0);
    // The end is cut back to the length, so a range may reach beyond the paragraph. A start of 0
    // is treated like 1 in the checks below.
    last = std::min(last, getLength());
    // An empty range, like one that ends before it starts, changes nothing.
    if ((first == 0 && last == 0) || last < std::max<qint64>(first, 1))
        return false;
    qint64 fi, fo, li, lo;
    if (!findRunItem(first, fi, fo) || !findRunItem(last, li, lo))
        return false;
    const auto isRun = [this](qint64 i) { return bool(m_items[size_t(i)].as<RichStyleRun>()); };
    if (fi == li) {
        const qint64 n = m_items[size_t(fi)]->getLength();
        // A run that the range covers completely needs no cut, and neither a tab, an object nor an
        // empty run is ever cut here. For "hello" and 2 to 4 the range holds 4 - 2 + 1 = 3 of 5
        // characters, so the run is split.
        if (isRun(fi) && n > 0 && n != lo - std::max<qint64>(fo, 1) + 1) {
            // The rear cut comes first, because a front cut would make the rear offset wrong.
            // "hello" with 2 to 4 is cut at 5 into "hell" and "o", then at 2 into "h" and "ell",
            // and item fi + 1 is the "ell" to change.
            splitItem(li, lo + 1);
            splitItem(fi, fo);
            firstItem = lastItem = fi + 1;
        } else {
            firstItem = lastItem = fi;
        }
    } else {
        // The last item is cut before the first: this cut adds an item behind li and leaves both
        // indices as they are, whereas a cut at fi moves li.
        if (isRun(li) && lo < m_items[size_t(li)]->getLength())
            splitItem(li, lo + 1);
        lastItem = li;
        firstItem = fi;
        // No front cut is made when the range starts with the paragraph's first character.
        // Otherwise the cut adds an item and both indices move up by one: "abc", "def" with 2 to 5
        // becomes "a", "bc", "de", "f", and items 1 to 2 are reported.
        if (isRun(fi) && !(fi == 0 && fo == 1)) {
            splitItem(fi, fo);
            firstItem = fi + 1;
            lastItem = li + 1;
        }
    }
    // The mark is set here, before the caller changes the items, so applyRange() needs none of its
    // own.
    makeDirty();
    return true;
}

// --- The changes, whole and ranged

void RichParagraph::changeBackgroundColor()
{
    // Passing false for runsOnly sends the change to tabs and objects too, so the background has
    // no gap at them.
    applyAll(false, [](RichObject& item) { item.changeBackgroundColor(); });
}

void RichParagraph::changeBackgroundColor(const QColor& color)
{
    applyAll(false, [&](RichObject& item) { item.changeBackgroundColor(color); });
}

void RichParagraph::changeBackgroundColor(qint64 start, qint64 end)
{
    applyRange(start, end, false, [](RichObject& item) { item.changeBackgroundColor(); });
}

void RichParagraph::changeBackgroundColor(qint64 start, qint64 end, const QColor& color)
{
    applyRange(start, end, false, [&](RichObject& item) { item.changeBackgroundColor(color); });
}

void RichParagraph::changeCharacterSpacing(qint64 spacing)
{
    // Only runs are handed over here, and onRun() then supplies the type that has this method.
    applyAll(true,
             [&](RichObject& item) { onRun(item, [&](RichStyleRun& run) { run.changeCharacterSpacing(spacing); }); });
}

void RichParagraph::changeCharacterSpacing(qint64 start, qint64 end, qint64 spacing)
{
    applyRange(start, end, true,
               [&](RichObject& item) { onRun(item, [&](RichStyleRun& run) { run.changeCharacterSpacing(spacing); }); });
}

void RichParagraph::changeCharacterStyle(qint64 styleId)
{
    applyAll(true,
             [&](RichObject& item) { onRun(item, [&](RichStyleRun& run) { run.changeCharacterStyle(styleId); }); });
}

void RichParagraph::changeCharacterStyle(qint64 start, qint64 end, qint64 styleId)
{
    applyRange(start, end, true,
               [&](RichObject& item) { onRun(item, [&](RichStyleRun& run) { run.changeCharacterStyle(styleId); }); });
}

void RichParagraph::changeColor(const QColor& color)
{
    // No onRun() is needed, as RichObject has this method itself; the flag alone keeps the change
    // to runs.
    applyAll(true, [&](RichObject& item) { item.changeColor(color); });
}

void RichParagraph::changeColor(qint64 start, qint64 end, const QColor& color)
{
    applyRange(start, end, true, [&](RichObject& item) { item.changeColor(color); });
}

void RichParagraph::changeFont(const QString& name)
{
    applyAll(true, [&](RichObject& item) { onRun(item, [&](RichStyleRun& run) { run.changeFont(name); }); });
}

void RichParagraph::changeFont(qint64 start, qint64 end, const QString& name)
{
    applyRange(start, end, true,
               [&](RichObject& item) { onRun(item, [&](RichStyleRun& run) { run.changeFont(name); }); });
}

void RichParagraph::ChangeHyperLink(const QString& target, bool newWindow)
{
    applyAll(false, [&](RichObject& item) { item.ChangeHyperLink(target, newWindow); });
}

void RichParagraph::ChangeHyperLink(qint64 start, qint64 end, const QString& target, bool newWindow)
{
    // A range that ends inside a run cuts it first, so the characters outside the range keep the
    // link state they had.
    applyRange(start, end, false, [&](RichObject& item) { item.ChangeHyperLink(target, newWindow); });
}

void RichParagraph::ChangeHyperLinkColor(const QColor& normal, const QColor& rollover, const QColor& visited,
                                         const QColor& disabled, bool underlineNormal, bool underlineRollover,
                                         bool underlineVisited, bool underlineDisabled)
{
    applyAll(false, [&](RichObject& item) {
        // The four colours and the four underline flags follow the same order: normal, rollover,
        // visited, disabled. Arguments of one type that change places still compile, so keep the
        // order in step with the declaration.
        item.ChangeHyperLinkColor(normal, rollover, visited, disabled, underlineNormal, underlineRollover,
                                  underlineVisited, underlineDisabled);
    });
}

void RichParagraph::ChangeHyperLinkColor(qint64 start, qint64 end, const QColor& normal, const QColor& rollover,
                                         const QColor& visited, const QColor& disabled, bool underlineNormal,
                                         bool underlineRollover, bool underlineVisited, bool underlineDisabled)
{
    applyRange(start, end, false, [&](RichObject& item) {
        item.ChangeHyperLinkColor(normal, rollover, visited, disabled, underlineNormal, underlineRollover,
                                  underlineVisited, underlineDisabled);
    });
}

void RichParagraph::changeMark()
{
    applyAll(false, [](RichObject& item) { item.changeMark(); });
}

void RichParagraph::changeMark(const QColor& color)
{
    applyAll(false, [&](RichObject& item) { item.changeMark(color); });
}

void RichParagraph::changeMark(qint64 start, qint64 end)
{
    applyRange(start, end, false, [](RichObject& item) { item.changeMark(); });
}

void RichParagraph::changeMark(qint64 start, qint64 end, const QColor& color)
{
    applyRange(start, end, false, [&](RichObject& item) { item.changeMark(color); });
}

void RichParagraph::ChangeOpacity(double opacity)
{
    applyAll(false, [&](RichObject& item) { item.ChangeOpacity(opacity); });
}

void RichParagraph::ChangeOpacity(qint64 start, qint64 end, double opacity)
{
    applyRange(start, end, false, [&](RichObject& item) { item.ChangeOpacity(opacity); });
}

void RichParagraph::ChangeShadow(bool on, const QColor& color, double offset, double blur, double opacity, double angle)
{
    // The four numbers are all doubles, in the order offset, blur, opacity, angle; a swap would
    // compile without a warning.
    applyAll(false, [&](RichObject& item) { item.ChangeShadow(on, color, offset, blur, opacity, angle); });
}

void RichParagraph::ChangeShadow(qint64 start, qint64 end, bool on, const QColor& color, double offset, double blur,
                                 double opacity, double angle)
{
    applyRange(start, end, false,
               [&](RichObject& item) { item.ChangeShadow(on, color, offset, blur, opacity, angle); });
}

void RichParagraph::changeSize(qint64 points)
{
    // Every run gets the same size, whatever it had before, unlike with makeFontBigger() and
    // makeFontSmaller().
    applyAll(true, [&](RichObject& item) { onRun(item, [&](RichStyleRun& run) { run.changeSize(points); }); });
}

void RichParagraph::changeSize(qint64 start, qint64 end, qint64 points)
{
    applyRange(start, end, true,
               [&](RichObject& item) { onRun(item, [&](RichStyleRun& run) { run.changeSize(points); }); });
}

void RichParagraph::changeStyle(qint64 code, bool on)
{
    // The items take the code as an int, so a value beyond the range of int would not arrive
    // unchanged.
    applyAll(false, [&](RichObject& item) { item.changeStyle(int(code), on); });
}

void RichParagraph::changeStyle(qint64 start, qint64 end, qint64 code, bool on)
{
    applyRange(start, end, false, [&](RichObject& item) { item.changeStyle(int(code), on); });
}

void RichParagraph::changeToLowerCase()
{
    applyAll(true, [](RichObject& item) { onRun(item, [](RichStyleRun& run) { run.changeToLowerCase(); }); });
}

void RichParagraph::changeToLowerCase(qint64 start, qint64 end)
{
    applyRange(start, end, true,
               [](RichObject& item) { onRun(item, [](RichStyleRun& run) { run.changeToLowerCase(); }); });
}

void RichParagraph::changeToUpperCase()
{
    applyAll(true, [](RichObject& item) { onRun(item, [](RichStyleRun& run) { run.changeToUpperCase(); }); });
}

void RichParagraph::changeToUpperCase(qint64 start, qint64 end)
{
    applyRange(start, end, true,
               [](RichObject& item) { onRun(item, [](RichStyleRun& run) { run.changeToUpperCase(); }); });
}

void RichParagraph::changeToTitleCase()
{
    // Each run is given an empty context here; the range form looks up the character in front of
    // its first run.
    applyAll(true, [](RichObject& item) { onRun(item, [](RichStyleRun& run) { run.changeToTitleCase(QString()); }); });
}

// The first run learns from the character before the range whether its first letter begins a word.
void RichParagraph::changeToTitleCase(qint64 start, qint64 end)
{
    qint64 first = 0, last = 0;
    if (!setupChange(start, end, first, last))
        return;
    // The loop is written out instead of using applyRange(), because the change needs to know the
    // item's index to find its neighbour.
    for (qint64 i = first; i <= last && i < getItemCount(); ++i) {
        const auto run = m_items[size_t(i)].as<RichStyleRun>();
        if (!run)
            continue;
        QString context;
        // With the run "world" and the range 3 to 5, the split leaves "wo" in front of "rld", and
        // the context is "o", the last character of "wo". The context stays empty if the range
        // opens the paragraph, or if the item in front is no run or has no text.
        if (i == first && first > 0)
            if (const auto before = m_items[size_t(first - 1)].as<RichStyleRun>(); before && before->getLength() > 0)
                context = before->getText(before->getLength(), before->getLength());
        run->changeToTitleCase(context);
    }
}

void RichParagraph::updateWithStyle(const RichCharacterStyle& style)
{
    // The style is lent by the caller, and the items receive a pointer to it.
    applyAll(true, [&](RichObject& item) { item.updateWithStyle(&style); });
}

void RichParagraph::updateWithStyle(qint64 first, qint64 last, const RichCharacterStyle& style)
{
    applyRange(first, last, true, [&](RichObject& item) { item.updateWithStyle(&style); });
}

void RichParagraph::makeFontBigger()
{
    // No size is passed: each run works from its own, so a paragraph with mixed sizes is not
    // forced to one size here.
    applyAll(true, [](RichObject& item) { onRun(item, [](RichStyleRun& run) { run.makeFontBigger(); }); });
}

void RichParagraph::makeFontBigger(qint64 first, qint64 last)
{
    applyRange(first, last, true,
               [](RichObject& item) { onRun(item, [](RichStyleRun& run) { run.makeFontBigger(); }); });
}

void RichParagraph::makeFontSmaller()
{
    applyAll(true, [](RichObject& item) { onRun(item, [](RichStyleRun& run) { run.makeFontSmaller(); }); });
}

void RichParagraph::makeFontSmaller(qint64 first, qint64 last)
{
    applyRange(first, last, true,
               [](RichObject& item) { onRun(item, [](RichStyleRun& run) { run.makeFontSmaller(); }); });
}

void RichParagraph::removeHyperlinks()
{
    applyAll(false, [](RichObject& item) { item.removeHyperlinks(); });
}

void RichParagraph::removeHyperlinks(qint64 first, qint64 last)
{
    // As the range's ends are cut first, a link that lies partly in the range keeps its other
    // characters linked.
    applyRange(first, last, false, [](RichObject& item) { item.removeHyperlinks(); });
}
