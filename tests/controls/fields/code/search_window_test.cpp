// The find-and-replace window over a real editor, driven by keys and buttons.
#include "controls/fields/code/search_window.h"
#include "platform/ui/controls/buttons.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/controls/text/text_controls.h"
#include "richtext/document/rich_document.h"
#include "richtext/editor/rich_text_editor.h"
#include "richtext/model/rich_insertion_offset.h"
#include "richtext/undo/rich_undo.h"
#include "support/driver.h"

namespace {

class EditorWindow : public DesktopWindow {
public:
    EditorWindow() : DesktopWindow({.title = "Text", .size = {500, 300}}) {}
    Ref<RichTextEditor> editor = add<RichTextEditor>({"editor", {10, 10, 480, 280}, Lock::All});
};

// Each test gets a fresh editor window and a search window bound to its editor, so the editor has
// to exist first.
class FindWindow : public WindowTest {
protected:
    FindWindow()
    {
        window = makeWindow<EditorWindow>();
        window->Show();
        editor = window->editor;
        search = makeWindow<SearchWindow>(editor);
        settle();
    }

    // The selection as "paragraph:offset-paragraph:offset", or "none".
    std::string selection()
    {
        const auto doc = editor->getDoc();
        // Checked before asking for the range, so that the absence of a selection has its own
        // readable result.
        if (!doc->isSelected())
            return "none";
        Ref<RichInsertionOffset> start, end;
        doc->getSelectionRange(start, end);
        // Offsets are positions between characters, with the end exclusive: "0:1-0:4" in "xABCx"
        // covers "ABC".
        return QString("%1:%2-%3:%4")
            .arg(start->paragraph)
            .arg(start->offset)
            .arg(end->paragraph)
            .arg(end->offset)
            .toStdString();
    }

    // The added newline acts as the Enter key and starts the search, so no button click is needed.
    void find(const QString& text) { type(search->FindField, text + "\n"); }

    Ref<EditorWindow> window;
    Ref<RichTextEditor> editor;
    Ref<SearchWindow> search;
};

} // namespace

TEST_F(FindWindow, FindsForwardIgnoringCaseWithinParagraphs)
{
    // "\r" separates paragraphs, which are numbered from 0, so this text has four.
    editor->setText("xABCx\raaaa\rab\rc");
    find("abc");
    EXPECT_EQ(selection(), "0:1-0:4");
    find("aa");
    EXPECT_EQ(selection(), "1:0-1:2");
    // The search goes on from the end of the selection: after 1:0-1:2 in "aaaa" the next match is
    // 1:2-1:4, not the overlapping one at 1:1.
    click(search->FindButton);
    EXPECT_EQ(selection(), "1:2-1:4");
    // No further one, and none that spans a paragraph end: the selection stays.
    click(search->FindButton);
    EXPECT_EQ(selection(), "1:2-1:4");
    // The "ABC" in paragraph 0 lies behind the selection and the search does not wrap round to it;
    // "ab\rc" does not match across the paragraph end.
    find("abc");
    EXPECT_EQ(selection(), "1:2-1:4");
    find("c");
    EXPECT_EQ(selection(), "3:0-3:1");
}

TEST_F(FindWindow, ReplaceIsOfferedOnceThereIsSomethingToReplaceAndIsOneUndoStep)
{
    editor->setText("abc abc");
    type(search->ReplaceField, "xyz");
    EXPECT_FALSE(search->ReplaceButton->Enabled());
    EXPECT_EQ(search->LabelHint->Text(), "Find or select text before replacing!");
    // Matches the lower-case b at offset 1, so the replacement turns "abc" into "axyzc" and leaves
    // the inserted text selected from 1 to 4.
    find("B");
    EXPECT_TRUE(search->ReplaceButton->Enabled());
    EXPECT_EQ(search->LabelHint->Text(), "");

    click(search->ReplaceButton);
    EXPECT_EQ(editor->getText(), "axyzc abc");
    EXPECT_EQ(selection(), "0:1-0:4");
    ASSERT_TRUE(editor->getUndoManager().isUndoable());
    EXPECT_EQ(editor->getUndoManager().getUndoName(), "Replace");
    editor->editUndoAction();
    EXPECT_EQ(editor->getText(), "abc abc");
    editor->editRedoAction();
    EXPECT_EQ(editor->getText(), "axyzc abc");

    // Spaces alone do not count as a replacement text, so the button goes off again.
    type(search->ReplaceField, "   ");
    EXPECT_FALSE(search->ReplaceButton->Enabled());
    // Nothing selected any more: an enabled button changes nothing.
    type(search->ReplaceField, " q ");
    editor->deselectAll();
    // Called directly, so the check reaches the code behind the button whatever the button's
    // state.
    search->DoReplace();
    EXPECT_EQ(editor->getText(), "axyzc abc");
}

TEST_F(FindWindow, EscapeClosesItAndItClosesWithItsEditor)
{
    // A second window takes the Escape key, leaving the fixture's own one for the check that it
    // closes with the editor.
    const auto second = makeWindow<SearchWindow>(editor);
    settle();
    type(second->FindField, "x");
    press(Qt::Key_Escape);
    EXPECT_TRUE(second->isClosed());

    search->FindField->SetText("a");
    window->Close();
    settle();
    EXPECT_TRUE(search->isClosed());
    // Nothing is expected here except that a search after both windows have closed returns
    // normally.
    search->DoFindText();
}

TEST_F(FindWindow, ReplacingEveryOccurrenceIsOneUndoStep)
{
    editor->setText("aaa\rbab\rzz");
    const auto doc = editor->getDoc();
    // Limits the replacement to the text up to just after "ba" in paragraph 1. The a there ends
    // exactly at this position and is still replaced.
    const auto end = doc->newInsertionOffset(1, 2);
    // The new text contains the search text but is not searched again: three a's become six, and
    // "bab" becomes "baab".
    editor->replaceAll("A", "aa", nullptr, end.get());
    EXPECT_EQ(editor->getText(), "aaaaaa\rbaab\rzz");
    ASSERT_TRUE(editor->getUndoManager().isUndoable());
    // One undo takes back all four replacements across both paragraphs.
    editor->editUndoAction();
    EXPECT_EQ(editor->getText(), "aaa\rbab\rzz");
}
