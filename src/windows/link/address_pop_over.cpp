/*
 * Builds the text for the address in a list row and shows it in a bubble, of which
 * imCurrentPopOver holds the current one.
 */
#include "windows/link/address_pop_over.h"

#include "controls/fields/lists/list_field.h"
#include "controls/helpers/pop_over.h"
#include "platform/base/formats/numbers.h"
#include "platform/ui/window/window.h"
#include "windows/link/link_list.h"
#include "windows/script/functions/topics.h"

namespace {

QString describeAddress(qint64 id)
{
    const QString feeFolder = "Mitgliederbeitrag " + QString::number(QDate::currentDate().year());
    script::WindowContext context(script::Window::link, {});
    QStringList paragraphs = {script::storedText({context, "GetText"}, "imTA_adr_Label", id),
                              script::folderOfAddress({context, "GetTag"}, feeFolder, id)};
    // An empty part would otherwise leave blank lines at the start or end.
    paragraphs.removeAll(QString());
    return paragraphs.join("\n\n");
}

} // namespace

void showAddressPopOver(const Ref<imListbox>& list, int row, int column)
{
    // Closed first, so the old bubble goes even when the new row has nothing to tell.
    imCloseCurrentPopOver();
    const qint64 id = number::toInteger(list->CellTextAt(row, imLinkList::kIdColumn));
    const QString description = id > 0 ? describeAddress(id) : QString();
    if (description.isEmpty())
        return;
    imUI::imCurrentPopOver = makeRef<imPopOver>(list->Window());
    imUI::imCurrentPopOver->Show(list, row, column, description);
}

void imCloseCurrentPopOver()
{
    // The shared pointer is emptied before Close, so a call made during closing finds nothing to
    // close again.
    if (const auto popOver = std::exchange(imUI::imCurrentPopOver, nullptr))
        popOver->Close();
}
