// A page that a viewer shows, as the script help, as the assistive tools read it: a read-only text, named by the
// page's title, whose text, caret and selection they read. The toolkit's own reads such a page as a label, which a
// screen reader does not read through nor move about in. Its links are its parts, each read as a link by its text,
// and the one that Tab has put the keys on has the focus.
#pragma once

#include "platform/ui/accessibility/control_accessible.h"
#include "platform/ui/accessibility/document_text.h"

#include <vector>

class QTextDocument;
class QTextEdit;

namespace accessibility {

// A link of a page: where its text stands in the document, what it reads and where it goes.
struct PageLink {
    int start = 0;
    int end = 0;
    QString text;
    QString target;
};
// The links of a document in the order of its text, which is the order that Tab goes through them in.
std::vector<PageLink> linksOf(const QTextDocument& document);
// The link of those whose whole text the page's cursor selects, as Tab selects one; -1 where it selects none.
int focusedLink(const QTextEdit& page, const std::vector<PageLink>& links);

} // namespace accessibility

class PageAccessible : public ControlAccessible, public DocumentText<QTextEdit> {
public:
    explicit PageAccessible(QWidget* widget) : ControlAccessible(widget, QAccessible::EditableText) {}

    using DocumentText::text;
    QAccessible::Role role() const override { return QAccessible::EditableText; }
    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    // The links of the page shown.
    const std::vector<accessibility::PageLink>& links() const;
    int partCount() const override { return int(links().size()); }
    // Null once the control is gone.
    QTextEdit* editor() const override;

protected:
    QAccessibleInterface* makePart(int index) const override;
    int focusedPart() const override;
    // The links kept go with the page that they stood on.
    void checkParts() const override;

private:
    mutable std::vector<accessibility::PageLink> m_links;
    mutable const QTextDocument* m_document = nullptr;
    mutable int m_revision = -1;
};
