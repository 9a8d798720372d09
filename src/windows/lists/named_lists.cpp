// Saving, deleting and publishing named lists.
#include "windows/lists/named_lists.h"

#include "controls/state/edit_state.h"
#include "core/db/session/permissions.h"
#include "core/db/session/session.h"
#include "core/settings/global_preferences.h"
#include "core/settings/support.h"
#include "core/texts/texts.h"
#include "core/util/logging.h"
#include "model/lists/named_list_store.h"
#include "platform/base/text.h"
#include "platform/ui/dialogs/message_dialog.h"
#include "windows/shell/active_records.h"
#include "windows/shell/linked_records.h"

namespace imUI {

// Takes a snapshot of the database and modules, which Ready later compares with the present ones.
// A linked list's context names both modules, so one target module has separate sets under each
// main module. mTo is initialised from mFrom, so mFrom has to be declared before it.
imNamedLists::imNamedLists(bool linked)
    : mLinked(linked), mDatabase(imDB::imGlobalPrefs->DB_GUID), mFrom(ActiveRecords::current->module()),
      mTo(linked ? LinkedRecords::current->module() : mFrom)
{
    const ModuleInfo& from = moduleInfo(mFrom);
    const ModuleInfo& to = moduleInfo(mTo);
    mContext = linked ? QString("linked:" + from.word + ":" + to.word) : QString("main:" + from.word);
    mTable = linked ? linkKind(mFrom, mTo).table : from.table;
    mListbox = to.listBox;
}

// False, after the message, if the store fails.
bool imNamedLists::attempt(const std::function<void()>& work)
{
    // Only a RuntimeException becomes a message and false; anything else passes on to the caller.
    // What the work did before it threw is not undone here.
    try {
        work();
        return true;
    } catch (const RuntimeException& error) {
        im::logError("[imNamedLists] " + error.Message);
        MessageBox(imStrings::imNamedListsFailed());
        return false;
    }
}

bool imNamedLists::Confirm(const QString& message)
{
    MessageDialog question;
    question.Message = message;
    question.CancelButton.Caption = arbStrings::Cancel();
    question.CancelButton.Visible = true;
    return question.ShowModal() == MessageDialog::Result::Action;
}

bool imNamedLists::Ready() const
{
    // These checks come first because the constructor called below reads the preferences and the
    // active records without a check.
    if (!imDB::SUPRT || !imDB::SUPRT->SupportDB || !imDB::imGlobalPrefs || !ActiveRecords::current->isOpen())
        return false;
    // If the user has since moved to another module or database, the contexts or GUIDs differ and
    // nothing is read or written under the old ones.
    const imNamedLists now(mLinked);
    return !mDatabase.isEmpty() && text::same(mDatabase, now.mDatabase) && mContext == now.mContext;
}

bool imNamedLists::Writable() const
{
    return Ready() && attempt(namedLists::createLocalTables);
}

std::optional<JSONItem> imNamedLists::Lists() const
{
    std::optional<JSONItem> set;
    if (Ready()) {
        attempt([&] {
            // A local set replaces the defaults of its context as a whole; the two are not merged.
            // If reading throws, the result stays without a value, which tells a failure from a
            // context that has no lists.
            set = namedLists::localContexts(mDatabase).contains(mContext)
                      ? namedLists::readLocalSet(mDatabase, mContext)
                      : namedLists::readDefaults().Lookup(mContext, JSONItem()).item();
        });
    }
    return set;
}

QStringList imNamedLists::Names() const
{
    const JSONItem set = Lists().value_or(JSONItem());
    QStringList names;
    for (const QString& key : set.Keys())
        names << set.Child(key).Value("name").StringValue();
    std::ranges::sort(names, text::Less());
    return names;
}

imNamedLists::ColumnSet imNamedLists::Columns(const QString& name) const
{
    const auto set = Lists();
    const QString key = namedLists::nameKey(name);
    return set && set->HasKey(key) ? ColumnSet(set->Child(key).Child("columns")) : std::nullopt;
}

bool imNamedLists::WriteSet(const JSONItem& set) const
{
    return Writable() && attempt([&] { namedLists::writeLocalSet(mDatabase, mContext, set); });
}

bool imNamedLists::SaveList(const QString& name, const ColumnSet& columns) const
{
    const QString key = namedLists::nameKey(name);
    if (key.isEmpty()) {
        MessageBox(imStrings::imNamedListsNameRequired());
        return false;
    }
    // Nothing is asked or written if the present lists cannot be read, as the whole set is written
    // back below and would lose them.
    auto set = Validate(columns) ? Lists() : std::nullopt;
    if (!set || (set->HasKey(key) && !Confirm(imStrings::imNamedListsReplace() + " " + name.trimmed() + "?")))
        return false;
    JSONItem list;
    list.SetValue("name", name.trimmed());
    list.SetValue("columns", *columns);
    set->SetValue(key, list);
    // The first save stores the defaults of this context along with the new list as a local set.
    // WriteSet asks Ready again, since the context may have changed while the question was open.
    return WriteSet(*set);
}

bool imNamedLists::DeleteList(const QString& name) const
{
    auto set = Lists();
    const QString key = namedLists::nameKey(name);
    if (!set || !set->HasKey(key) || !Confirm(imStrings::imNamedListsDelete() + " " + name + "?"))
        return false;
    set->Remove(key);
    return WriteSet(*set);
}

bool imNamedLists::RestoreDefaults() const
{
    // The order matters: the question comes only when the context still holds, and Writable checks
    // it again after the answer and creates the tables that the deletion works on.
    return Ready() && Confirm(imStrings::imNamedListsRestoreQuestion()) && Writable() && attempt([&] {
               // The user's lists are not given up for defaults that cannot be read.
               namedLists::readDefaults();
               namedLists::deleteLocalSet(mDatabase, mContext);
           });
}

void imNamedLists::PublishDefaults() const
{
    if (!imDB::imUserMeetsMinimumPermission(imPermissions::level::dbadmin) || isLayouting() || isEditingRecord() ||
        !Ready())
        return;
    JSONItem defaults;
    const bool isGathered = attempt([&] {
        // Starts from the present defaults and lays every local context of the database over them,
        // not just this object's. With defaults for A and B and local sets for B and C, the result
        // has A as it was, and B and C from the local sets.
        defaults = namedLists::readDefaults();
        for (const QString& context : namedLists::localContexts(mDatabase))
            defaults.SetValue(context, namedLists::readLocalSet(mDatabase, context));
    });
    // A failure halfway through gathering leaves the defaults incomplete, so they are then not
    // written.
    if (isGathered && Confirm(imStrings::imNamedListsPublishQuestion()) &&
        attempt([&] { namedLists::writeDefaults(defaults); }))
        MessageBox(imStrings::imNamedListsPublished());
}

} // namespace imUI
