#include "platform/ui/viewers/html_viewer.h"

#include "platform/base/files/folder_item.h"
#include "platform/system/desktop.h"
#include "platform/ui/accessibility/page_accessible.h"
#include "platform/ui/graphics/shapes.h"
#include "platform/ui/window/window.h"

#include <QPainter>
#include <QTextBrowser>

namespace {

// Tab and Shift+Tab put the keys on the next or the previous link by selecting it, which the browser tells no one of.
class Browser : public QTextBrowser {
public:
    std::function<void()> linkReached;

protected:
    bool focusNextPrevChild(bool next) override
    {
        const bool moved = QTextBrowser::focusNextPrevChild(next);
        if (linkReached)
            linkReached();
        return moved;
    }

    // A page shows no caret, and one without links nothing at all where the keys are: with them it is framed, as a
    // list with a focus ring is, the frame painted again wherever the page scrolls under it.
    void paintEvent(QPaintEvent* event) override
    {
        QTextBrowser::paintEvent(event);
        const DesktopControl* control = DesktopControl::fromWidget(this);
        if (hasFocus() && control && control->AllowFocusRing()) {
            QPainter painter(viewport());
            shapes::drawFocusFrame(painter, viewport()->rect());
        }
    }
    void scrollContentsBy(int dx, int dy) override
    {
        QTextBrowser::scrollContentsBy(dx, dy);
        if (hasFocus())
            viewport()->update();
    }
    void focusInEvent(QFocusEvent* event) override
    {
        QTextBrowser::focusInEvent(event);
        viewport()->update();
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        QTextBrowser::focusOutEvent(event);
        viewport()->update();
    }
};

} // namespace

DesktopHTMLViewer::DesktopHTMLViewer() : DesktopControl(new Browser, {.usesPresses = true, .usesWheel = true})
{
    browser().setOpenLinks(false);
    QObject::connect(&browser(), &QTextBrowser::anchorClicked, signalContext(), [this](const QUrl& url) {
        deliver([&] {
            if (url.isRelative() || url.isLocalFile())
                browser().setSource(url);
            else if (QStringList{"http", "https", "mailto"}.contains(url.scheme()))
                desktop::GotoURLAside(url.toString(), {});
        });
    });
    // A link followed, Back and Forward show another page, which the tools then call by its title; the keys are on the
    // page, also where the browser selects the link followed from it again.
    onSignal(&browser(), &QTextBrowser::sourceChanged, [this] {
        accessibleTextChanged();
        moveLinkFocus(-1);
    });
    // Tab and Shift+Tab put the keys on a link; the caret that moves, or a click that selects, takes them off it.
    static_cast<Browser&>(browser()).linkReached = [this] { moveLinkFocus(selectedLink()); };
    const auto leftLink = [this] {
        if (m_focusedLink >= 0 && selectedLink() != m_focusedLink)
            moveLinkFocus(-1);
    };
    onSignal(&browser(), &QTextBrowser::selectionChanged, leftLink);
    onSignal(&browser(), &QTextBrowser::cursorPositionChanged, leftLink);
}

QTextBrowser& DesktopHTMLViewer::browser() const
{
    return static_cast<QTextBrowser&>(*widget());
}

void DesktopHTMLViewer::LoadPage(const FolderItem& file)
{
    // The browser would show a blank page and say nothing.
    file.readAll();
    const QUrl url = QUrl::fromLocalFile(file.NativePath());
    if (url == browser().source())
        browser().reload();
    else
        browser().setSource(url, QTextDocument::HtmlResource);
}

QString DesktopHTMLViewer::Text() const
{
    return browser().toPlainText();
}

QString DesktopHTMLViewer::ownAccessibleName() const
{
    return browser().documentTitle().simplified();
}

void DesktopHTMLViewer::GoBack()
{
    const QUrl shown = browser().source();
    browser().backward();
    tellPageReached(shown);
}
void DesktopHTMLViewer::GoForward()
{
    const QUrl shown = browser().source();
    browser().forward();
    tellPageReached(shown);
}

// Back and Forward are pressed on buttons beside the page, which keep the keys, and a screen reader says nothing of a
// new name of what it is not on: the page reached is told by its title. With the keys on the page, its new name tells
// it.
void DesktopHTMLViewer::tellPageReached(const QUrl& shown) const
{
    if (browser().source() == shown || browser().hasFocus())
        return;
    if (const auto window = Window())
        window->Announce(ownAccessibleName());
}

int DesktopHTMLViewer::selectedLink() const
{
    return accessibility::focusedLink(browser(), accessibility::linksOf(*browser().document()));
}

// A screen reader hears each link that the keys come to as a link by its text, the focus of a part of the page, where
// the page's selection moved in silence; once the keys leave the links, as when a link followed shows another page,
// the page itself has the focus again, and is read by its title.
void DesktopHTMLViewer::moveLinkFocus(int link)
{
    if (link == std::exchange(m_focusedLink, link) || !HasFocus())
        return;
    announceAccessibly(AccessibleChange::Focus, link);
}

// The browser lets the link go as the keys leave the page, without a word: the keys that come back are on the page.
void DesktopHTMLViewer::onFocusReceived()
{
    m_focusedLink = -1;
    DesktopControl::onFocusReceived();
}

bool DesktopHTMLViewer::canEdit(EditCommand command) const
{
    return command == EditCommand::SelectAll || (command == EditCommand::Copy && browser().textCursor().hasSelection());
}

void DesktopHTMLViewer::edit(EditCommand command)
{
    if (command == EditCommand::SelectAll)
        browser().selectAll();
    else if (command == EditCommand::Copy)
        browser().copy();
}
