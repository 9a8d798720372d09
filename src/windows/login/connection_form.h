// The login window's details of a connection: the kind of database, its name or file, table prefix, host and port.
#pragma once

#include "core/db/session/connection_properties.h"
#include "platform/ui/window/container.h"

#include <optional>

class DesktopLabel;
class DesktopPopupMenu;
class DesktopTextField;

class imConnections : public DesktopContainer {
public:
    imConnections();

    // Nothing while a stored connection names a kind that this version does not offer.
    std::optional<imDB::isType> kind() const;
    bool isLocal() const { return kind() == imDB::isType::SQLite; }
    void selectKind(imDB::isType kind);
    // By the name under which kinds are stored. An unknown one selects none and gives false.
    bool selectKind(const QString& name);

    // Whether the fields hold all that the kind needs.
    bool isComplete() const;
    // As typed, or without the blanks around it, made to end in "_".
    QString prefix(bool trimmed = false) const;
    void showFile(const FolderItem& file);
    void clear();
    // Shows every field, the file in place of the database name for a local database; then the kind's own layout
    // hides what it does not use.
    void expand();
    void layOutForKind();

    Ref<DesktopPopupMenu> imPM_DBType;
    Ref<DesktopTextField> imTF_DatabaseName;
    Ref<DesktopTextField> imTF_Prefix;
    Ref<DesktopTextField> imTF_Host;
    Ref<DesktopTextField> imTF_Port;
    Ref<DesktopLabel> imST_dbPathName;

    Event<void()> imDBTypeChanged;
    Event<void()> TextChange;

private:
    void onPaint(Graphics& g) override;
    void addControls();
    void describeFields();
    bool refusesPrefixKey(const QString& key);
    bool hasValidMySQLPort() const;

    Ref<DesktopLabel> LabelDB;
    Ref<DesktopLabel> LabelHost;
    Ref<DesktopLabel> LabelPort;
};
