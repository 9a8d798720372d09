// Shows simple HTML from local files. Web and mail links open in the desktop's programs; nothing is fetched. The
// desktop's assistive tools read it as a read-only text named by the title of the page it shows, with its links as
// links, each by its text.
#pragma once

#include "platform/ui/controls/control.h"

class FolderItem;
class QTextBrowser;
class QUrl;

class DesktopHTMLViewer : public DesktopControl {
public:
    DesktopHTMLViewer();

    // Throws IOException when the file cannot be read.
    void LoadPage(const FolderItem& file);
    // The page without its markup.
    QString Text() const;

    void GoBack();
    void GoForward();
    // The link that Tab or Shift+Tab put the keys on, among the page's links in the order of its text; -1 while the
    // keys are on the page itself.
    int FocusedLink() const { return m_focusedLink; }

    bool canEdit(EditCommand command) const override;
    void edit(EditCommand command) override;

protected:
    QString ownAccessibleName() const override;
    void onFocusReceived() override;

private:
    QTextBrowser& browser() const;
    void tellPageReached(const QUrl& shown) const;
    // The link whose whole text is selected, as Tab selects it; -1 where none is.
    int selectedLink() const;
    void moveLinkFocus(int link);

    int m_focusedLink = -1;
};
