// Character attributes changed over a range, paragraph settings over the selected paragraphs, and what the
// selection (or the caret) has of them.
#include "richtext/document/rich_document.h"

#include "richtext/editor/rich_text_editor.h"
#include "richtext/model/rich_character_style.h"
#include "richtext/model/rich_insertion_offset.h"
#include "richtext/model/rich_insertion_point.h"
#include "richtext/model/rich_object.h"
#include "richtext/model/rich_paragraph.h"
#include "richtext/model/rich_segment.h"
#include "richtext/model/rich_style_run.h"

namespace {

// How a change walks its range: `rangedEnds` keeps the range form at both ends even where the range covers them
// whole; `renewSelection` sets the selection anew afterwards, as the editor expects after a change.
struct Walk {
    // Only the colourless `changeBackgroundColor` below turns this on. The paragraphs between the
    // ends take the whole form either way.
    bool rangedEnds = false;
    // `updateWithStyle` is the one caller here that turns this off, so the selection is left as it
    // was after that change.
    bool renewSelection = true;
};

// The range walk of every character change. `change` is called with a paragraph alone for the whole form and with
// a paragraph and two 1-based positions for the range form. The paragraphs between the ends, and an end paragraph
// that the range covers whole, take the whole form, so that empty runs and markers at their edges change too; an
// empty paragraph takes the change on its empty run. A position outside the document changes nothing.
template <class Change>
void overRange(RichDocument& doc, const RichInsertionOffset& start, const RichInsertionOffset& end, Change change,
               Walk walk = {})
{
    // The two ends may come in either order. They are swapped by reference, and everything below
    // can rely on `from` not lying after `to`.
    const bool reversed = start.compare(&end) > 0;
    const RichInsertionOffset& from = reversed ? end : start;
    const RichInsertionOffset& to = reversed ? start : end;
    // Both ends are looked up before anything is changed, so a range with one bad end leaves the
    // document untouched rather than half changed.
    const auto first = doc.getParagraph(from.paragraph), last = doc.getParagraph(to.paragraph);
    if (!first || !last)
        return;
    // Offsets count the gaps between characters, while positions count the characters from 1, both
    // ends included. A range from offset 2 to offset 5 therefore becomes positions 3 to 5, three
    // characters, and equal offsets of 2 become 3 to 2, an empty range.
    if (first == last) {
        change(*first, from.offset + 1, to.offset);
    } else {
        // Only the paragraphs strictly between the ends are visited here, from the back. With ends
        // at 3 and 6 these are 5 and 4; with neighbours such as 3 and 4 the loop does not run.
        for (qint64 i = last->getAbsoluteIndex() - 1; i > first->getAbsoluteIndex(); --i)
            change(*doc.getParagraph(i));
        // The range covers the first paragraph to its end, so a start at offset 0 means it is
        // covered whole. A start at the very end, offset 5 of length 5, gives the empty range 6 to
        // 5.
        if (from.offset == 0 && !walk.rangedEnds)
            change(*first);
        else
            change(*first, from.offset + 1, first->getLength());
        // An empty last paragraph has length 0 and offset 0, so the test fails and it takes the
        // whole form, which is what reaches its empty run. With `rangedEnds` it gets 1 to 0
        // instead. Stopping at offset 0 of a paragraph with text also gives 1 to 0.
        if (to.offset < last->getLength() || walk.rangedEnds)
            change(*last, qint64(1), to.offset);
        else
            change(*last);
    }
    // This comes after the last paragraph has been changed, so the selection is renewed once for
    // the whole walk, not once per paragraph.
    if (walk.renewSelection)
        doc.reselect();
}

// The items of the selection's copy that hold text: its style runs (`Item` RichStyleRun), or items of every kind,
// tabs and inline objects among them (`Item` RichObject).
template <class Item>
std::vector<Ref<Item>> selected(const RichDocument& doc)
{
    // The callers in this file test `isSelected()` first and answer for the caret in another way,
    // so this is reached only with a selection.
    std::vector<Ref<Item>> found;
    Ref<RichInsertionOffset> start, end;
    doc.getSelectionRange(start, end);
    const auto segment = doc.getSegment(*start, *end);
    // Items come out in document order, which the queries that answer from the first run depend
    // on. An item of another kind fails the cast and is passed over, and so is one of length 0, so
    // an empty paragraph adds nothing to the list.
    for (const auto& paragraph : segment->items)
        for (qint64 i = 0; i < paragraph->getItemCount(); ++i)
            if (const auto item = paragraph->getItem(i).as<Item>(); item && item->getLength() > 0)
                found.push_back(item);
    return found;
}

std::vector<Ref<RichStyleRun>> selectedRuns(const RichDocument& doc)
{
    return selected<RichStyleRun>(doc);
}

std::vector<Ref<RichObject>> selectedItems(const RichDocument& doc)
{
    return selected<RichObject>(doc);
}

using StyleFlag = std::optional<bool> (*)(const RichCharacterStyle& style);

// A face of the text (bold, italic, the script levels) is asked of the selected runs, a decoration that every item
// carries (underline, strike-through) of every selected item, tabs included.
template <class Flag>
bool selectionHas(const RichDocument& doc, bool any, Flag flag, StyleFlag styleFlag)
{
    // For a caret `any` plays no part. A style binding in the editor outranks the run at the
    // caret: once there is one, its answer is final, even where it leaves the attribute undefined.
    // Without an editor or a binding the run decides, and no run means false.
    if (!doc.isSelected()) {
        const auto control = doc.getParentControl();
        if (const auto binding = control ? control->getCurrentStyleBinding() : nullptr)
            return styleFlag(*binding).value_or(false);
        const auto run = doc.getCurrentStyleRun();
        return run && flag(*run);
    }
    // The parameter type of the `flag` lambda picks the list at compile time. One that takes a
    // `RichObject` is asked of every item, one that takes a `RichStyleRun` of the runs only, so
    // changing that type also changes what is counted.
    if constexpr (std::is_invocable_v<Flag, const RichObject&>) {
        for (const auto& item : selectedItems(doc))
            if (flag(*item) == any)
                return any;
    } else {
        // The first run whose flag equals `any` settles the answer. For a bold run followed by a
        // plain one, `any` true stops at the first with true, and `any` false stops at the second
        // with false.
        for (const auto& run : selectedRuns(doc))
            if (flag(*run) == any)
                return any;
    }
    // No item matched `any`: either none has the flag, giving false, or all have it, giving true.
    // With nothing counted, `any` true gives false and `any` false gives true.
    return !any;
}

// An undefined attribute becomes a definite false, not an empty optional. Both arguments are
// evaluated before the call, so the style's getter runs even when the attribute is undefined.
std::optional<bool> definedAnd(bool defined, bool value)
{
    return defined ? std::optional<bool>(value) : std::optional<bool>(false);
}

} // namespace

// In the lambda the pack `range` is empty for the whole form and holds two positions for the range
// form, so one body reaches both overloads of the paragraph's method. The changes below work the
// same way.
void RichDocument::changeBackgroundColor(const RichInsertionOffset& start, const RichInsertionOffset& end)
{
    // Taking the background away reaches only the characters at the ends.
    overRange(*this, start, end, [](RichParagraph& p, auto... range) { p.changeBackgroundColor(range...); },
              {.rangedEnds = true});
}

void RichDocument::changeMark(const RichInsertionOffset& start, const RichInsertionOffset& end)
{
    overRange(*this, start, end, [](RichParagraph& p, auto... range) { p.changeMark(range...); });
}

void RichDocument::makeFontBigger(const RichInsertionOffset& start, const RichInsertionOffset& end)
{
    overRange(*this, start, end, [](RichParagraph& p, auto... range) { p.makeFontBigger(range...); });
}

void RichDocument::makeFontSmaller(const RichInsertionOffset& start, const RichInsertionOffset& end)
{
    overRange(*this, start, end, [](RichParagraph& p, auto... range) { p.makeFontSmaller(range...); });
}

void RichDocument::removeHyperLink(const RichInsertionOffset& start, const RichInsertionOffset& end)
{
    overRange(*this, start, end, [](RichParagraph& p, auto... range) { p.removeHyperlinks(range...); });
}

void RichDocument::changeToLowerCase(const RichInsertionOffset& start, const RichInsertionOffset& end)
{
    overRange(*this, start, end, [](RichParagraph& p, auto... range) { p.changeToLowerCase(range...); });
}

void RichDocument::changeToUpperCase(const RichInsertionOffset& start, const RichInsertionOffset& end)
{
    overRange(*this, start, end, [](RichParagraph& p, auto... range) { p.changeToUpperCase(range...); });
}

void RichDocument::changeToTitleCase(const RichInsertionOffset& start, const RichInsertionOffset& end)
{
    overRange(*this, start, end, [](RichParagraph& p, auto... range) { p.changeToTitleCase(range...); });
}

// The code goes to the paragraphs as it is; the wrappers below pass 0 to 6. The positions come
// before the code and the switch, so in the whole form the paragraph receives just those two. The
// lambda may capture by reference because the walk ends before this method returns.
void RichDocument::changeStyle(const RichInsertionOffset& start, const RichInsertionOffset& end, qint64 code, bool on)
{
    overRange(*this, start, end, [&](RichParagraph& p, auto... range) { p.changeStyle(range..., code, on); });
}

void RichDocument::changePlainStyle(const RichInsertionOffset& start, const RichInsertionOffset& end, bool on)
{
    changeStyle(start, end, 0, on);
}

void RichDocument::changeBoldStyle(const RichInsertionOffset& start, const RichInsertionOffset& end, bool on)
{
    changeStyle(start, end, 1, on);
}

void RichDocument::changeItalicStyle(const RichInsertionOffset& start, const RichInsertionOffset& end, bool on)
{
    changeStyle(start, end, 2, on);
}

void RichDocument::changeUnderlineStyle(const RichInsertionOffset& start, const RichInsertionOffset& end, bool on)
{
    changeStyle(start, end, 3, on);
}

void RichDocument::changeStrikeThrough(const RichInsertionOffset& start, const RichInsertionOffset& end, bool on)
{
    changeStyle(start, end, 4, on);
}

void RichDocument::changeSuperscript(const RichInsertionOffset& start, const RichInsertionOffset& end, bool on)
{
    changeStyle(start, end, 5, on);
}

void RichDocument::changeSubscript(const RichInsertionOffset& start, const RichInsertionOffset& end, bool on)
{
    changeStyle(start, end, 6, on);
}

// Unlike the overload without a colour, this one lets an end paragraph that is covered whole take
// the whole form, so the colour reaches its empty runs as well.
void RichDocument::changeBackgroundColor(const RichInsertionOffset& start, const RichInsertionOffset& end,
                                         const QColor& color)
{
    overRange(*this, start, end, [&](RichParagraph& p, auto... range) { p.changeBackgroundColor(range..., color); });
}

void RichDocument::changeTextColor(const RichInsertionOffset& start, const RichInsertionOffset& end,
                                   const QColor& color)
{
    overRange(*this, start, end, [&](RichParagraph& p, auto... range) { p.changeColor(range..., color); });
}

void RichDocument::changeMark(const RichInsertionOffset& start, const RichInsertionOffset& end, const QColor& color)
{
    overRange(*this, start, end, [&](RichParagraph& p, auto... range) { p.changeMark(range..., color); });
}

void RichDocument::changeOpacity(double opacity, const RichInsertionOffset& start, const RichInsertionOffset& end)
{
    overRange(*this, start, end, [&](RichParagraph& p, auto... range) { p.ChangeOpacity(range..., opacity); });
}

void RichDocument::changeFont(const QString& name, const RichInsertionOffset& start, const RichInsertionOffset& end)
{
    // The name is checked once, ahead of the walk, so every paragraph in the range receives the
    // same resulting font.
    const QString font = RichTextEditor::checkFontName(name);
    overRange(*this, start, end, [&](RichParagraph& p, auto... range) { p.changeFont(range..., font); });
}

void RichDocument::changeSize(qint64 size, const RichInsertionOffset& start, const RichInsertionOffset& end)
{
    const auto control = getParentControl();
    // A size of 0 or less asks for the default: the editor's own when the document has one,
    // otherwise 12. A size of 18 is used as given.
    const qint64 points = size > 0 ? size : (control ? control->DefaultFontSize : 12);
    overRange(*this, start, end, [&](RichParagraph& p, auto... range) { p.changeSize(range..., points); });
}

void RichDocument::changeCharacterSpacing(qint64 spacing, const RichInsertionOffset& start,
                                          const RichInsertionOffset& end)
{
    overRange(*this, start, end, [&](RichParagraph& p, auto... range) { p.changeCharacterSpacing(range..., spacing); });
}

void RichDocument::changeCharacterStyle(const RichInsertionOffset& start, const RichInsertionOffset& end,
                                        qint64 styleId)
{
    overRange(*this, start, end, [&](RichParagraph& p, auto... range) { p.changeCharacterStyle(range..., styleId); });
}

// The selection is not set anew here, so a caller that needs that must see to it after the change.
void RichDocument::updateWithStyle(const RichInsertionOffset& start, const RichInsertionOffset& end,
                                   const RichCharacterStyle& style)
{
    overRange(*this, start, end, [&](RichParagraph& p, auto... range) { p.updateWithStyle(range..., style); },
              {.renewSelection = false});
}

void RichDocument::ChangeHyperLink(const RichInsertionOffset& start, const RichInsertionOffset& end,
                                   const QString& link, bool newWindow)
{
    overRange(*this, start, end,
              [&](RichParagraph& p, auto... range) { p.ChangeHyperLink(range..., link, newWindow); });
}

void RichDocument::ChangeHyperLinkColor(const RichInsertionOffset& start, const RichInsertionOffset& end,
                                        const QColor& normal, const QColor& rollover, const QColor& visited,
                                        const QColor& disabled, bool underlineNormal, bool underlineRollover,
                                        bool underlineVisited, bool underlineDisabled)
{
    overRange(*this, start, end, [&](RichParagraph& p, auto... range) {
        p.ChangeHyperLinkColor(range..., normal, rollover, visited, disabled, underlineNormal, underlineRollover,
                               underlineVisited, underlineDisabled);
    });
}

void RichDocument::ChangeShadow(bool on, const QColor& color, double offset, double blur, double opacity, double angle,
                                const RichInsertionOffset& start, const RichInsertionOffset& end)
{
    overRange(*this, start, end, [&](RichParagraph& p, auto... range) {
        p.ChangeShadow(range..., on, color, offset, blur, opacity, angle);
    });
}

// Offsets play no part: a paragraph the range merely touches is changed in full. Ends at
// paragraphs 4 and 2 give 2, 3 and 4. An index without a paragraph is skipped and the rest still
// change, whereas a character change with a bad end does nothing.
void RichDocument::changeParagraphBackgroundColor(const RichInsertionOffset& start, const RichInsertionOffset& end)
{
    for (qint64 i = std::min(start.paragraph, end.paragraph); i <= std::max(start.paragraph, end.paragraph); ++i)
        if (const auto paragraph = getParagraph(i)) {
            paragraph->setBackgroundColor();
            paragraph->makeDirty();
        }
}

// The same walk as the overload without a colour, with each paragraph marked dirty after its
// colour is set.
void RichDocument::changeParagraphBackgroundColor(const RichInsertionOffset& start, const RichInsertionOffset& end,
                                                  const QColor& color)
{
    for (qint64 i = std::min(start.paragraph, end.paragraph); i <= std::max(start.paragraph, end.paragraph); ++i)
        if (const auto paragraph = getParagraph(i)) {
            paragraph->setBackgroundColor(color);
            paragraph->makeDirty();
        }
}

void RichDocument::setLineSpacing(double spacing)
{
    for (const auto& paragraph : getSelectedParagraphs())
        paragraph->setLineSpacing(spacing);
}

void RichDocument::setParagraphAlignment(Alignment_Type alignment)
{
    for (const auto& paragraph : getSelectedParagraphs())
        paragraph->setAlignment(alignment);
}

void RichDocument::setParagraphStyle(qint64 styleId)
{
    for (const auto& paragraph : getSelectedParagraphs())
        paragraph->setParagraphStyle(styleId, true);
    // The selection is renewed once all paragraphs have the new style, as the character changes do
    // after their walk.
    reselect();
}

namespace {

// Reads the runs in order and stops at the first that equals `probe` or differs from the value
// shared so far. Sizes 12, 12, 18 give 18 for a probe of 18, and 0 for a probe of 10 because they
// are mixed; 12, 12 give 12 for that probe.
template <class Value, class Read>
Value sharedValue(const std::vector<Ref<RichStyleRun>>& runs, Value probe, Read read)
{
    // The default value stands both for "nothing read yet" and for "mixed", so a caller cannot
    // tell a mixed selection from one without runs.
    Value shared{};
    for (const auto& run : runs) {
        const Value value = read(*run);
        if (value == probe)
            return probe;
        if (shared == Value{})
            shared = value;
        else if (shared != value)
            return Value{};
    }
    return shared;
}

// `none` is the answer only where there is no selection and no run at the caret; `consistent` is
// then false. With a run at the caret its own value is returned and counts as uniform.
template <class Read>
QColor firstValue(const RichDocument& doc, bool& consistent, const QColor& none, Read read)
{
    if (!doc.isSelected()) {
        const auto run = doc.getCurrentStyleRun();
        consistent = bool(run);
        return run ? read(*run) : none;
    }
    // With nothing counted the answer is black, and uniform.
    const auto runs = selectedRuns(doc);
    consistent = true;
    if (runs.empty())
        return Qt::black;
    // The first run's value is returned even when others differ. Runs of red, red and blue give
    // red with `consistent` false, so a caller has to look at both.
    const QColor first = read(*runs.front());
    for (const auto& run : runs)
        if (read(*run) != first)
            consistent = false;
    return first;
}

} // namespace

// ======== The selection's attributes

bool RichDocument::selectionBold(bool any) const
{
    // The run answers for a selection or a plain caret, the style for a caret with a style
    // binding; the two lambdas must ask about the same attribute.
    return selectionHas(
        *this, any, [](const RichStyleRun& run) { return run.bold(); },
        [](const RichCharacterStyle& style) { return definedAnd(style.isBoldDefined(), style.getBold()); });
}

bool RichDocument::selectionItalic(bool any) const
{
    return selectionHas(
        *this, any, [](const RichStyleRun& run) { return run.italic(); },
        [](const RichCharacterStyle& style) { return definedAnd(style.isItalicDefined(), style.getItalic()); });
}

bool RichDocument::selectionUnderline(bool any) const
{
    // The lambda takes a `RichObject`, so tabs and inline objects count too: one tab without
    // underline is enough to make the answer for `any` false come out false.
    return selectionHas(
        *this, any, [](const RichObject& item) { return item.underline; },
        [](const RichCharacterStyle& style) { return definedAnd(style.isUnderlineDefined(), style.getUnderline()); });
}

bool RichDocument::selectionStrikethrough(bool any) const
{
    return selectionHas(
        *this, any, [](const RichObject& item) { return item.strikeThrough; },
        [](const RichCharacterStyle& style) {
            return definedAnd(style.isStrikeThroughDefined(), style.getStrikeThrough());
        });
}

bool RichDocument::selectionSubscript(bool any) const
{
    // A negative script level is subscript and a positive one superscript; a run at level 0 is
    // neither, so both queries see it as not having the flag.
    return selectionHas(
        *this, any, [](const RichStyleRun& run) { return run.scriptLevel() < 0; },
        [](const RichCharacterStyle& style) {
            return definedAnd(style.isScriptLevelDefined(), style.getScriptLevel() < 0);
        });
}

bool RichDocument::selectionSuperscript(bool any) const
{
    return selectionHas(
        *this, any, [](const RichStyleRun& run) { return run.scriptLevel() > 0; },
        [](const RichCharacterStyle& style) {
            return definedAnd(style.isScriptLevelDefined(), style.getScriptLevel() > 0);
        });
}

// Font names are compared with `text::same`, not `==`, which is why this does not go through
// `sharedValue`. The order of the tests is the same.
QString RichDocument::selectionFontName(const QString& probe) const
{
    // At the caret `probe` is ignored and the run's own font is returned.
    if (!isSelected()) {
        const auto run = getCurrentStyleRun();
        return run ? run->font() : QString();
    }
    QString shared;
    for (const auto& run : selectedRuns(*this)) {
        const QString font = run->font();
        // An empty probe matches nothing, so it simply asks for the common font. On a match the
        // caller gets back its own spelling of the name.
        if (!probe.isEmpty() && text::same(font, probe))
            return probe;
        // The first font read becomes the one to compare with. Fonts A, A, B with an empty probe
        // stop at B and give an empty name.
        if (shared.isEmpty())
            shared = font;
        else if (!text::same(shared, font))
            return {};
    }
    return shared;
}

qint64 RichDocument::selectionFontSize(qint64 probe) const
{
    // The size at the caret is returned whatever the probe; 0 means there is no run there.
    if (!isSelected()) {
        const auto run = getCurrentStyleRun();
        return run ? run->fontSize() : 0;
    }
    return sharedValue<qint64>(selectedRuns(*this), probe, [](const RichStyleRun& run) { return run.fontSize(); });
}

// The fraction matters until the end. Two runs at 62.5 do not match a probe of 62, yet they agree
// with each other, so the answer is 62.5 cut to 62. Runs at 62.5 and 62.25 count as mixed and give
// 0.
qint64 RichDocument::selectionOpacity(qint64 probe) const
{
    if (!isSelected()) {
        const auto run = getCurrentStyleRun();
        return run ? qint64(run->decorations().colorOpacity) : 0;
    }
    // Compared with their fractions, answered without.
    return qint64(sharedValue<double>(selectedRuns(*this), double(probe),
                                      [](const RichStyleRun& run) { return run.decorations().colorOpacity; }));
}

// Works like `selectionHas` over items of every kind, but at the caret it asks only the run and
// never the editor's style binding.
bool RichDocument::selectionMarked(bool any) const
{
    if (!isSelected()) {
        const auto run = getCurrentStyleRun();
        return run && run->marked;
    }
    for (const auto& item : selectedItems(*this))
        if (item->marked == any)
            return any;
    return !any;
}

bool RichDocument::selectionShadow(QColor& color, double& offset, double& blur, double& opacity, double& angle,
                                   bool any) const
{
    // Copies all five settings out before reporting the flag, so they are written for an item
    // without a shadow too. The caller's variables end up with the values of the last item read.
    const auto take = [&](const RichObject& item) {
        const auto& decorations = item.decorations();
        color = decorations.shadowColor;
        offset = decorations.shadowOffset;
        blur = decorations.shadowBlur;
        opacity = decorations.shadowOpacity;
        angle = decorations.shadowAngle;
        return decorations.hasShadow;
    };
    // Without a run at the caret the answer is false and the five outputs keep what the caller had
    // in them.
    if (!isSelected()) {
        const auto run = getCurrentStyleRun();
        return run && take(*run);
    }
    const auto items = selectedItems(*this);
    // The walk ends at the item that settles the answer, so the outputs describe that one. With
    // `any` true and a match, they are the settings of the first item that has a shadow; without a
    // match they come from the last item.
    for (const auto& item : items)
        if (take(*item) == any)
            return any;
    return !any;
}

QColor RichDocument::selectionFontColor(bool& consistent) const
{
    return firstValue(*this, consistent, Qt::black, [](const RichStyleRun& run) { return QColor(run.textColor); });
}

QColor RichDocument::selectionBackgroundColor(bool& consistent) const
{
    return firstValue(*this, consistent, Qt::white, [](const RichStyleRun& run) { return run.getBackgroundColor(); });
}

bool RichDocument::selectionIsBackgroundColorDefined(bool& consistent) const
{
    // Two colours stand for the two answers, so that one reading decides both; black, the answer when nothing is
    // counted, stands for false.
    const QColor answer = firstValue(*this, consistent, Qt::black, [](const RichStyleRun& run) {
        return run.useBackgroundColor() ? QColor(Qt::white) : QColor(Qt::black);
    });
    // The first run decides the answer and `consistent` tells whether the others agree: a run with
    // a background followed by one without gives true with `consistent` false.
    return answer == QColor(Qt::white);
}

// The first selected run answers alone, even if it is no link and a later run is one.
// `selectionHyperLinkColor` differs here: it searches on for the first run that is a link.
QString RichDocument::selectionHyperLink(bool& newWindow) const
{
    Ref<RichStyleRun> run;
    if (!isSelected()) {
        run = getCurrentStyleRun();
    } else {
        const auto runs = selectedRuns(*this);
        if (!runs.empty())
            run = runs.front();
    }
    // Without a run `newWindow` is left as the caller set it, so it means something only when a
    // run was found.
    if (!run)
        return {};
    newWindow = run->decorations().inNewWindow;
    return run->decorations().HyperLink;
}

bool RichDocument::selectionHyperLinkColor(QColor& normal, QColor& rollover, QColor& visited, QColor& disabled,
                                           bool& underlineNormal, bool& underlineRollover, bool& underlineVisited,
                                           bool& underlineDisabled) const
{
    Ref<RichStyleRun> run;
    if (!isSelected()) {
        run = getCurrentStyleRun();
    } else {
        // Runs that are not links are passed over; the first link found supplies all the colours,
        // whether or not later links differ.
        for (const auto& candidate : selectedRuns(*this))
            if (candidate->isHyperlink()) {
                run = candidate;
                break;
            }
    }
    // The link test is needed again for the caret's run, which was taken without one. On false
    // none of the eight outputs has been written.
    if (!run || !run->isHyperlink())
        return false;
    run->getHyperLinkColorAndUnderline(normal, rollover, visited, disabled, underlineNormal, underlineRollover,
                                       underlineVisited, underlineDisabled);
    return true;
}

Alignment_Type RichDocument::selectionAlignment(Alignment_Type probe) const
{
    const auto paragraphs = getSelectedParagraphs();
    // At the caret the probe is ignored and the first paragraph answers, with `None` when there is
    // no paragraph.
    if (!isSelected())
        return paragraphs.empty() ? Alignment_Type::None : paragraphs.front()->getAlignment();
    // `None` means "nothing read yet" during the walk and "mixed" or "no paragraphs" as the
    // answer. Left, left, right with a probe of centre stops at the third and gives `None`.
    Alignment_Type shared = Alignment_Type::None;
    for (const auto& paragraph : paragraphs) {
        const auto value = paragraph->getAlignment();
        if (value == probe)
            return probe;
        if (shared == Alignment_Type::None)
            shared = value;
        else if (shared != value)
            return Alignment_Type::None;
    }
    return shared;
}

double RichDocument::selectionLineSpacing(double probe) const
{
    const auto paragraphs = getSelectedParagraphs();
    // No paragraph at all gives 1.0, which keeps that case apart from the 0 returned for a mixed
    // selection.
    if (paragraphs.empty())
        return 1.0;
    if (!isSelected())
        return paragraphs.front()->getLineSpacing();
    // Spacings are compared exactly. With 1.5 and 2.0, a probe of 2.0 gives 2.0, while a probe of
    // 1.0 gives 0 for mixed.
    double shared = 0;
    for (const auto& paragraph : paragraphs) {
        const double value = paragraph->getLineSpacing();
        if (value == probe)
            return probe;
        if (shared == 0)
            shared = value;
        else if (shared != value)
            return 0;
    }
    return shared;
}
