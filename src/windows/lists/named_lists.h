// Named choices of columns for the list that the data box, or the linked-data box, shows when the object is made. Once
// the database or the active modules have changed, the object silently does nothing.
//
// The user sees either the administrator's published lists or, after saving or deleting one, only their own.
#pragma once

#include "core/modules.h"
#include "platform/base/formats/json.h"
#include "platform/base/ref.h"

#include <QStringList>

#include <exception>
#include <functional>
#include <optional>

class Database;
class DesktopListBox;
class DesktopMenuItem;
class ScreenWindow;

namespace imUI {

class imNamedLists {
public:
    // An array of objects with the texts GUID, Modul, DBTableName, DBFieldName, DBFieldType, ControlType, Caption and
    // IsLink. Nothing stands for a failure; the operations refuse it without a message.
    using ColumnSet = std::optional<JSONItem>;

    explicit imNamedLists(bool linked);

    // From and into a column chooser's list, whose rows carry an imRowTag.
    static ColumnSet Capture(const DesktopListBox& list);
    void Display(const ColumnSet& columns, DesktopListBox& list) const;
    // Whether the columns exist and belong to this list; the user is told if not.
    bool Validate(const ColumnSet& columns) const;
    // Makes them the list's columns, and reloads it, once they have been stored beside the window's events; then
    // `then` is told whether they were (a failure has been shown). False, and nothing asked for, where they cannot
    // be applied (the user has been told why, where there is something to tell).
    bool Apply(const ColumnSet& columns, std::function<void(bool stored)> then = {}) const;
    void Reload() const;
    // The submenu that applies a saved list. It holds its own copy of this object.
    void AppendMenu(DesktopMenuItem& menu) const;

    // Names ignore case and blanks at their ends. Whatever replaces or deletes asks first; failures are shown.
    QStringList Names() const;
    ColumnSet Columns(const QString& name) const;
    bool SaveList(const QString& name, const ColumnSet& columns) const;
    bool DeleteList(const QString& name) const;
    bool RestoreDefaults() const;
    // The user's own lists of this database become everybody's defaults. For administrators.
    void PublishDefaults() const;

    static bool Confirm(const QString& message);

private:
    static bool attempt(const std::function<void()>& work);
    bool Ready() const;
    // Ready, and the file has the tables of the user's own sets.
    bool Writable() const;
    std::optional<JSONItem> Lists() const;
    bool WriteSet(const JSONItem& set) const;
    bool isInScope(const JSONItem& column) const;
    QString ScopeSQL() const;
    void writeColumns(Database& file, const JSONItem& columns) const;
    void resetWidths(Database& file, int columnCount) const;
    // On the window's thread, once the columns' write has ended: whether they were stored and, where the session and
    // its list are still those of the write, shown.
    bool show(const std::exception_ptr& stored, const Ref<ScreenWindow>& main,
              const std::function<bool()>& sessionStillOn) const;

    bool mLinked;
    QString mDatabase;
    imModul mFrom;
    // Of a linked list only.
    imModul mTo;
    // "main:address" or "linked:event:address".
    QString mContext;
    // The module's table, or the link table.
    QString mTable;
    QString mListbox;
};

} // namespace imUI
