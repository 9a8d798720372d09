// Labels and e-mail for the selected addresses.
#include "windows/main/commands/actions.h"

#include "controls/dialogs/label_window.h"
#include "core/db/backend.h"
#include "core/db/session/session.h"
#include "core/settings/support.h"
#include "core/texts/texts.h"
#include "core/util/logging.h"
#include "core/util/messages.h"
#include "platform/base/text.h"
#include "platform/sql/row_set.h"
#include "platform/system/desktop.h"
#include "platform/ui/dialogs/message_dialog.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/graphics/printer_setup.h"
#include "windows/lists/list_selection.h"
#include "windows/main/boxes/data/data_box.h"
#include "windows/main/main_window.h"

#include <QUrl>

namespace {

// Sizes and positions on a label are dots at this resolution.
constexpr int kLabelResolution = 300;
constexpr int kLabelLeft = 40;

// What is read of each selected address, and what the log says when it cannot be read.
struct AddressColumn {
    const char* select; // followed by the table
    const char* failure;
};

constexpr AddressColumn kLabels = {
    "SELECT Label FROM ",
    "[imMenuToolbarActions.imFilePrintLabelRows] PrintLabel : Error retrieving Label from database : "};
constexpr AddressColumn kEmailAddresses = {
    "SELECT EmailAddress FROM ", "[imMenuToolbarActions.imFileSendEmailRows] Error retrieving Email from database : "};

// The column's values for the selected addresses, without the blank ones. What cannot be read is logged, with the
// statement, and left out.
QStringList valuesOfSelection(bool fromLinkedDataBox, const AddressColumn& column)
{
    const QString sql = column.select + imDB::prefix() + "addresses WHERE id = ";
    QStringList values;
    for (const QString& id : fromLinkedDataBox ? imUI::arSelectedLinkedAddressIDs() : imUI::arSelectedAddressIDs()) {
        if (id.trimmed().isEmpty())
            continue;
        const qint64 number = id.toLongLong();
        try {
            const auto rows = imDB::imDatabase->SelectChecked(sql + "?", {number});
            const QString value = rows->AfterLastRow() ? QString() : rows->ColumnAt(0).StringValue();
            if (!value.trimmed().isEmpty())
                values << value;
        } catch (const DatabaseException& error) {
            im::logError(column.failure + error.Message + " : " + sql + QString::number(number));
        }
    }
    return values;
}

Ref<PrinterSetup> storedLabelSetup()
{
    const auto setup = makeRef<PrinterSetup>();
    setup->SetSettings(imDB::SUPRT->LabelPrinterSetupString);
    setup->SetMaximumHorizontalResolution(kLabelResolution);
    setup->SetMaximumVerticalResolution(kLabelResolution);
    return setup;
}

// Nil if the user cancels. The page setup is asked for once, before the first label ever.
Ref<Graphics> startLabelJob()
{
    if (imDB::SUPRT->LabelPrinterSetupString.isEmpty() && !imMenuToolbarActions::imFilePrintLabelSetup()) {
        MessageBox(arbStrings::Print_Label_Setup_failed());
        return {};
    }
    return im::imShowPrinterDialog(storedLabelSetup());
}

int countLines(const QString& label)
{
    const auto area = implicitInstance<WindowLabel>()->TextArea1;
    area->SetText(label.trimmed());
    return area->LineNumber(int(area->Text().size())) + 1;
}

int typeSizeFor(int lines)
{
    return lines <= 6 ? 42 : lines == 7 ? 34 : lines == 8 ? 32 : 28;
}

void drawLabel(Graphics& page, const QString& label)
{
    const int lines = countLines(label);
    page.SetFontSize(typeSizeFor(lines));
    const int lineHeight = int(page.TextHeight("Test", page.Width() - 20));
    page.DrawText(label, kLabelLeft, (page.Height() - (lines - 2) * lineHeight) / 2);
}

void printLabels(const QStringList& labels)
{
    const auto job = labels.isEmpty() ? nullptr : startLabelJob();
    if (!job)
        return;
    for (qsizetype index = 0; index < labels.size(); ++index) {
        if (index > 0)
            job->NextPage();
        drawLabel(*job, text::replaceLineEndings(labels[index], "\n"));
    }
}

} // namespace

bool imMenuToolbarActions::imFilePrintLabelSetup()
{
    const auto setup = storedLabelSetup();
    if (!setup->ShowPageSetupDialog())
        return false;
    imDB::SUPRT->LabelPrinterSetupString = setup->Settings();
    if (!imDB::SUPRT->Save())
        MessageBox(arbStrings::Label_Printer_Settings_c());
    return true;
}

void imMenuToolbarActions::imFilePrintLabel(bool fromLinkedDataBox)
{
    if (!Main::WindowMain->imDataBox1->imHasRecords())
        return;
    printLabels(valuesOfSelection(fromLinkedDataBox, kLabels));
}

void imMenuToolbarActions::imFilePrintOneLabel(const QString& label)
{
    if (Main::WindowMain && !label.trimmed().isEmpty())
        printLabels({label});
}

void imMenuToolbarActions::imFileSendEmail(bool fromLinkedDataBox)
{
    const QStringList recipients = valuesOfSelection(fromLinkedDataBox, kEmailAddresses);
    if (recipients.isEmpty())
        return;
    // Encoded, so that a stored "a@b.c&body=..." stays a recipient.
    if (!desktop::GotoURL("mailto:?bcc=" + QUrl::toPercentEncoding(recipients.join(','), "@,")))
        MessageBox(imStrings::imMailProgramFailed());
}
