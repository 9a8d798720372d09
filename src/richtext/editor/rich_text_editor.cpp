#include "richtext/editor/rich_text_editor.h"

#include "richtext/document/rich_document.h"
#include "richtext/model/rich_insertion_point.h"
#include "richtext/undo/rich_undo.h"

#include "platform/base/text.h"

RichTextEditor::RichTextEditor() = default;

RichTextEditor::~RichTextEditor() = default;

void RichTextEditor::setDoc(const Ref<RichDocument>& document)
{
    m_doc = document;
    m_undoManager.reset();
}

RichUndoManager& RichTextEditor::getUndoManager()
{
    if (!m_undoManager) {
        m_undoManager = std::make_unique<RichUndoManager>(refTo(this), UndoLimit);
        m_undoManager->clear();
    }
    return *m_undoManager;
}

double RichTextEditor::getDisplayScale() const
{
    return std::max(displayScale, 1.0) * (IsHiDPT ? 2 : 1);
}

QString RichTextEditor::checkFontName(const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || text::same(trimmed, "System") || text::same(trimmed, "SmallSystem"))
        return "Arial";
    return trimmed;
}

QString RichTextEditor::callXmlEncodeTag(const RichBase& object)
{
    return XmlEncodeTag.isConnected() ? XmlEncodeTag(object) : QString();
}

void RichTextEditor::callXmlDecodeTag(const QString& text, RichBase& object)
{
    if (!text.isEmpty() && XmlDecodeTag.isConnected())
        XmlDecodeTag(text, object);
}

void RichTextEditor::callInsertionPointChangedEvent(const Ref<RichInsertionOffset>& previous,
                                                    const Ref<RichInsertionOffset>& current)
{
    InsertionPointChanged(previous, current);
}

void RichTextEditor::blinkCaret(bool on)
{
    if (!m_doc || !m_focus || m_doc->isSelected())
        return;
    m_doc->getInsertionPoint()->setCaretState(on);
    update(false, true);
}

void RichTextEditor::update(bool compose, bool draw)
{
    if (!m_doc || inhibitUpdates)
        return;
    if (compose)
        m_doc->compose();
    if (draw)
        Redraw();
    updateFlag = false;
}

void RichTextEditor::updateDraw()
{
    if (m_doc && updateFlag)
        update(!m_doc->dirtyIndexes.empty(), true);
}
