// Shows simple HTML from local files. Web and mail links open in the desktop's programs; nothing is fetched. The
// desktop's assistive tools read it as a read-only text named by the title of the page it shows.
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

    bool canEdit(EditCommand command) const override;
    void edit(EditCommand command) override;

protected:
    QString ownAccessibleName() const override;

private:
    QTextBrowser& browser() const;
    void tellPageReached(const QUrl& shown) const;
};
