// The rich-text editor control. What stands here is what the document model asks of its editor: the document it
// shows, its scale, the defaults for new text and links, its focus, the hooks through which the program that uses it
// keeps tags on model objects, and the calls by which the model asks for redraws.
#pragma once

#include "richtext/model/rich_forward.h"

#include "platform/base/event.h"

#include <QColor>
#include <QString>

class RichTextEditor : public Object {
public:
    RichTextEditor();
    ~RichTextEditor() override;

    Ref<RichDocument> getDoc() const { return m_doc; }
    void setDoc(const Ref<RichDocument>& document) { m_doc = document; }

    // The zoom, at least 1, doubled on a dense display: the factor applied to font sizes on screen.
    double getDisplayScale() const;
    double displayScale = 1;
    bool IsHiDPT = false;

    // Blanks trimmed; an empty name, "System" and "SmallSystem" become "Arial".
    static QString checkFontName(const QString& name);
    // The look of new text: font name (normalised; empty until set), size in points and colour.
    QString DefaultFont;
    qint64 DefaultFontSize = 12;
    QColor DefaultTextColor = Qt::black;
    QColor defaultHyperLinkColor = QColor(0, 0, 255);
    QColor defaultHyperLinkColorRollover = QColor(255, 0, 0);
    QColor defaultHyperLinkColorVisited = QColor(128, 0, 128);
    QColor defaultHyperLinkColorDisabled = QColor(192, 192, 192);

    bool getFocusState() const { return m_focus; }
    void setFocusState(bool focus) { m_focus = focus; }

    // The program's tags on model objects, as text in the XML format. Unconnected, no tag is written or read.
    Event<QString(const RichBase& object)> XmlEncodeTag;
    Event<void(const QString& text, RichBase& object)> XmlDecodeTag;
    QString callXmlEncodeTag(const RichBase& object);
    void callXmlDecodeTag(const QString& text, RichBase& object);

    Event<void(const Ref<RichInsertionOffset>& previous, const Ref<RichInsertionOffset>& current)>
        InsertionPointChanged;
    void callInsertionPointChangedEvent(const Ref<RichInsertionOffset>& previous,
                                        const Ref<RichInsertionOffset>& current);

    // The caret's phase, shown only while it may be.
    void blinkCaret(bool on);
    // Composes and draws now, or does what earlier calls only flagged.
    void update(bool compose, bool draw);
    void updateDraw();
    // Raised by update() when it draws.
    Event<void()> Redraw;

private:
    Ref<RichDocument> m_doc;
    bool m_focus = false;
    bool m_updatePending = false;
};
