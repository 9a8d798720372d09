/*
 * Shows a file in a preview control laid over a canvas that paints the fill and border. DoPreview
 * closes the old preview and adds a new one to the field's owner; the field keeps only a weak
 * reference to it. PreviewFile reads the file back from that control, and the menu works on
 * whatever it returns.
 */
#include "controls/fields/preview_field.h"

#include "controls/fields/field_menu.h"
#include "controls/screens/field.h"
#include "core/db/session/file_store.h"
#include "core/texts/texts.h"
#include "core/util/conversions.h"
#include "core/util/file_helpers.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/viewers/file_preview.h"
#include "platform/ui/window/control_host.h"

void imQuicklook::DoPreview(const FolderItem& file)
{
    ClearPreview();
    if (!file.Exists())
        return;
    // One pixel is left free on each side, so a border of width 1 stays visible: a field of 200 by
    // 100 gets a preview of 198 by 98.
    const auto preview =
        Owner()->add<DesktopFilePreview>({"imQLPreview1", Bounds().adjusted(1, 1, -1, -1), Lock::All, {}, refTo(this)});
    preview->SetPreviewItem(file);
    m_preview = preview;
}

void imQuicklook::ClearPreview()
{
    // The member is emptied before Close, so PreviewFile finds nothing from then on. A preview
    // that is already gone locks to nil.
    if (const auto preview = std::exchange(m_preview, nullptr).lock())
        preview->Close();
}

FolderItem imQuicklook::PreviewFile() const
{
    return m_preview ? m_preview->PreviewItem() : FolderItem();
}

void imQuicklook::applyLook(const imUI::imField& field)
{
    FillColor = im::imStringToColor(field.Text1);
    BorderColor = im::imStringToColor(field.Text2);
    BorderWidth = int(field.Value1);
    Transparency = double(field.Value2);
    Refresh();
}

void imQuicklook::onPaint(Graphics& g)
{
    g.SetDrawingColor(FillColor);
    g.SetTransparency(Transparency);
    g.FillRectangle(0, 0, g.Width(), g.Height());
    // Transparency is for the fill alone; without this the border would be drawn with it too.
    g.SetTransparency(0);
    if (BorderWidth > 0) {
        g.SetDrawingColor(BorderColor);
        g.SetPenSize(BorderWidth);
        g.DrawRectangle(0, 0, g.Width(), g.Height());
    }
    Field::onPaint(g);
}

void imQuicklook::buildMenu(FieldMenu& menu)
{
    const FolderItem file = PreviewFile();
    if (!file.Exists())
        return;
    // The file may have gone while the menu was open.
    const auto onShownFile = [this](std::function<void(const FolderItem&)> action) {
        // Acts on the file shown when the item is chosen, not on the one found while building the
        // menu.
        return [this, action = std::move(action)] {
            if (const FolderItem shown = PreviewFile(); shown.Exists())
                action(shown);
        };
    };
    menu.add(FieldMenuItem::OpenFiles, arbStrings::Open_File(),
             onShownFile([](const FolderItem& shown) { im::imFileOpen(shown); }));
    menu.add(FieldMenuItem::SaveFiles, arbStrings::Save_File_As() + "…", onShownFile(attachments::imFileSaveAs));
    menu.add(FieldMenuItem::ClearPreview, arbStrings::Clear_Preview(),
             onShownFile([this](const FolderItem&) { ClearPreview(); }));
    if (FieldMenu::wantsInformation()) {
        menu.addSeparator();
        menu.addScreenName();
    }
    menu.addScriptItems(FieldMenu::EditItem::directlyBelow);
}
