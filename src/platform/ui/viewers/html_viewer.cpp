#include "platform/ui/viewers/html_viewer.h"

#include "platform/base/files/folder_item.h"
#include "platform/system/desktop.h"
#include "platform/ui/window/window.h"

#include <QTextBrowser>

DesktopHTMLViewer::DesktopHTMLViewer() : DesktopControl(new QTextBrowser, {.usesPresses = true, .usesWheel = true})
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
    // A link followed, Back and Forward show another page, which the tools then call by its title.
    onSignal(&browser(), &QTextBrowser::sourceChanged, [this] { accessibleTextChanged(); });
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
