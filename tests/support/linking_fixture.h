// The whole program with short ways to its boxes, for tests of links and folders. It asks nothing before linking or
// filing.
#pragma once

#include "controls/dialogs/progress_windows.h"
#include "core/db/session/session.h"
#include "core/settings/support.h"
#include "model/folders/folder_tree.h"
#include "model/links/linked_data/linked_data_list.h"
#include "support/driver_lists.h"
#include "support/program_fixture.h"
#include "windows/folders/folder_view.h"
#include "windows/links/link.h"
#include "windows/main/main_window.h"
#include "windows/records/module_controller.h"
#include "windows/shell/boxes/data/data_box.h"
#include "windows/shell/boxes/link_box.h"
#include "windows/shell/boxes/linked_data_box.h"
#include "windows/shell/boxes/tree_box.h"
#include "windows/shell/commands/actions.h"

class LinkingTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        imDB::SUPRT->DoConfirmRecordLinking = imDB::SUPRT->DoConfirmKeywordLinking = false;
    }

    static Ref<imListbox> records(imModul module = imModul::address)
    {
        return Main::WindowMain->imDataBox1->lists[module];
    }
    static Ref<imListboxLinkData> linked(imModul module) { return Main::WindowMain->imLinkedDataBox1->lists[module]; }
    static Ref<imListbox> linkBox() { return Main::WindowMain->imLinkBox1->ListboxLinkBox; }
    static Ref<imTreeView> folderTree() { return Main::WindowMain->imTreeViewBox1->trees[imModul::address]; }
    static Ref<imTreeView> linkedFolderTree(imModul module = imModul::address)
    {
        return Main::WindowMain->imTreeViewBox2->trees[module];
    }

    // Until the linked views have followed the selection, however long a loaded machine takes, and what they read for
    // it has come: the linked lists, the folders of the records and which modules have links to them.
    static void waitUntilTheViewsHaveFollowed()
    {
        Driver::waitUntilEnded([] {
            if (imLink::imLinkedViewsFollow() || imDB::folderViews[imModul::address]->isLoading())
                return false;
            for (const ModuleInfo& info : modules())
                if (linked(info.module)->isFilling())
                    return false;
            return true;
        });
    }

    // With the ids 1, 2 and so on. The name is also the record's link text.
    static void addRecords(imModul module, const QStringList& names)
    {
        const PerModule<QString> column{{"LastName", "Title", "Subject", "ItemName", "EntryText", "LocationName"}};
        for (const QString& name : names)
            execute("INSERT INTO im_" + moduleInfo(module).table + " (" + column[module] + ", Linkbox) VALUES (?, ?)",
                    {name, name});
    }

    // Of addresses: "(id, parent, 'name'), ...".
    static void addFolders(const QString& values)
    {
        execute("INSERT INTO im_keyword_adr (id, parent_id, keyword) VALUES " + values);
        imDB::folderViews[imModul::address]->Load_Tree();
        folderTree()->ExpandAll(true);
    }

    static void list(imModul module, const QString& ids)
    {
        imMenuToolbarActions::switchWindowToModule(module);
        if (!Main::WindowMain->imDataBox1->imIsListView())
            imMenuToolbarActions::imSwitchDetailAndListView();
        imDB::moduleControllers[module]->FillListboxForID(ids);
        records(module)->SetSelectedRowIndex(DesktopListBox::NoSelection);
        settle();
    }

    // Waits for all background jobs, closes their windows and gives their last words.
    static std::vector<std::string> finishJobs()
    {
        std::vector<std::string> results;
        while (const auto window = existingWindow<WindowProgress>()) {
            EXPECT_TRUE(waitUntil([&] { return window->PushButton1->Caption() == "Done"; }, 20000));
            results.push_back(window->lblText->Text().toStdString());
            window->closeWithoutAsking();
        }
        Main::WindowMain->Show();
        settle();
        return results;
    }
};
