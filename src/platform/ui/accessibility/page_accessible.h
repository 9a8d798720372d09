// A page that a viewer shows, as the script help, as the assistive tools read it: a read-only text, named by the
// page's title, whose text, caret and selection they read. The toolkit's own reads such a page as a label, which a
// screen reader does not read through nor move about in.
#pragma once

#include "platform/ui/accessibility/control_accessible.h"
#include "platform/ui/accessibility/document_text.h"

class QTextEdit;

class PageAccessible : public ControlAccessible, public DocumentText<QTextEdit> {
public:
    explicit PageAccessible(QWidget* widget) : ControlAccessible(widget, QAccessible::EditableText) {}

    using DocumentText::text;
    QAccessible::Role role() const override { return QAccessible::EditableText; }
    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

protected:
    // Null once the control is gone.
    QTextEdit* editor() const override;
};
