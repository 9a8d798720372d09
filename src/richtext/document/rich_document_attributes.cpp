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

using Change = std::function<void(RichParagraph& paragraph, qint64 first, qint64 last)>;

// The first paragraph from the start, the paragraphs between whole, the last up to the end; each marked to compose,
// and the range set anew.
void overRange(RichDocument& doc, const RichInsertionOffset& start, const RichInsertionOffset& end,
               const Change& change)
{
    auto from = doc.clamped(start), to = doc.clamped(end);
    if (from->compare(to.get()) > 0)
        std::swap(from, to);
    for (qint64 i = from->paragraph; i <= to->paragraph; ++i) {
        const auto paragraph = doc.getParagraph(i);
        const qint64 first = i == from->paragraph ? from->offset + 1 : 1;
        const qint64 last = i == to->paragraph ? to->offset : paragraph->getLength();
        if (first <= last)
            change(*paragraph, first, last);
        paragraph->makeDirty();
    }
    doc.reselect();
}

// The style runs of the selection's copy, with text; or, without a selection, the run at the caret.
std::vector<Ref<RichStyleRun>> selectedRuns(const RichDocument& doc)
{
    std::vector<Ref<RichStyleRun>> runs;
    Ref<RichInsertionOffset> start, end;
    doc.getSelectionRange(start, end);
    const auto segment = doc.getSegment(*start, *end);
    for (const auto& paragraph : segment->items)
        for (qint64 i = 0; i < paragraph->getItemCount(); ++i)
            if (const auto run = paragraph->getItem(i).as<RichStyleRun>(); run && run->getLength() > 0)
                runs.push_back(run);
    return runs;
}

using RunFlag = bool (*)(const RichStyleRun& run);
using StyleFlag = std::optional<bool> (*)(const RichCharacterStyle& style);

bool selectionHas(const RichDocument& doc, bool any, RunFlag runFlag, StyleFlag styleFlag)
{
    if (!doc.isSelected()) {
        const auto control = doc.getParentControl();
        if (const auto binding = control ? control->getCurrentStyleBinding() : nullptr)
            return styleFlag(*binding).value_or(false);
        const auto run = doc.getCurrentStyleRun();
        return run && runFlag(*run);
    }
    const auto runs = selectedRuns(doc);
    for (const auto& run : runs)
        if (runFlag(*run) == any)
            return any;
    return !any;
}

std::optional<bool> definedAnd(bool defined, bool value)
{
    return defined ? std::optional<bool>(value) : std::optional<bool>(false);
}

} // namespace

void RichDocument::changeBackgroundColor(const RichInsertionOffset& start, const RichInsertionOffset& end)
{
    overRange(*this, start, end,
              [](RichParagraph& p, qint64 first, qint64 last) { p.changeBackgroundColor(first, last); });
}

void RichDocument::changeMark(const RichInsertionOffset& start, const RichInsertionOffset& end)
{
    overRange(*this, start, end, [](RichParagraph& p, qint64 first, qint64 last) { p.changeMark(first, last); });
}

void RichDocument::makeFontBigger(const RichInsertionOffset& start, const RichInsertionOffset& end)
{
    overRange(*this, start, end, [](RichParagraph& p, qint64 first, qint64 last) { p.makeFontBigger(first, last); });
}

void RichDocument::makeFontSmaller(const RichInsertionOffset& start, const RichInsertionOffset& end)
{
    overRange(*this, start, end, [](RichParagraph& p, qint64 first, qint64 last) { p.makeFontSmaller(first, last); });
}

void RichDocument::removeHyperLink(const RichInsertionOffset& start, const RichInsertionOffset& end)
{
    overRange(*this, start, end, [](RichParagraph& p, qint64 first, qint64 last) { p.removeHyperlinks(first, last); });
}

void RichDocument::changeToLowerCase(const RichInsertionOffset& start, const RichInsertionOffset& end)
{
    overRange(*this, start, end, [](RichParagraph& p, qint64 first, qint64 last) { p.changeToLowerCase(first, last); });
}

void RichDocument::changeToUpperCase(const RichInsertionOffset& start, const RichInsertionOffset& end)
{
    overRange(*this, start, end, [](RichParagraph& p, qint64 first, qint64 last) { p.changeToUpperCase(first, last); });
}

void RichDocument::changeToTitleCase(const RichInsertionOffset& start, const RichInsertionOffset& end)
{
    overRange(*this, start, end, [](RichParagraph& p, qint64 first, qint64 last) { p.changeToTitleCase(first, last); });
}

void RichDocument::changeStyle(const RichInsertionOffset& start, const RichInsertionOffset& end, qint64 code, bool on)
{
    overRange(*this, start, end,
              [&](RichParagraph& p, qint64 first, qint64 last) { p.changeStyle(first, last, code, on); });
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

void RichDocument::changeBackgroundColor(const RichInsertionOffset& start, const RichInsertionOffset& end,
                                         const QColor& color)
{
    overRange(*this, start, end,
              [&](RichParagraph& p, qint64 first, qint64 last) { p.changeBackgroundColor(first, last, color); });
}

void RichDocument::changeTextColor(const RichInsertionOffset& start, const RichInsertionOffset& end,
                                   const QColor& color)
{
    overRange(*this, start, end,
              [&](RichParagraph& p, qint64 first, qint64 last) { p.changeColor(first, last, color); });
}

void RichDocument::changeMark(const RichInsertionOffset& start, const RichInsertionOffset& end, const QColor& color)
{
    overRange(*this, start, end,
              [&](RichParagraph& p, qint64 first, qint64 last) { p.changeMark(first, last, color); });
}

void RichDocument::changeOpacity(double opacity, const RichInsertionOffset& start, const RichInsertionOffset& end)
{
    overRange(*this, start, end,
              [&](RichParagraph& p, qint64 first, qint64 last) { p.ChangeOpacity(first, last, opacity); });
}

void RichDocument::changeFont(const QString& name, const RichInsertionOffset& start, const RichInsertionOffset& end)
{
    const QString font = RichTextEditor::checkFontName(name);
    overRange(*this, start, end, [&](RichParagraph& p, qint64 first, qint64 last) { p.changeFont(first, last, font); });
}

void RichDocument::changeSize(qint64 size, const RichInsertionOffset& start, const RichInsertionOffset& end)
{
    const auto control = getParentControl();
    const qint64 points = size > 0 ? size : (control ? control->DefaultFontSize : 12);
    overRange(*this, start, end,
              [&](RichParagraph& p, qint64 first, qint64 last) { p.changeSize(first, last, points); });
}

void RichDocument::changeCharacterSpacing(qint64 spacing, const RichInsertionOffset& start,
                                          const RichInsertionOffset& end)
{
    overRange(*this, start, end,
              [&](RichParagraph& p, qint64 first, qint64 last) { p.changeCharacterSpacing(first, last, spacing); });
}

void RichDocument::changeCharacterStyle(const RichInsertionOffset& start, const RichInsertionOffset& end,
                                        qint64 styleId)
{
    overRange(*this, start, end,
              [&](RichParagraph& p, qint64 first, qint64 last) { p.changeCharacterStyle(first, last, styleId); });
}

void RichDocument::updateWithStyle(const RichInsertionOffset& start, const RichInsertionOffset& end,
                                   const RichCharacterStyle& style)
{
    overRange(*this, start, end,
              [&](RichParagraph& p, qint64 first, qint64 last) { p.updateWithStyle(first, last, style); });
}

void RichDocument::ChangeHyperLink(const RichInsertionOffset& start, const RichInsertionOffset& end,
                                   const QString& link, bool newWindow)
{
    overRange(*this, start, end,
              [&](RichParagraph& p, qint64 first, qint64 last) { p.ChangeHyperLink(first, last, link, newWindow); });
}

void RichDocument::changeParagraphBackgroundColor(const RichInsertionOffset& start, const RichInsertionOffset& end)
{
    for (qint64 i = std::min(start.paragraph, end.paragraph); i <= std::max(start.paragraph, end.paragraph); ++i)
        if (const auto paragraph = getParagraph(i)) {
            paragraph->setBackgroundColor();
            paragraph->makeDirty();
        }
}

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
    reselect();
}

namespace {

// The items with text of the selection's copy (every kind), or the run at the caret.
std::vector<Ref<RichObject>> selectedItems(const RichDocument& doc)
{
    std::vector<Ref<RichObject>> items;
    Ref<RichInsertionOffset> start, end;
    doc.getSelectionRange(start, end);
    const auto segment = doc.getSegment(*start, *end);
    for (const auto& paragraph : segment->items)
        for (qint64 i = 0; i < paragraph->getItemCount(); ++i)
            if (const auto item = paragraph->getItem(i); item->getLength() > 0)
                items.push_back(item);
    return items;
}

template <class Value, class Read>
Value sharedValue(const std::vector<Ref<RichStyleRun>>& runs, Value probe, Read read)
{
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

template <class Read>
QColor firstValue(const RichDocument& doc, bool& consistent, const QColor& none, Read read)
{
    if (!doc.isSelected()) {
        const auto run = doc.getCurrentStyleRun();
        consistent = bool(run);
        return run ? read(*run) : none;
    }
    const auto runs = selectedRuns(doc);
    consistent = !runs.empty();
    if (runs.empty())
        return none;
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
    return selectionHas(
        *this, any, [](const RichStyleRun& run) { return run.underline; },
        [](const RichCharacterStyle& style) { return definedAnd(style.isUnderlineDefined(), style.getUnderline()); });
}

bool RichDocument::selectionStrikethrough(bool any) const
{
    return selectionHas(
        *this, any, [](const RichStyleRun& run) { return run.strikeThrough; },
        [](const RichCharacterStyle& style) {
            return definedAnd(style.isStrikeThroughDefined(), style.getStrikeThrough());
        });
}

bool RichDocument::selectionSubscript(bool any) const
{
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

QString RichDocument::selectionFontName(const QString& probe) const
{
    if (!isSelected()) {
        const auto run = getCurrentStyleRun();
        return run ? run->font() : QString();
    }
    QString shared;
    for (const auto& run : selectedRuns(*this)) {
        const QString font = run->font();
        if (!probe.isEmpty() && text::same(font, probe))
            return probe;
        if (shared.isEmpty())
            shared = font;
        else if (!text::same(shared, font))
            return {};
    }
    return shared;
}

qint64 RichDocument::selectionFontSize(qint64 probe) const
{
    if (!isSelected()) {
        const auto run = getCurrentStyleRun();
        return run ? run->fontSize() : 0;
    }
    return sharedValue<qint64>(selectedRuns(*this), probe, [](const RichStyleRun& run) { return run.fontSize(); });
}

qint64 RichDocument::selectionOpacity(qint64 probe) const
{
    if (!isSelected()) {
        const auto run = getCurrentStyleRun();
        return run ? qint64(run->decorations().colorOpacity) : 0;
    }
    return sharedValue<qint64>(selectedRuns(*this), probe,
                               [](const RichStyleRun& run) { return qint64(run.decorations().colorOpacity); });
}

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
    const auto take = [&](const RichObject& item) {
        const auto& decorations = item.decorations();
        color = decorations.shadowColor;
        offset = decorations.shadowOffset;
        blur = decorations.shadowBlur;
        opacity = decorations.shadowOpacity;
        angle = decorations.shadowAngle;
        return decorations.hasShadow;
    };
    if (!isSelected()) {
        const auto run = getCurrentStyleRun();
        return run && take(*run);
    }
    const auto items = selectedItems(*this);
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
    // Two colours stand for the two answers, so that one reading decides both.
    const QColor answer = firstValue(*this, consistent, Qt::white, [](const RichStyleRun& run) {
        return run.useBackgroundColor() ? QColor(Qt::black) : QColor(Qt::white);
    });
    return answer == QColor(Qt::black);
}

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
    newWindow = run && run->decorations().inNewWindow;
    return run ? run->decorations().HyperLink : QString();
}

bool RichDocument::selectionHyperLinkColor(QColor& normal, QColor& rollover, QColor& visited, QColor& disabled,
                                           bool& underlineNormal, bool& underlineRollover, bool& underlineVisited,
                                           bool& underlineDisabled) const
{
    Ref<RichStyleRun> run;
    if (!isSelected()) {
        run = getCurrentStyleRun();
    } else {
        for (const auto& candidate : selectedRuns(*this))
            if (candidate->isHyperlink()) {
                run = candidate;
                break;
            }
    }
    if (!run || !run->isHyperlink())
        return false;
    run->getHyperLinkColorAndUnderline(normal, rollover, visited, disabled, underlineNormal, underlineRollover,
                                       underlineVisited, underlineDisabled);
    return true;
}

Alignment_Type RichDocument::selectionAlignment(Alignment_Type probe) const
{
    const auto paragraphs = getSelectedParagraphs();
    if (!isSelected())
        return paragraphs.empty() ? Alignment_Type::None : paragraphs.front()->getAlignment();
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
    if (paragraphs.empty())
        return 1.0;
    if (!isSelected())
        return paragraphs.front()->getLineSpacing();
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
