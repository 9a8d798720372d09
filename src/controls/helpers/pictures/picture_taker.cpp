/*
 * Runs the file dialog with the picture types as its filter and opens what was chosen. A cancelled
 * dialog returns before the message, so only a file that fails to open brings it up.
 */
#include "controls/helpers/pictures/picture_taker.h"

#include "controls/helpers/pictures/image_types.h"
#include "core/texts/texts.h"
#include "core/util/messages.h"
#include "platform/ui/graphics/picture.h"

Ref<Picture> takePicture(const QString& prompt)
{
    OpenFileDialog dialog;
    dialog.PromptText = prompt;
    dialog.InitialFolder = SpecialFolder::Pictures();
    dialog.Filter = ImageTypes::All();
    const auto file = dialog.ShowModal();
    if (!file)
        return {};
    const auto picture = Picture::Open(file);
    if (!picture)
        im::imMessageBox(arbStrings::File_cannot_be_opened());
    return picture;
}
