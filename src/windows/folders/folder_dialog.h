// The dialog that adds, renames or deletes a folder of the tree that the main window shows:
// makeWindow<WindowKeyword>(WindowKeyword::Page::add)->ShowModal().
#pragma once

#include "core/modules.h"
#include "platform/base/hook.h"
#include "platform/ui/window/window.h"

class DesktopButton;
class DesktopCheckBox;
class DesktopLabel;
class DesktopPagePanel;
class DesktopTextField;
class imTreeViewNode;

class WindowKeyword : public DesktopWindow {
public:
    // The confirmation follows `remove` for a folder that holds records.
    enum class Page { remove = 0, confirmation = 1, add = 2, rename = 3 };

    explicit WindowKeyword(Page page);

    // Whether a dialog of this kind is open with a new name typed, or a name changed, that it has not stored yet.
    static bool anyHoldsATypedName();

    // What the rooms above let go of when the dialog has deleted a folder: the link box's row of it, and what it keeps
    // of that row for the next session. Start-up says how (installProgramWindows).
    static constexpr HookedCall<"WindowKeyword::folderDeleted", void(imModul module, qint64 folderID)> folderDeleted{};

private:
    Ref<DesktopLabel> addLabel(Page page, const QString& name, const QRect& bounds, const QString& text);
    Ref<DesktopTextField> addNameField(Page page, const QString& name, int top);
    void addRemovePages();
    void addAddPage();
    void addRenamePage();
    void addButtons();
    void prepare(Page page);
    QString folderName() const;
    void accept();
    void confirmOrDelete();
    // False where nothing was stored, which is shown: the dialog stays, with the name typed.
    bool DoAddKeyword();
    bool DoRenameKeyword();
    void DoDeleteKeyword();
    qint64 NumLinkedRecords() const;

    const imModul m_module;
    // Nil without a selection.
    const Ref<imTreeViewNode> m_folder;

    Ref<DesktopPagePanel> imPagePanel1;
    Ref<DesktopLabel> imLabel3;
    Ref<DesktopTextField> imTextFieldFolderNew;
    Ref<DesktopCheckBox> imCheckBoxAsChild;
    Ref<DesktopTextField> imTextFieldFolderRename;
    Ref<DesktopButton> imPushButtonOK;
};
