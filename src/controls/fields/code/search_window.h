// The find-and-replace window of a rich-text editor: a floating window bound to one editor for its whole life, which
// closes with it. Find looks forward from the end of the editor's selection (or from its caret) for the next
// occurrence of the find text in one paragraph, ignoring case, selects it and scrolls it into view; without one the
// system beeps. Replace puts the replace text, exactly as typed, in place of the selection as one undo step, and
// selects it. There is no search backwards and no wrapping round.
#pragma once

#include "platform/ui/window/window.h"

class DesktopButton;
class DesktopLabel;
class DesktopTextField;
class RichTextEditor;

class SearchWindow : public DesktopWindow {
public:
    // Shown once made; callers place it and bring it forward.
    explicit SearchWindow(const Ref<RichTextEditor>& parent);
    ~SearchWindow() override;

    // A find with the current text of FindField, also without the user.
    void DoFindText();
    // Puts the replace text in place of the editor's selection; nothing without one.
    void DoReplace();
    Ref<RichTextEditor> editor() const { return m_parent.lock(); }

    Ref<DesktopLabel> Findlabel;
    Ref<DesktopTextField> FindField;
    Ref<DesktopLabel> ReplaceLabel;
    Ref<DesktopTextField> ReplaceField;
    Ref<DesktopButton> ReplaceButton;
    Ref<DesktopButton> FindButton;
    Ref<DesktopLabel> LabelHint;

private:
    // Replace is offered while there is a replace text and something to replace; otherwise the hint says why.
    void evaluateReplace();
    bool onKey(const QString& key, bool finds);

    WeakRef<RichTextEditor> m_parent;
};
