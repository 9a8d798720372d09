// Turns the rows of the session's layout into the controls of the main window and the link window. An object serves one
// build: `imUI::imDetailScreens().imCreateDetailScreen();`.
#pragma once

#include "platform/base/ref.h"

#include <QHash>
#include <QStringList>

#include <memory>

class DesktopControl;
class LayoutTree;
class SQLiteDatabase;
class ScreenWindow;

namespace imUI {

class imField;

class imDetailScreens {
public:
    imDetailScreens();
    ~imDetailScreens();

    enum class Strictness { strict, lenient };

    // Without a name, the screens of both windows, as far as those exist. A bad row then costs only its own field,
    // which is moved to the top of its screen or left out, and one message lists all such rows at the end. The link
    // window's screens are only marked to be built when first needed (ScreenWindow::deferScreens), with a message of
    // their own then; the layout read for the main window is kept for them while nothing changes it. With
    // "WindowMain" or "WindowLink", that window alone, by default strictly: the first problem is thrown.
    void imCreateDetailScreen(const QString& windowName = {}, Strictness strictness = Strictness::strict);
    // The screens of a window whose build was deferred, as leniently as at the login, which also says so when the
    // layout cannot be read.
    void imCreateDeferredScreen(const QString& windowName);

    // Reads the session's layout for the next build to take, so that the build does not wait for it: the login reads it
    // while a text of its splash is read. A build takes it only from the memory of the same session, and reads its own
    // when this failed.
    static void readLayoutAhead();

    // Strictly applies a field whose control has just been made by ScreenWindow::createField and is its `obj`.
    // A new field of the layout editor gets a visible, selected overlay.
    void imSetObjectProperties(const Ref<imField>& field, bool isNewLayoutField);

private:
    const LayoutTree& tree();
    void build(const QString& windowName, bool strict, bool reportsUnreadableLayout);
    void buildFields(const QString& windowName, bool strict);
    void keepTreeForDeferredScreens();
    void buildField(const Ref<imField>& field, bool strict);
    bool imPrepareLayoutParent(imField& field, bool strict);
    QString parentProblem(const imField& field);
    Ref<DesktopControl> imGetParentPanel(const imField& field);
    void apply(const Ref<imField>& field, bool isNew);
    void addNotice(const QString& notice);

    std::unique_ptr<LayoutTree> m_tree;
    // The memory that m_tree was read from, and what that memory had written then.
    WeakRef<SQLiteDatabase> m_treeMemory;
    qint64 m_treeChanges = 0;
    QHash<QString, WeakRef<DesktopControl>> m_hosts;
    QStringList m_notices;
};

} // namespace imUI
