// An editor control in a window, with its vertical scroll bar, for the tests that drive it with keys, the mouse,
// the clipboard, drops and the input method.
#pragma once

#include "richtext/document/rich_document.h"
#include "richtext/editor/rich_text_editor.h"
#include "richtext/model/rich_insertion_offset.h"
#include "richtext/model/rich_insertion_point.h"
#include "richtext/model/rich_paragraph.h"
#include "richtext/undo/rich_undo.h"

#include "platform/ui/controls/ranges.h"
#include "platform/ui/window/window.h"
#include "support/driver.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

class EditorFixture : public WindowTest {
protected:
    // The editor fills the window.
    explicit EditorFixture(QSize size = {420, 300})
    {
        window = makeRef<DesktopWindow>(DesktopWindow::Design{.size = size, .name = "EditorWindow"});
        bar = window->add<DesktopScrollbar>({.name = "bar", .bounds = {0, 0, 16, 100}});
        editor = window->add<RichTextEditor>({.name = "editor", .bounds = QRect(QPoint(), size)});
        editor->GetVerticalScrollbar.connect([this] { return bar; });
        editor->TextChanged.connect([this] { ++textChanges; });
        editor->DefaultFont = QStringLiteral("DejaVu Sans Mono");
        editor->DefaultFontSize = 12;
    }

    // Opens the window with the editor in edit view, gives it the text and the keyboard.
    void open(const QString& text = {})
    {
        window->finishOpening();
        editor->setEditViewMode(0.06);
        window->Show();
        activate(*window->shell());
        editor->SetFocus();
        if (!text.isEmpty())
            editor->setText(text);
        textChanges = 0;
        settle();
    }

    RichDocument& doc() { return *editor->getDoc(); }
    std::string text() { return editor->getText().toStdString(); }
    // The caret as "paragraph:offset".
    std::string caret()
    {
        const auto offset = doc().getInsertionOffset();
        return std::to_string(offset->paragraph) + ":" + std::to_string(offset->offset);
    }
    // The selection as "p:o-p:o", or "" without one.
    std::string selection()
    {
        if (!doc().isSelected())
            return {};
        Ref<RichInsertionOffset> start, end;
        doc().getSelectionRange(start, end);
        return std::to_string(start->paragraph) + ":" + std::to_string(start->offset) + "-" +
               std::to_string(end->paragraph) + ":" + std::to_string(end->offset);
    }
    void place(qint64 paragraph, qint64 offset)
    {
        editor->selectSegment(paragraph, offset, paragraph, offset);
        settle();
    }
    void select(qint64 p1, qint64 o1, qint64 p2, qint64 o2)
    {
        editor->selectSegment(p1, o1, p2, o2);
        settle();
    }
    RichUndoManager& undo() { return editor->getUndoManager(); }

    Ref<DesktopWindow> window;
    Ref<DesktopScrollbar> bar;
    Ref<RichTextEditor> editor;
    int textChanges = 0;
};
