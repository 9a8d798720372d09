/*
 * Gathers the links of a rich-text page from its document and offers each as a child node beside
 * the page's own text. PageAccessible keeps the list with the document and revision it was read
 * from, and reads it anew when either differs. A link node holds only its page and an index, and
 * looks its link up in that list at each question, so text, place, state and action follow the
 * page as it stands.
 */
#include "platform/ui/accessibility/page_accessible.h"

#include "platform/ui/viewers/html_viewer.h"

#include <QAbstractScrollArea>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

namespace {

// A link of the page as the tools read it: by its text, with the focus while the keys are on it. It asks the page for
// what it is each time, so that it never tells of a link of a page that has gone.
class LinkPart : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    LinkPart(const PageAccessible& page, int index) : m_page(page), m_index(index) {}

    // The index may lie past the end after the page changes, so a node is valid only while the
    // page, its editor and a link at that index are all there.
    bool isValid() const override { return m_page.isValid() && m_page.editor() && link(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_page.window(); }
    QAccessibleInterface* parent() const override { return const_cast<PageAccessible*>(&m_page); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override
    {
        const accessibility::PageLink* shown = link();
        return shown && t == QAccessible::Name ? shown->text : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override
    {
        const accessibility::PageLink* shown = link();
        QTextEdit* page = m_page.editor();
        if (!shown || !page)
            return {};
        QTextCursor from(page->document());
        from.setPosition(shown->start);
        QTextCursor to(page->document());
        to.setPosition(shown->end);
        // The cursor's rectangles are in the viewport's coordinates, so only the corner has to be
        // mapped to the screen; the size stays as it is.
        const QRect bounds = page->cursorRect(from).united(page->cursorRect(to));
        return {page->viewport()->mapToGlobal(bounds.topLeft()), bounds.size()};
    }

    QAccessible::Role role() const override { return QAccessible::Link; }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        // This has to come first: the editor is used below without another check.
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        const QAccessible::State page = m_page.state();
        state.focusable = true;
        state.linked = true;
        state.invisible = page.invisible;
        state.focused = page.focused && m_page.focusChild() == this;
        QTextEdit* shown = m_page.editor();
        // Scrolling moves a link out of the viewport without hiding it, so that is told as
        // offscreen, apart from invisible, which comes from the page.
        state.offscreen =
            !QRect(shown->viewport()->mapToGlobal(QPoint()), shown->viewport()->size()).intersects(rect());
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override { return isValid() ? QStringList{pressAction()} : QStringList{}; }
    // The tools follow the link as Return on it does.
    void doAction(const QString& actionName) override
    {
        const accessibility::PageLink* shown = link();
        auto* browser = qobject_cast<QTextBrowser*>(m_page.editor());
        if (actionName != pressAction() || !shown || !browser)
            return;
        // The signal goes out from the event loop, after this call has returned, since following a
        // link may replace the page. The target is copied because the link may be gone by then,
        // and with the browser as context the call is dropped if the browser is destroyed first.
        QMetaObject::invokeMethod(
            browser, [browser, target = QUrl(shown->target)] { emit browser->anchorClicked(target); },
            Qt::QueuedConnection);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    const accessibility::PageLink* link() const
    {
        // The pointer leads into the page's own list and holds only until that list is read anew,
        // so callers use it at once and don't keep it.
        const auto& links = m_page.links();
        return m_index < int(links.size()) ? &links[size_t(m_index)] : nullptr;
    }

    const PageAccessible& m_page;
    int m_index;
};

} // namespace

std::vector<accessibility::PageLink> accessibility::linksOf(const QTextDocument& document)
{
    std::vector<PageLink> links;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto piece = block.begin(); !piece.atEnd(); ++piece) {
            const QTextFragment fragment = piece.fragment();
            const QTextCharFormat format = fragment.charFormat();
            // An anchor without an address is a named place in the page, not a link.
            if (!fragment.isValid() || !format.isAnchor() || format.anchorHref().isEmpty())
                continue;
            // A link whose text changes its look part of the way stands in more than one piece.
            if (!links.empty() && links.back().end == fragment.position() &&
                links.back().target == format.anchorHref()) {
                // Pieces at 10 to 14 and 14 to 20 with one target become a link from 10 to 20.
                // Links in two blocks never join, as the block's end takes a position between
                // them.
                links.back().end += fragment.length();
                links.back().text += fragment.text();
            } else {
                links.push_back({fragment.position(), fragment.position() + fragment.length(), fragment.text(),
                                 format.anchorHref()});
            }
        }
    // Done only once the pieces are joined, since trimming each would lose a space between them.
    // Start and end still count the document's characters, so the text may be shorter than the
    // span.
    for (PageLink& link : links)
        link.text = link.text.simplified();
    return links;
}

int accessibility::focusedLink(const QTextEdit& page, const std::vector<PageLink>& links)
{
    const QTextCursor cursor = page.textCursor();
    if (!cursor.hasSelection())
        return -1;
    // Both ends must match: with a link from 10 to 20, a selection from 10 to 15 gives -1.
    for (size_t index = 0; index < links.size(); ++index)
        if (links[index].start == cursor.selectionStart() && links[index].end == cursor.selectionEnd())
            return int(index);
    return -1;
}

QTextEdit* PageAccessible::editor() const
{
    return control() ? qobject_cast<QTextEdit*>(widget()) : nullptr;
}

const std::vector<accessibility::PageLink>& PageAccessible::links() const
{
    const QTextEdit* page = editor();
    const QTextDocument* document = page ? page->document() : nullptr;
    // The revision tells of new content set in the same document, which the pointer alone would
    // miss. Without a document the list is emptied.
    if (document != m_document || (document && document->revision() != m_revision)) {
        m_links = document ? accessibility::linksOf(*document) : std::vector<accessibility::PageLink>{};
        m_document = document;
        m_revision = document ? document->revision() : -1;
    }
    return m_links;
}

void PageAccessible::checkParts() const
{
    const QTextEdit* page = editor();
    const QTextDocument* document = page ? page->document() : nullptr;
    // Compared before links() is called, which stores the new document and revision and would hide
    // the change.
    if (document != m_document || (document && document->revision() != m_revision))
        forgetParts();
    links();
}

QAccessibleInterface* PageAccessible::makePart(int index) const
{
    return new LinkPart(*this, index);
}

int PageAccessible::focusedPart() const
{
    const auto* viewer = dynamic_cast<const DesktopHTMLViewer*>(control());
    // The viewer's number is checked against the links as they are now, so one past the end gives
    // -1, as does a control of another kind.
    return viewer && viewer->FocusedLink() < int(links().size()) ? viewer->FocusedLink() : -1;
}

QString PageAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Value && editor())
        return text(0, characterCount());
    return ControlAccessible::text(t);
}

QAccessible::State PageAccessible::state() const
{
    QAccessible::State state = ControlAccessible::state();
    state.editable = false;
    state.readOnly = true;
    state.multiLine = true;
    state.selectableText = true;
    return state;
}

void* PageAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    // The cast above matters because the result is a bare pointer: with several bases, the text
    // interface may lie at another address than the object.
    return ControlAccessible::interface_cast(type);
}
