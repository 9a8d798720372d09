// The bar of labelled items above a window's content. The user chooses and orders the items, and the arrangement is
// kept under the toolbar's identifier. An item and its view live as long as the toolbar, shown or not.
//
//     auto toolbar = makeRef<Toolbar>("main");
//     toolbar->addItem("open", "Open", makeRef<ToolbarButton>());
//     toolbar->addFlexibleSpace();
//     toolbar->attachTo(window);
#pragma once

#include "platform/ui/controls/control.h"

#include <QStringList>

#include <optional>
#include <vector>

class Toolbar;
class ToolbarStrip;

class ToolbarItem {
public:
    ToolbarItem(Toolbar& toolbar, QString identifier, QString label, Ref<DesktopControl> view);

    const QString& ItemIdentifier() const { return m_identifier; }
    // Nil for the flexible space.
    const Ref<DesktopControl>& View() const { return m_view; }
    // Shown under the view.
    const QString& Label() const { return m_label; }
    void SetLabel(const QString& label);
    bool Enabled() const;
    void SetEnabled(bool enabled);

    // The item's name in the customising dialog; at first the label.
    QString PaletteLabel;
    // How narrow the view may become before items overflow; 0 keeps its width.
    int MinimumWidth = 0;
    int preferredWidth() const;
    // Off: the item is offered, but not shown until the user asks for it.
    bool InDefaultSet = true;

private:
    WeakRef<Toolbar> m_toolbar;
    QString m_identifier;
    QString m_label;
    Ref<DesktopControl> m_view;
    int m_firstWidth;
};

class Toolbar : public Object {
public:
    static constexpr auto kFlexibleSpace = "flexiblespace";

    explicit Toolbar(QString identifier);
    ~Toolbar() override;

    // In their default order. The view (see toolbar_controls.h and search_field.h) keeps the size it has.
    Ref<ToolbarItem> addItem(const QString& identifier, const QString& label, const Ref<DesktopControl>& view);
    void addFlexibleSpace();
    // Nil for an unknown identifier.
    Ref<ToolbarItem> item(const QString& identifier) const;

    // Once, after the items are added. The content area keeps its size, and the views become controls of the window
    // that bear their item's identifier as their name.
    void attachTo(const Ref<DesktopWindow>& window);
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible);

    // The identifiers in the bar, in order. Setting stores them; unknown ones are kept, but not shown.
    QStringList arrangement() const;
    void setArrangement(const QStringList& identifiers);
    QStringList defaultArrangement() const;
    // False for an item that is not in the bar, or that a narrow window has moved into the overflow menu.
    bool isItemVisible(const QString& identifier) const;

    // Whether the bar's contextual menu offers the dialog.
    bool AllowsUserCustomization = true;
    void RunCustomizationDialog();

    // For translating.
    struct Texts {
        QString customize = "Customize Toolbar…";
        QString instructions = "Tick the items to show, and drag them into order.";
        // What the desktop's assistive tools are told of an item that the keys moved, at its new place counted from 1.
        QString moved = "{item} moved to place {place} of {count}";
        QString flexibleSpace = "Flexible Space";
        QString restoreDefaults = "Restore Defaults";
        QString ok = "OK";
        QString cancel = "Cancel";
        // What the desktop's assistive tools call the button that shows the items a narrow window has no room for.
        QString moreItems = "More Toolbar Items";
    } texts;

private:
    friend class ToolbarCustomizer;
    friend class ToolbarItem;
    friend class ToolbarStrip;

    void layOut();
    // After a change of the item's state, which its label shows.
    void repaint(const ToolbarItem& item);

    QString m_identifier;
    std::vector<Ref<ToolbarItem>> m_items;
    WeakRef<ToolbarStrip> m_strip;
    std::optional<QStringList> m_arrangement;
    bool m_visible = true;
};
