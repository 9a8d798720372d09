// The program with two people and three events, of which Meier is registered for Pottery. Ids are chosen so that no
// person has the id of an event: a pair that is taken the wrong way round finds nothing.
#pragma once

#include "controls/containers/box_buttons.h"
#include "controls/fields/lists/list_field.h"
#include "controls/fields/text_fields.h"
#include "support/driver_lists.h"
#include "support/program_fixture.h"
#include "windows/link/link_list.h"
#include "windows/link/link_window.h"

class LinkWindowTest : public ProgramTest {
protected:
    static constexpr char kNotes[] = "imTA_lnk_p01_Notes";
    static constexpr char kEditSave[] = "imLinkPushButtonEditSave";
    static constexpr char kCancel[] = "imLinkPushButtonCancel";
    static constexpr char kDelete[] = "imLinkPushbuttonDelete";

    void SetUp() override;

    // With all records of `from` selected in the data box, and all others in the link box.
    void open(imModul from = imModul::address);
    // Opens the window on Meier's registration, and types into it.
    void openAndEdit();
    static void clickTab(imModul module);
    static void clickListButton(const Ref<imLinkList>& list, imUI::imBoxButton position);

    static WindowLinkClass& window() { return *Main::WindowLink; }
    static Ref<imListbox> listA() { return window().imLinkListA->imGetVisibleListbox(); }
    static Ref<imListbox> listB() { return window().imLinkListB->imGetVisibleListbox(); }
    static std::vector<std::string> names(const Ref<imListbox>& list);
    static std::vector<int> tickedRows();
    static QString notes() { return find<imTextArea>(kNotes)->Text(); }
    // Such as "[Cancel] Delete Edit", with the disabled ones in brackets.
    static QString buttons();
    // "id_adr|id_evt|Notes"
    static QStringList registrations();
};
