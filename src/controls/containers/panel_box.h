// The field that users place on a screen to spread other fields over tabs. Its pages hold the fields that name it as
// their parent.
#pragma once

#include "controls/fields/container_fields.h"

class imTabBar;

class imPanelBox : public imContainerControl {
public:
    imPanelBox();

    QString controlType() const override { return "panelbox"; }
    void applyLook(const imUI::imField& field) override;
    Ref<DesktopControl> childHost() override { return PagePanel1; }

    // The captions, separated by "*". A page that holds fields stays, even if it has no caption.
    void UpdatePages(const QString& names);
    QString TabNames() const;
    void SetPanelTab(int index);
    // Turns each panel box around the control to the page that holds it, outermost last, so that it can take the keys.
    static void showPagesHolding(const DesktopControl& control);
    // The caption of the tab that is shown.
    QString GetPanelName() const;
    // For layout mode: tells the overlays of this box's fields whether their page is shown.
    void MarkTopPanelOverlays();

    Ref<imTabBar> imTabBar1;
    Ref<imPagePanel> PagePanel1;

    // Another page is shown.
    Event<void()> Change;

    // Ctrl+PageUp and Ctrl+PageDown turn the pages.
    bool onKeyDown(const QString& key) override;
    void onPaint(Graphics& g) override;
    bool onDragEnter(DragItem& item, int action) override;
    bool onDragOver(int x, int y, DragItem& item, int action) override;
    void onDragExit(DragItem& item, int action) override;
    void onDropObject(DragItem& item, int action) override;
    // In layout mode, while the fields inside panel boxes are being selected, a press below the tabs or beside them
    // selects the box itself.
    bool onMouseDown(int x, int y) override;

protected:
    void buildMenu(FieldMenu& menu) override;

private:
    int GetMaxUsedPanelIndex() const;
    void pressedInLayoutMode();
};
