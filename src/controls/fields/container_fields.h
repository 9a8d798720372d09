// The fields that hold other fields, and the page panel that holds whole screens.
#pragma once

#include "controls/fields/link_drop_field.h"
#include "platform/ui/controls/panels.h"
#include "platform/ui/window/container.h"

class imGroupBox : public LinkDropField<DesktopGroupBox> {
public:
    QString controlType() const override { return "groupbox"; }
    void applyLook(const imUI::imField& field) override;
    Ref<DesktopControl> childHost() override { return refTo(this); }
    void onDropObject(DragItem& item, int action) override;
    // In layout mode, while the fields inside group boxes are being selected, a press on its bare area selects it.
    bool onMouseDown(int x, int y) override;
};

class imTabPanel : public Field<DesktopTabPanel> {
public:
    imTabPanel();

    // Captions separated by "*". Tabs are renamed and added, but never removed.
    void ImSetTabs(const QString& captions);

    QString controlType() const override { return "tabpanel"; }
    void applyLook(const imUI::imField& field) override;
    Ref<DesktopControl> childHost() override { return refTo(this); }
    // In layout mode the overlays learn whether their tab is shown.
    void onPanelChanged() override;
};

class imPagePanel : public DesktopPagePanel {
public:
    using DesktopPagePanel::DesktopPagePanel;

    // For the root of a window's screens, in layout mode: sets IsOnTopPanel of the overlays by the pages that are
    // shown, this one's and those of the panel boxes and tab panels around them.
    void MarkTopPanelOverlays();
    // A root of screens that layout mode names for the desktop's assistive tools, which then read it as a group that
    // they name as the keyboard comes into it. Set as it is made: the tools take the role when they first ask.
    bool IsNamedRoot = false;
    AccessibleRole accessibleRole() const override
    {
        return IsNamedRoot ? AccessibleRole::Grouping : DesktopPagePanel::accessibleRole();
    }
};

// The base of the panel box and the resubmission box. The builder embeds one, binds it, sets its frame and then calls
// applyLook and applyInitialValue (where a panel box makes its pages); childHost() is a panel box's page panel, and the
// PanelIndex is the page on which the box itself lies.
class imContainerControl : public Field<DesktopContainer> {
public:
    using Field::Field;

    void applyLook(const imUI::imField& field) override;
};
