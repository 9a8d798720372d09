/*
 * Runs a small floating window that finds text in a rich text editor and replaces the selection.
 * The keys and buttons lead to DoFindText() and DoReplace(), which work on the editor's own
 * selection: a find selects its match, and a replace overwrites whatever is selected, whether a
 * find or the user put it there. evaluateReplace() keeps the Replace button and the hint in step
 * with the selection and the replacement text. The editor can close first, so the methods that use
 * it check it each time.
 */
#include "controls/fields/code/search_window.h"

#include "controls/fields/code/held_updates.h"
#include "controls/helpers/field_labels.h"
#include "core/texts/texts.h"
#include "platform/ui/controls/buttons.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/controls/text/text_controls.h"
#include "platform/ui/input/mouse.h"
#include "richtext/document/rich_document.h"
#include "richtext/editor/rich_text_editor.h"
#include "richtext/model/rich_insertion_offset.h"
#include "richtext/model/rich_paragraph.h"
#include "richtext/undo/rich_undo.h"

namespace {

constexpr QChar kEnter(3);
constexpr QChar kReturn(13);
constexpr QChar kEscape(27);
const QColor kHintColor(255, 0, 0);
constexpr int kHintFontSize = 10;

} // namespace

// `parent` must not be null, as its events are connected here. The window is shown last, when its
// controls and handlers are in place.
SearchWindow::SearchWindow(const Ref<RichTextEditor>& parent)
    : DesktopWindow({.title = arbStrings::Find_and_Replace(), .size = {477, 118}, .type = Types::Floating}),
      m_parent(parent)
{
    Findlabel =
        add<DesktopLabel>({"Findlabel", {20, 21, 121, 20}, Lock::LT, arbStrings::Find_2(), {}, 0, {}, true, true, 4});
    FindField = add<DesktopTextField>({"FindField", {153, 20, 172, 22}, Lock::LT, {}, {}, 0, {}, true, true, 0});
    ReplaceLabel = add<DesktopLabel>(
        {"ReplaceLabel", {20, 54, 121, 20}, Lock::LT, arbStrings::Replace_with(), {}, 0, {}, true, true, 5});
    ReplaceField = add<DesktopTextField>({"ReplaceField", {153, 54, 172, 22}, Lock::LT, {}, {}, 0, {}, true, true, 2});
    ReplaceButton = add<DesktopButton>({"ReplaceButton",
                                        {337, 54, 120, 20},
                                        Lock::LT,
                                        arbStrings::Replace(),
                                        {},
                                        0,
                                        arbStrings::Replaces_selected_text(),
                                        true,
                                        false,
                                        3});
    FindButton =
        add<DesktopButton>({"FindButton", {337, 21, 120, 20}, Lock::LT, arbStrings::Find(), {}, 0, {}, true, true, 1});
    LabelHint = add<DesktopLabel>({"LabelHint", {20, 86, 437, 20}, Lock::LRB, {}, {}, 0, {}, true, true, 6});

    Findlabel->SetTextAlignment(TextAlignments::Right);
    ReplaceLabel->SetTextAlignment(TextAlignments::Right);
    LabelHint->SetTextAlignment(TextAlignments::Left);
    LabelHint->SetFontSize(kHintFontSize);
    LabelHint->SetTextColor(kHintColor);
    imUI::tieLabelsToFields(*this);

    // Return or Enter searches from the find field and its button only. In the replace row the
    // keys can close the window but never replace anything.
    FindField->KeyDown.connect([this](const QString& key) { return onKey(key, true); });
    FindButton->KeyDown.connect([this](const QString& key) { return onKey(key, true); });
    ReplaceField->KeyDown.connect([this](const QString& key) { return onKey(key, false); });
    ReplaceButton->KeyDown.connect([this](const QString& key) { return onKey(key, false); });
    ReplaceField->TextChanged.connect([this] { evaluateReplace(); });
    FindButton->Pressed.connect([this] { DoFindText(); });
    ReplaceButton->Pressed.connect([this] { DoReplace(); });

    // A find window lives no longer than its editor, and offers Replace while there is a selection to replace.
    parent->Closing.connect(this, [this] { Close(); });
    parent->SelectionChanged.connect(this, [this] { evaluateReplace(); });
    Show(parent->Window());
}

SearchWindow::~SearchWindow() = default;

// Returns false for every key, including those acted on here. Nothing touches the window's members
// after Close().
bool SearchWindow::onKey(const QString& key, bool finds)
{
    const QChar code = key.isEmpty() ? QChar() : key.front();
    if (code == kEscape)
        Close();
    else if (finds && (code == kEnter || code == kReturn))
        DoFindText();
    return false;
}

void SearchWindow::DoFindText()
{
    const auto parent = editor();
    const QString text = FindField->Text();
    if (!parent || parent->isClosed() || text.isEmpty()) {
        System::Beep();
        return;
    }
    const auto doc = parent->getDoc();
    Ref<RichInsertionOffset> start, end;
    if (doc->isSelected())
        doc->getSelectionRange(start, end);
    else
        end = doc->getInsertionOffset();
    // The search starts at the end of the selection, or at the insertion point when nothing is
    // selected. As a match becomes the selection, the next find goes on behind it: after a match
    // from 3 to 6 it starts at 6. When nothing is found the selection stays as it was.
    Ref<RichInsertionOffset> matchStart, matchEnd;
    if (!parent->search(text, end.get(), nullptr, matchStart, matchEnd)) {
        System::Beep();
        return;
    }
    parent->selectSegment(*matchStart, *matchEnd);
    parent->scrollToSelection();
    evaluateReplace();
}

void SearchWindow::evaluateReplace()
{
    const auto parent = editor();
    // A replacement that is empty or only white space switches the button off and leaves the hint
    // as it is, so this window does not offer deleting by replacing. The trimming serves this test
    // alone; DoReplace() inserts the text with its blanks.
    if (ReplaceField->Text().trimmed().isEmpty()) {
        ReplaceButton->SetEnabled(false);
    } else if (parent && !parent->isClosed() && parent->getDoc()->isSelected()) {
        LabelHint->SetText({});
        ReplaceButton->SetEnabled(true);
    } else {
        LabelHint->SetText(arbStrings::Find_or_select_text_befo());
        ReplaceButton->SetEnabled(false);
    }
}

void SearchWindow::DoReplace()
{
    const auto parent = editor();
    // Read-only is tested only here. evaluateReplace() does not look at it, so the button can be
    // enabled over a read-only editor, and pressing it then does nothing.
    if (!parent || parent->isClosed() || parent->ReadOnly)
        return;
    const auto doc = parent->getDoc();
    if (!doc->isSelected())
        return;
    Ref<RichInsertionOffset> start, end;
    doc->getSelectionRange(start, end);
    const QString replacement = ReplaceField->Text();
    // Recorded as a paste of the replacement over the selection, so that undo gives the old text back at its place.
    const QString old = doc->getXML(*start, *end);
    // The old text and the attributes of the first paragraph must be read before the insertion,
    // which overwrites the selection they come from.
    const auto firstAttributes = doc->getParagraph(start->paragraph)->getParagraphAttributes();
    {
        const HeldUpdates held(*parent);
        // Exactly as typed: a code field would take the blanks off its lines.
        parent->RichTextEditor::insertText(replacement);
        // The insertion point now stands behind the new text, so `start` to `inserted` spans
        // exactly the replacement. With "cat" at 4 to 7 replaced by "mouse", it ends at 9.
        const auto inserted = doc->getInsertionOffset();
        auto record = std::make_unique<RichUndoPaste>(parent->getUndoManager(), start.get(), end.get(), *inserted, old,
                                                      doc->getXML(*start, *inserted), firstAttributes);
        // The name is set before the record is moved into the undo manager; afterwards `record` is
        // empty.
        record->undoName = QStringLiteral("Replace");
        parent->getUndoManager().appendItem(std::move(record));
        // Selecting the replacement makes the next find start behind it. Replacing "a" by "aa"
        // therefore does not find the new letters again straight away.
        doc->selectSegment(*start, *inserted);
    }
    // Comes after the block, so that `held` is already destroyed when the redraw is asked for.
    parent->update(true, true);
}
