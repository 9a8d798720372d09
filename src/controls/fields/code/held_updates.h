// Holds an editor's updates back for a scope and lets them go as they were, also when something throws.
#pragma once

#include "richtext/editor/rich_text_editor.h"

class [[nodiscard]] HeldUpdates {
public:
    explicit HeldUpdates(RichTextEditor& editor) : m_editor(editor), m_previous(editor.setInhibitUpdates(true)) {}
    HeldUpdates(const HeldUpdates&) = delete;
    ~HeldUpdates() { m_editor.setInhibitUpdates(m_previous); }

private:
    RichTextEditor& m_editor;
    bool m_previous;
};
