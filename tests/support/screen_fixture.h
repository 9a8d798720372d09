// Designed screens without the real windows: a session with an empty layout, and two bare windows to build it on.
//
//     addField("text", "City", {20, 40, 120, 22}, {{"NumberField", true}});
//     build();
//     startEditing();
//     type("City", "8000");
#pragma once

#include "controls/fields/field_scripts.h"
#include "controls/screens/field.h"
#include "controls/screens/screen_window.h"
#include "platform/sql/row_set.h"
#include "support/driver.h"
#include "support/session_fixture.h"

namespace support {

// Its screens lie as on the real windows: in a container at (100, 50) below a tab bar, or on the window at (200, 30).
class BareScreenWindow : public ScreenWindow {
public:
    explicit BareScreenWindow(Kind kind);

    Ref<imPagePanel> screenRoot() const override { return m_root; }
    void startEditing() override;
    void startEditingForImport() override { startEditing(); }
    void imStoreLastEditFocusFieldName(const QString& name) override { lastFocusField = name; }
    void fieldWasPlaced(const Ref<imUI::imField>& field) override { FieldPlaced(*field); }

    Event<void(imUI::imField& field)> FieldPlaced;
    bool allowsEditing = true;
    QString lastFocusField;

private:
    Ref<imPagePanel> m_root;
};

// Notes what would run, as "Name", "Name on 1" with a trigger, and with " editing" if it would start an edit.
class NotedScripts : public FieldScripts {
public:
    void run(FieldControl& field, const ScriptRun& run) override;
    void edit(FieldControl& field) override;
    std::vector<std::string> take() { return std::exchange(m_runs, {}); }

private:
    std::vector<std::string> m_runs;
    decltype(FieldScripts::current)::Replaced m_installed{this};
};

class ScreenFixture : public SessionFixture, public Driver {
protected:
    static constexpr int kAddressPage = 3;

    void SetUp() override;
    void TearDown() override;

    // A visible, editable field at the top of the address screen, unless `columns` says otherwise.
    static void addField(const QString& controlType, const QString& name, const QRect& bounds = {20, 40, 150, 22},
                         const DatabaseRow& columns = {});
    // The same on the first screen of the link window.
    static void addLinkField(const QString& controlType, const QString& name, const QRect& bounds,
                             DatabaseRow columns = {});
    // Builds both windows' screens and shows the main one.
    void build();
    static void startEditing();
    static void stopEditing();
    static void drop(const Target& target, DragItem item);
    void chooseFromMenu(const Target& target, const QString& item, Qt::KeyboardModifiers modifiers = {},
                        QPoint point = {10, 10});

    Ref<BareScreenWindow> mainWindow;
    Ref<BareScreenWindow> linkWindow;
    NotedScripts scripts;
};

} // namespace support
