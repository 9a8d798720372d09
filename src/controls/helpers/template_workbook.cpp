/*
 * Makes a workbook from a template by loading the template and saving it under the file that the
 * user picks. The members are set only just before the save: every earlier exit leaves those of a
 * previous call untouched, while a failed save returns 0 with the new ones in place.
 */
#include "controls/helpers/template_workbook.h"

#include "core/texts/texts.h"
#include "core/util/file_helpers.h"
#include "core/util/messages.h"
#include "core/util/text_helpers.h"

namespace {

FolderItem findTemplate(const QString& name)
{
    const auto folder = im::imGetDataFolderItem("templates");
    if (!folder) {
        im::msgMain(arbStrings::Template_not_found_7() + " " + name + im::nl2() +
                    arbStrings::Template_folder_does_not() + " : templates");
        return {};
    }
    return FolderItem::isValidName(name) ? folder.Child(name) : FolderItem();
}

int fail(const QString& reason)
{
    // Returns 0 so that a caller can report the reason and leave in one statement.
    im::msgMain(arbStrings::Failed_to_create_file() + im::nl2() + reason);
    return 0;
}

} // namespace

int imXL::CreateFromTemplate(const QString& templateName)
{
    const auto source = findTemplate(templateName);
    if (!source.Exists())
        return 0;
    const auto loaded = makeRef<Workbook>();
    const auto firstSheet = loaded->Load(source.NativePath()) ? loaded->GetSheet(0) : nullptr;
    if (!firstSheet)
        return fail(templateName + ": " + loaded->ErrorMessage());

    const auto target = im::askForNewWorkbook(arbStrings::Create_new_Excel_documen(), source.NameWithoutExtension());
    if (!target)
        return 0;
    // Saving here would overwrite the template itself.
    if (QFileInfo(target.NativePath()) == QFileInfo(source.NativePath()))
        return fail(imStrings::imExcelTargetIsTemplate());

    m_file = target;
    book = loaded;
    sheet = firstSheet;
    return book->Save(m_file.NativePath()) ? 1 : fail(book->ErrorMessage());
}
