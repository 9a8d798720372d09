// The login window's list, which shows either the recent connections or the existing databases of one kind.
#pragma once

#include "platform/ui/lists/list_box.h"

// What a row stands for.
struct DBA_RowTag {
    QString DBDatabaseName;
    QString DBFilePath;
    QString DBHost;
    QString DBPort;
    QString DBPrefix;
    // The stored name of the kind; empty in the rows of existing files.
    QString DBType;
    QString DBPassword;
    bool IsEncrypted = false;
    // The description of a database on a server.
    QString msg;
};

class imListboxConnections : public DesktopListBox {
public:
    imListboxConnections();

    // Empties the list and gives it these columns. Without titles it has one column and no header.
    void startOver(const QStringList& titles, const QString& widths);
    void addDatabase(const QStringList& cells, const DBA_RowTag& database);
    // Nil without a selection.
    Ref<DBA_RowTag> selectedDatabase() const;
    // Selects the first row that matches, and tells whether there is one.
    bool imSearchList(const std::function<bool(const DBA_RowTag&)>& matches);

    // The row whose selection the window handled last: -2 before any, which differs from every row and from
    // NoSelection. Each new list starts again from -2.
    int LastSelectedIndex = -2;

private:
    bool onPaintCellBackground(Graphics& g, int row, int column) override;
};
