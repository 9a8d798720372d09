// The formatting commands: over the selection, else over the word around the caret, else on the typing style; each
// change of the text an undo step, then TextChanged and a redraw. And what the selection has of each attribute.
#include "richtext/editor/rich_text_editor.h"

#include "richtext/document/rich_document.h"
#include "richtext/model/rich_character_style.h"
#include "richtext/model/rich_insertion_point.h"
#include "richtext/model/rich_paragraph.h"
#include "richtext/model/rich_style_run.h"
#include "richtext/model/rich_utilities.h"
#include "richtext/undo/rich_undo.h"

using Range = std::function<void(const RichInsertionOffset& start, const RichInsertionOffset& end)>;
using Around = std::function<bool(Ref<RichInsertionOffset>& start, Ref<RichInsertionOffset>& end)>;
using Typing = std::function<void(RichCharacterStyle& style)>;

namespace {

// From the start of the first selected paragraph, or the caret's, to the start of the last.
std::pair<Ref<RichInsertionOffset>, Ref<RichInsertionOffset>> selectedParagraphStarts(RichDocument& doc)
{
    qint64 first = 0, last = 0;
    doc.getSelectedParagraphIndexes(first, last);
    return {doc.newInsertionOffset(first, 0), doc.newInsertionOffset(last, 0)};
}

} // namespace

// Runs `change` over the selection, or over what `around` finds when nothing is selected, and
// records it as one undo step. False means there was no range and nothing was changed or recorded,
// which lets the caller fall back on something else. The document must exist; the callers check
// that.
bool RichTextEditor::changeRange(const QString& label, const Around& around, const Range& change)
{
    Ref<RichInsertionOffset> start, end;
    bool found = m_doc->isSelected();
    if (found)
        m_doc->getSelectionRange(start, end);
    else
        found = around(start, end);
    if (!found)
        return false;
    // Taken before the change, since the undo step needs the old content. The new content is read
    // over the same two offsets, so `change` has to leave them spanning the changed text.
    const QString before = m_doc->getXML(*start, *end);
    change(*start, *end);
    getUndoManager().saveContent(label, *start, *end, before, m_doc->getXML(*start, *end));
    return true;
}

void RichTextEditor::applyCharacterCommand(const QString& label, const Range& range, const Typing& typing)
{
    if (ReadOnly || !m_doc)
        return;
    const auto word = [this](auto& start, auto& end) { return m_doc->findWordBoundaryAtInsertion(start, end); };
    // The typing style is touched just when there was neither a selection nor a word. A command
    // without a typing function does nothing to the style in that case, but the notice and the
    // redraw below still follow.
    if (!changeRange(label, word, range) && typing) {
        Ref<RichCharacterStyle> style;
        Ref<RichStyleRun> run;
        findInsertionReferences(style, run);
        // This goes into the style binding and makes no undo step, as no text has changed yet.
        typing(*style);
    }
    TextChanged();
    update(true, true);
}

// Frames `change` between the two halves of an undo step: the paragraphs as they were, then as
// they became. Both calls are needed, in this order, and `change` should do nothing to the
// selection that it wants left out of the step.
void RichTextEditor::applyParagraphCommand(const QString& label, const std::function<void()>& change)
{
    if (ReadOnly || !m_doc)
        return;
    getUndoManager().saveOriginalParagraph(label);
    change();
    getUndoManager().saveNewParagraph();
    TextChanged();
    update(true, true);
}

void RichTextEditor::findInsertionReferences(Ref<RichCharacterStyle>& style, Ref<RichStyleRun>& run)
{
    // Gives back the style run at the caret and the style that typing commands write to, making
    // whichever is missing. The document must exist.
    run = m_doc->getCurrentStyleRun();
    if (!run) {
        run = makeRef<RichStyleRun>(refTo(this), true);
        if (const auto paragraph = m_doc->getInsertionPoint()->getCurrentParagraph()) {
            // A new run goes to the front of the paragraph when the caret is at offset 0, and to
            // its end otherwise.
            if (m_doc->getInsertionOffset()->offset != 0)
                paragraph->addObject(run);
            else
                paragraph->insertObject(0, run, true);
        }
    }
    // An existing binding is used again, so bold followed by italic builds up in one style instead
    // of the second command starting afresh.
    if (!styleBinding)
        styleBinding = makeRef<RichCharacterStyle>(refTo(this), *run);
    style = styleBinding;
}

void RichTextEditor::setSelectStyleBinding()
{
    if (!m_doc || !m_doc->isSelected())
        return;
    Ref<RichInsertionOffset> start, end;
    m_doc->getSelectionRange(start, end);
    // The binding follows the object at the selection's end. When that is not a style run, the
    // binding stays as it was.
    if (const auto run = m_doc->getObjectAtOffset(*end).as<RichStyleRun>())
        styleBinding = makeRef<RichCharacterStyle>(refTo(this), *run);
}

// ======== Character commands

void RichTextEditor::changeBackgroundColor()
{
    // The overload without a colour calls the forms without a colour on both paths, for the text
    // and for the typing style.
    applyCharacterCommand(
        "Background Color", [this](auto& s, auto& e) { m_doc->changeBackgroundColor(s, e); },
        [](RichCharacterStyle& style) { style.setBackgroundColor(); });
}

void RichTextEditor::changeBackgroundColor(const QColor& color)
{
    // Capturing the colour by reference holds here and in the commands below, because
    // applyCharacterCommand runs the functions before it returns and keeps neither.
    applyCharacterCommand(
        "Background Color", [&](auto& s, auto& e) { m_doc->changeBackgroundColor(s, e, color); },
        [&](RichCharacterStyle& style) { style.setBackgroundColor(color); });
}

// A face that a command sets where any of the text lacks it and takes away where all of it has it; with no text to
// change, the typing style flips it.
struct RichTextEditor::CharacterToggle {
    // Names the undo step.
    const char* label;
    // Asked with false, it must answer whether all of the text has the face;
    // toggleCharacterCommand derives the new state from that.
    bool (RichTextEditor::*all)(bool) const;
    // The last argument is the state to set, true for on, so that mixed text ends up uniform.
    void (RichDocument::*change)(const RichInsertionOffset&, const RichInsertionOffset&, bool);
    // A plain function pointer, so the lambdas in the tables below may capture nothing; the style
    // they change comes in as the argument.
    void (*typing)(RichCharacterStyle& style);
};

namespace {

using Toggle = RichTextEditor::CharacterToggle;

// The entries stand in the order of the struct's fields. The typing function reads the style's
// present value and sets the opposite.
const Toggle kBold{"Bold", &RichTextEditor::selectionBold, &RichDocument::changeBoldStyle,
                   [](RichCharacterStyle& style) { style.setBold(!style.getBold()); }};
const Toggle kItalic{"Italic", &RichTextEditor::selectionItalic, &RichDocument::changeItalicStyle,
                     [](RichCharacterStyle& style) { style.setItalic(!style.getItalic()); }};
const Toggle kUnderline{"Underline", &RichTextEditor::selectionUnderline, &RichDocument::changeUnderlineStyle,
                        [](RichCharacterStyle& style) { style.setUnderline(!style.getUnderline()); }};
const Toggle kStrikeThrough{"Strikethrough", &RichTextEditor::selectionStrikethrough,
                            &RichDocument::changeStrikeThrough,
                            [](RichCharacterStyle& style) { style.setStrikeThrough(!style.getStrikeThrough()); }};
// Subscript and superscript share one script level instead of having a flag each, so both go
// through flipScriptLevel and differ in the direction passed.
const Toggle kSubscript{"Subscript", &RichTextEditor::selectionSubscript, &RichDocument::changeSubscript,
                        [](RichCharacterStyle& style) {
                            style.setScriptLevel(RichUtilities::flipScriptLevel(style.getScriptLevel(), true));
                        }};
const Toggle kSuperscript{"Superscript", &RichTextEditor::selectionSuperscript, &RichDocument::changeSuperscript,
                          [](RichCharacterStyle& style) {
                              style.setScriptLevel(RichUtilities::flipScriptLevel(style.getScriptLevel(), false));
                          }};

} // namespace

void RichTextEditor::toggleCharacterCommand(const CharacterToggle& toggle)
{
    // Decided once, before anything changes, and used for the whole range. With one letter bold
    // and the next plain, the query gives false and both become bold; a second call gets true and
    // makes both plain. The typing function does not use this value and flips what the style
    // itself holds.
    const bool on = !(this->*toggle.all)(false);
    applyCharacterCommand(
        toggle.label, [&](auto& s, auto& e) { (m_doc.get()->*toggle.change)(s, e, on); }, toggle.typing);
}

void RichTextEditor::changeBoldStyle()
{
    toggleCharacterCommand(kBold);
}

void RichTextEditor::changeItalicStyle()
{
    toggleCharacterCommand(kItalic);
}

void RichTextEditor::changeUnderlineStyle()
{
    toggleCharacterCommand(kUnderline);
}

void RichTextEditor::changeStrikeThrough()
{
    toggleCharacterCommand(kStrikeThrough);
}

void RichTextEditor::changeSubscript()
{
    toggleCharacterCommand(kSubscript);
}

void RichTextEditor::changeSuperscript()
{
    toggleCharacterCommand(kSuperscript);
}

void RichTextEditor::changePlainStyle()
{
    applyCharacterCommand(
        "Plain", [this](auto& s, auto& e) { m_doc->changePlainStyle(s, e, false); },
        [](RichCharacterStyle& style) { style.setPlain(); });
}

void RichTextEditor::changeCharacterSpacing(qint64 spacing)
{
    // The document takes the value ahead of the range here, as for font, size and opacity, while
    // colours and the style id come after it. The order differs from method to method, so check it
    // when adding a command.
    applyCharacterCommand(
        "Spacing", [&](auto& s, auto& e) { m_doc->changeCharacterSpacing(spacing, s, e); },
        [&](RichCharacterStyle& style) { style.setCharacterSpacing(spacing); });
}

void RichTextEditor::changeCharacterStyle(qint64 styleId)
{
    applyCharacterCommand(
        "Character Style", [&](auto& s, auto& e) { m_doc->changeCharacterStyle(s, e, styleId); },
        [&](RichCharacterStyle& style) { style.setId(styleId); });
}

void RichTextEditor::changeFont(const QString& name)
{
    // For the typing style the name passes through checkFontName first; for a range the document
    // receives it as given.
    applyCharacterCommand(
        "Font", [&](auto& s, auto& e) { m_doc->changeFont(name, s, e); },
        [&](RichCharacterStyle& style) { style.setFontName(checkFontName(name)); });
}

void RichTextEditor::changeSize(qint64 size)
{
    applyCharacterCommand(
        "Size", [&](auto& s, auto& e) { m_doc->changeSize(size, s, e); },
        [&](RichCharacterStyle& style) { style.setFontSize(size); });
}

void RichTextEditor::changeTextColor(const QColor& color)
{
    applyCharacterCommand(
        "Text Color", [&](auto& s, auto& e) { m_doc->changeTextColor(s, e, color); },
        [&](RichCharacterStyle& style) { style.setTextColor(color); });
}

void RichTextEditor::changeMark()
{
    applyCharacterCommand(
        "Mark", [this](auto& s, auto& e) { m_doc->changeMark(s, e); },
        [](RichCharacterStyle& style) { style.setMarkColor(); });
}

void RichTextEditor::changeMark(const QColor& color)
{
    applyCharacterCommand(
        "Mark", [&](auto& s, auto& e) { m_doc->changeMark(s, e, color); },
        [&](RichCharacterStyle& style) { style.setMarkColor(color); });
}

void RichTextEditor::ChangeOpacity(double opacity)
{
    // No typing function: with neither a selection nor a word at the caret, opacity changes
    // nothing, and what is typed next does not take it on.
    applyCharacterCommand(
        "opacity", [&](auto& s, auto& e) { m_doc->changeOpacity(opacity, s, e); }, nullptr);
}

void RichTextEditor::ChangeShadow(bool on, const QColor& color, double offset, double blur, double opacity,
                                  double angle)
{
    // Like opacity, a shadow goes onto existing text and has no typing-style form here.
    applyCharacterCommand(
        "Shadow", [&](auto& s, auto& e) { m_doc->ChangeShadow(on, color, offset, blur, opacity, angle, s, e); },
        nullptr);
}

void RichTextEditor::changeToLowerCase()
{
    // Changing case rewrites letters that are already there, so this command and the two after it
    // have nothing to set for text still to be typed.
    applyCharacterCommand(
        "Lower Case", [this](auto& s, auto& e) { m_doc->changeToLowerCase(s, e); }, nullptr);
}

void RichTextEditor::changeToUpperCase()
{
    applyCharacterCommand(
        "Upper Case", [this](auto& s, auto& e) { m_doc->changeToUpperCase(s, e); }, nullptr);
}

void RichTextEditor::changeToTitleCase()
{
    applyCharacterCommand(
        "Title Case", [this](auto& s, auto& e) { m_doc->changeToTitleCase(s, e); }, nullptr);
}

// ======== Links

void RichTextEditor::changeHyperLink(const QString& link, bool newWindow)
{
    // Goes through changeRange directly, since applyCharacterCommand would take the word at the
    // caret when there is no selection.
    if (ReadOnly || !m_doc)
        return;
    // Without a selection, the link around the caret; there is no word or typing-style case.
    const auto around = [this](auto& start, auto& end) {
        return m_doc->findHyperLinkBoundaryAtOffset(*m_doc->getInsertionOffset(), start, end);
    };
    const auto change = [&](auto& start, auto& end) { m_doc->ChangeHyperLink(start, end, link, newWindow); };
    // A change of the link is a change of the text, which its owner must hear of to keep it.
    if (changeRange("hyperlink", around, change))
        TextChanged();
    // Runs even if no link was found, in which case the text and the undo history are as before.
    update(true, true);
}

void RichTextEditor::changeLinkAtCaret(const QString& label, const Range& change)
{
    if (ReadOnly || !m_doc)
        return;
    Ref<RichInsertionOffset> start, end;
    // A selection plays no part here: the range is the link around the caret, even if other text
    // is selected. With no link there, no undo step is made and TextChanged is not raised.
    if (m_doc->findHyperLinkBoundaryAtOffset(*m_doc->getInsertionPoint()->getOffset(), start, end)) {
        // The same sequence as in changeRange: old content, change, new content over the same
        // offsets.
        const QString before = m_doc->getXML(*start, *end);
        change(*start, *end);
        getUndoManager().saveContent(label, *start, *end, before, m_doc->getXML(*start, *end));
        TextChanged();
    }
    update(true, true);
}

void RichTextEditor::changeHyperLinkColor(const QColor& normal, const QColor& rollover, const QColor& visited,
                                          const QColor& disabled, bool underlineNormal, bool underlineRollover,
                                          bool underlineVisited, bool underlineDisabled)
{
    // The colours and underline flags of the four link states go to the document in one call,
    // which makes them a single undo step.
    changeLinkAtCaret("hyperlinkcolor", [&](auto& start, auto& end) {
        m_doc->ChangeHyperLinkColor(start, end, normal, rollover, visited, disabled, underlineNormal, underlineRollover,
                                    underlineVisited, underlineDisabled);
    });
}

void RichTextEditor::removeHyperLink()
{
    // Shares its undo label with changeHyperLink, so setting and removing a link carry the same
    // name.
    changeLinkAtCaret("hyperlink", [this](auto& start, auto& end) { m_doc->removeHyperLink(start, end); });
}

void RichTextEditor::makeFontBigger()
{
    // Works from the present size instead of a given one, and is labelled like changeSize. On a
    // range the document does the stepping, in the typing style the style itself.
    applyCharacterCommand(
        "Size", [this](auto& s, auto& e) { m_doc->makeFontBigger(s, e); },
        [](RichCharacterStyle& style) { style.makeFontBigger(); });
}

void RichTextEditor::makeFontSmaller()
{
    applyCharacterCommand(
        "Size", [this](auto& s, auto& e) { m_doc->makeFontSmaller(s, e); },
        [](RichCharacterStyle& style) { style.makeFontSmaller(); });
}

// ======== The document's margins, page and paragraph styles

void RichTextEditor::setMargins(double left, double right, double top, double bottom)
{
    // Values equal to the present ones end here, so that setting the same margins again leaves no
    // empty undo step and raises no TextChanged.
    if (!m_doc || (left == m_doc->getLeftMargin() && right == m_doc->getRightMargin() && top == m_doc->getTopMargin() &&
                   bottom == m_doc->getBottomMargin()))
        return;
    // The four setters stand between the two saves, which makes them one step: a single undo
    // brings back all four margins.
    getUndoManager().saveOriginalMargins("Margins");
    m_doc->setLeftMargin(left);
    m_doc->setRightMargin(right);
    m_doc->setTopMargin(top);
    m_doc->setBottomMargin(bottom);
    getUndoManager().saveNewMargins();
    // Other side margins break lines at other places, so the paragraphs are marked before update
    // composes them.
    m_doc->markAllParagraphsDirty();
    TextChanged();
    update(true, true);
}

void RichTextEditor::setPageSize(double width, double height)
{
    // As with the margins, an unchanged size makes no undo step.
    if (!m_doc || (width == m_doc->getPageWidth() && height == m_doc->getPageHeight()))
        return;
    getUndoManager().saveOriginalPage("Page Size");
    m_doc->setPageSize(width, height);
    getUndoManager().saveNewPage();
    TextChanged();
    // A full update, because a new size moves the pages over the background as well as changing
    // how paragraphs fall on them.
    updateFull();
}

void RichTextEditor::setParagraphStyle(qint64 styleId)
{
    if (ReadOnly || !m_doc)
        return;
    // The same frame as applyParagraphCommand, but it ends in updateFull, which marks all
    // paragraphs dirty and repaints the background instead of composing just what the change
    // touched.
    getUndoManager().saveOriginalParagraph("Paragraph Style");
    m_doc->setParagraphStyle(styleId);
    getUndoManager().saveNewParagraph();
    TextChanged();
    updateFull();
}

// ======== Paragraph commands

void RichTextEditor::changeLeftAlignment()
{
    // The paragraphs are not named here: the document applies the alignment to those it holds as
    // selected. The line spacing below works the same way.
    applyParagraphCommand("Left Alignment", [this] { m_doc->setParagraphAlignment(Alignment_Type::Left); });
}

void RichTextEditor::changeCenterAlignment()
{
    applyParagraphCommand("Center Alignment", [this] { m_doc->setParagraphAlignment(Alignment_Type::Center); });
}

void RichTextEditor::changeRightAlignment()
{
    applyParagraphCommand("Right Alignment", [this] { m_doc->setParagraphAlignment(Alignment_Type::Right); });
}

void RichTextEditor::changeLineSpacing(double spacing)
{
    applyParagraphCommand("Line Spacing", [&] { m_doc->setLineSpacing(spacing); });
}

void RichTextEditor::changeParagraphBackgroundColor()
{
    applyParagraphCommand("Paragraph Color", [this] {
        // Both offsets stand at position 0, so they tell which paragraphs to colour and not which
        // part of their text. The pair keeps the offsets alive through the call.
        const auto [first, last] = selectedParagraphStarts(*m_doc);
        m_doc->changeParagraphBackgroundColor(*first, *last);
    });
}

void RichTextEditor::changeParagraphBackgroundColor(const QColor& color)
{
    applyParagraphCommand("Paragraph Color", [&] {
        const auto [first, last] = selectedParagraphStarts(*m_doc);
        m_doc->changeParagraphBackgroundColor(*first, *last, color);
    });
}

bool RichTextEditor::isValidParagraphMargins(double leftMargin, double rightMargin, double firstIndent) const
{
    if (!m_doc)
        return false;
    // Both edges are measured from the page's left side, in inches. On a page 8.5 wide with
    // margins of 1, paragraph margins of 0.5 give a text area from 1.5 to 7. A first indent of
    // -0.5 starts at 1 and is valid, one of -2 would start at -0.5, off the page, and one of 5.5
    // would start at 7 and leave the first line no width.
    const double right = m_doc->getPageWidth() - m_doc->getRightMargin() - rightMargin;
    const double left = m_doc->getLeftMargin() + leftMargin;
    return right > left && right > left + firstIndent && left + firstIndent >= 0;
}

void RichTextEditor::changeParagraphMargins(const Ref<RichParagraph>& paragraph, double firstIndent, double leftMargin,
                                            double rightMargin, double spaceBefore, double spaceAfter)
{
    // Does nothing for a null paragraph; otherwise the paragraph is both ends of the range.
    if (m_doc && paragraph)
        changeParagraphMargins(paragraph->getAbsoluteIndex(), paragraph->getAbsoluteIndex(), firstIndent, leftMargin,
                               rightMargin, spaceBefore, spaceAfter);
}

void RichTextEditor::changeParagraphMargins(qint64 first, qint64 last, double firstIndent, double leftMargin,
                                            double rightMargin, double spaceBefore, double spaceAfter)
{
    // The check takes the first indent last, while this method takes it first; all are doubles, so
    // a swapped order would compile. Invalid margins change nothing and make no undo step.
    if (!m_doc || !isValidParagraphMargins(leftMargin, rightMargin, firstIndent))
        return;
    // The step covers the paragraphs that change, whatever the selection is.
    Ref<RichInsertionOffset> start, end;
    // Remembered because the selection is replaced below; the range read next is put back just
    // when there was one.
    const bool selected = m_doc->isSelected();
    m_doc->getSelectionRange(start, end);
    const auto caret = m_doc->getInsertionOffset();
    // The undo step has to name paragraphs that exist. Of 10 paragraphs, a range from 8 to 15 is
    // recorded as 8 to 9, while the loop below stops at the first index without a paragraph.
    const qint64 from = std::clamp<qint64>(first, 0, m_doc->getParagraphCount() - 1);
    const qint64 to = std::clamp<qint64>(std::max(first, last), 0, m_doc->getParagraphCount() - 1);
    // Keeps the temporary selection off the screen.
    const bool previous = setInhibitUpdates(true);
    // saveOriginalParagraph takes no range, so the paragraphs are selected for it, from the start
    // of the first to the end of the last.
    m_doc->setSelectionRange(*m_doc->newInsertionOffset(from, 0),
                             *m_doc->newInsertionOffset(to, m_doc->getParagraph(to)->getLength()));
    getUndoManager().saveOriginalParagraph("Paragraph Margins");
    for (qint64 i = first; i <= last; ++i) {
        const auto paragraph = m_doc->getParagraph(i);
        if (!paragraph)
            break;
        paragraph->setFirstIndent(firstIndent);
        paragraph->setLeftMargin(leftMargin);
        paragraph->setRightMargin(rightMargin);
        paragraph->setBeforeSpace(spaceBefore);
        paragraph->setAfterSpace(spaceAfter);
        // Marks the paragraph for the update at the end, which composes it with its new margins.
        paragraph->makeDirty();
    }
    // Has to come before the old selection returns, so that both halves of the step cover the same
    // paragraphs.
    getUndoManager().saveNewParagraph();
    if (selected)
        m_doc->setSelectionRange(*start, *end);
    else
        m_doc->clearSelection();
    // Set after the selection, so that the caret ends where it was before the call, whichever
    // branch ran.
    m_doc->setInsertionPoint(caret.get(), false);
    setInhibitUpdates(previous);
    TextChanged();
    update(true, true);
}

void RichTextEditor::changeMarginGuides(bool show)
{
    // The guides belong to the display and not to the text: there is no undo step and no
    // TextChanged, just a full redraw.
    ShowMarginGuides = show;
    updateFull();
}

// ======== What the selection has

bool RichTextEditor::selectionBold(bool any) const
{
    // This query and its siblings give false without a document. `any` is handed on;
    // toggleCharacterCommand passes false and takes a true answer to mean that the whole text has
    // the face.
    return m_doc && m_doc->selectionBold(any);
}

bool RichTextEditor::selectionItalic(bool any) const
{
    return m_doc && m_doc->selectionItalic(any);
}

bool RichTextEditor::selectionUnderline(bool any) const
{
    return m_doc && m_doc->selectionUnderline(any);
}

bool RichTextEditor::selectionStrikethrough(bool any) const
{
    return m_doc && m_doc->selectionStrikethrough(any);
}

bool RichTextEditor::selectionSubscript(bool any) const
{
    return m_doc && m_doc->selectionSubscript(any);
}

bool RichTextEditor::selectionSuperscript(bool any) const
{
    return m_doc && m_doc->selectionSuperscript(any);
}

QString RichTextEditor::selectionFontName() const
{
    return m_doc ? m_doc->selectionFontName({}) : QString();
}

qint64 RichTextEditor::selectionFontSize() const
{
    // Without a document the answer is 0. The -1 is the argument handed to the document and not
    // this method's own answer for that case; the opacity below does the same.
    return m_doc ? m_doc->selectionFontSize(-1) : 0;
}

qint64 RichTextEditor::SelectionOpacity() const
{
    return m_doc ? m_doc->selectionOpacity(-1) : 0;
}

bool RichTextEditor::selectionMarked(bool any) const
{
    return m_doc && m_doc->selectionMarked(any);
}

bool RichTextEditor::SelectionShadow(QColor& color, double& offset, double& blur, double& opacity, double& angle,
                                     bool any) const
{
    // Without a document the call is skipped and the output arguments keep what the caller put in
    // them, so read them after a true result.
    return m_doc && m_doc->selectionShadow(color, offset, blur, opacity, angle, any);
}

QColor RichTextEditor::selectionFontColor(bool& consistent) const
{
    // Set first, so that the caller gets a defined value even without a document, when black is
    // returned and not reported as consistent.
    consistent = false;
    return m_doc ? m_doc->selectionFontColor(consistent) : QColor(Qt::black);
}

QColor RichTextEditor::selectionBackgroundColor(bool& consistent) const
{
    consistent = false;
    return m_doc ? m_doc->selectionBackgroundColor(consistent) : QColor(Qt::white);
}

bool RichTextEditor::selectionHasBackgroundColor(bool& consistent) const
{
    consistent = false;
    // Tells whether a background colour is defined, which the colour alone cannot:
    // selectionBackgroundColor gives white without a document, and white may also be a colour that
    // was set.
    return m_doc && m_doc->selectionIsBackgroundColorDefined(consistent);
}

QString RichTextEditor::selectionHyperLink(bool& newWindow) const
{
    // Cleared first for the same reason as `consistent` above: without a document it would stay
    // unset beside the null string.
    newWindow = false;
    return m_doc ? m_doc->selectionHyperLink(newWindow) : QString();
}

bool RichTextEditor::selectionHyperLinkColor(QColor& normal, QColor& rollover, QColor& visited, QColor& disabled,
                                             bool& underlineNormal, bool& underlineRollover, bool& underlineVisited,
                                             bool& underlineDisabled) const
{
    // The eight outputs are left alone when there is no document, so their values count just after
    // a true result.
    return m_doc && m_doc->selectionHyperLinkColor(normal, rollover, visited, disabled, underlineNormal,
                                                   underlineRollover, underlineVisited, underlineDisabled);
}

Alignment_Type RichTextEditor::selectionAlignment() const
{
    return m_doc ? m_doc->selectionAlignment(Alignment_Type::None) : Alignment_Type::None;
}

double RichTextEditor::selectionLineSpacing() const
{
    // Without a document the answer is single spacing, 1.0, while -1.0 goes to the document as its
    // argument.
    return m_doc ? m_doc->selectionLineSpacing(-1.0) : 1.0;
}
