#include "platform/ui/controls/buttons.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/input/keyboard.h"
#include "platform/ui/lists/list_box.h"
#include "platform/ui/toolbar/toolbar.h"
#include "platform/ui/toolbar/toolbar_strip.h"
#include "platform/ui/window/window.h"

// Lists every item: those in the bar first, ticked and in their order.
class ToolbarCustomizer : public DesktopWindow {
public:
    explicit ToolbarCustomizer(Toolbar& toolbar)
        : DesktopWindow(
              {.title = QString(toolbar.texts.customize).remove(u'…'), .size = {400, 430}, .type = Types::Sheet}),
          m_toolbar(refTo(&toolbar))
    {
        m_list->SetColumnTypeAt(0, ListCellType::CheckBox);
        // The desktop's assistive tools read the list by the instructions above it.
        m_list->SetAccessibleLabel(*m_hint);
        m_list->AllowRowReordering = true;
        m_ok->SetDefault(true);
        m_cancel->SetCancel(true);
        m_restore->Pressed.connect([this] { list(m_toolbar->defaultArrangement()); });
        m_cancel->Pressed.connect([this] { Close(); });
        m_ok->Pressed.connect([this] {
            m_toolbar->setArrangement(chosen());
            Close();
        });
        // The keyboard does what the mouse does: Space ticks the selected item, Alt+Up and Alt+Down move it.
        m_list->KeyDown.connect([this](const QString& key) { return onListKey(key); });
        list(toolbar.arrangement());
    }

private:
    bool onListKey(const QString& key)
    {
        const int row = m_list->SelectedRowIndex();
        if (row < 0)
            return false;
        if (key == " " && !Keyboard::AltKey()) {
            m_list->SetCellCheckBoxValueAt(row, 0, !m_list->CellCheckBoxValueAt(row, 0));
            return true;
        }
        if (!Keyboard::AltKey() || (key != Keys::Up && key != Keys::Down))
            return false;
        const int to = row + (key == Keys::Up ? -1 : 1);
        if (to < 0 || to >= m_list->RowCount())
            return true;
        // The two rows trade their contents, so that each stays the row it is to the tools: a screen reader that
        // found the row it was on gone would read the whole dialog again before the row. The place the item goes to
        // takes it before the selection follows, and the place it leaves takes the other after, so that the row
        // that the reader is on never takes another name.
        const Entry moving = entryAt(row);
        const Entry other = entryAt(to);
        put(to, moving);
        m_list->SetSelectedRowIndex(to);
        put(row, other);
        // The row that the focus goes to reads as the one that it left, so a screen reader would hear nothing of the
        // move.
        Announce(QString(m_toolbar->texts.moved)
                     .replace("{item}", moving.text)
                     .replace("{place}", QString::number(to + 1))
                     .replace("{count}", QString::number(m_list->RowCount())));
        return true;
    }

    struct Entry {
        QString text;
        QVariant tag;
        bool shown;
    };
    Entry entryAt(int row) const
    {
        return {m_list->CellTextAt(row, 0), m_list->RowTagAt(row), m_list->CellCheckBoxValueAt(row, 0)};
    }
    void put(int row, const Entry& entry)
    {
        m_list->SetCellTextAt(row, 0, entry.text);
        m_list->SetRowTagAt(row, entry.tag);
        m_list->SetCellCheckBoxValueAt(row, 0, entry.shown);
    }

    void list(const QStringList& arrangement)
    {
        m_list->RemoveAllRows();
        m_notOffered.clear();
        for (const auto& identifier : arrangement) {
            if (const auto item = m_toolbar->item(identifier))
                addRow(*item, true);
            else
                m_notOffered << identifier;
        }
        for (const auto& item : m_toolbar->m_items)
            if (!arrangement.contains(item->ItemIdentifier()))
                addRow(*item, false);
    }

    void addRow(const ToolbarItem& item, bool shown)
    {
        m_list->AddRow(item.View() ? item.PaletteLabel : m_toolbar->texts.flexibleSpace);
        m_list->SetRowTagAt(m_list->LastAddedRowIndex(), item.ItemIdentifier());
        m_list->SetCellCheckBoxValueAt(m_list->LastAddedRowIndex(), 0, shown);
    }

    QStringList chosen() const
    {
        QStringList identifiers;
        for (int row = 0; row < m_list->RowCount(); ++row)
            if (m_list->CellCheckBoxValueAt(row, 0))
                identifiers << m_list->RowTagAt(row).toString();
        return identifiers + m_notOffered;
    }

    Ref<Toolbar> m_toolbar;
    QStringList m_notOffered; // to this user; they stay for the others
    Ref<DesktopLabel> m_hint =
        add<DesktopLabel>({"toolbarHint", {16, 12, 368, 20}, Lock::LTR, m_toolbar->texts.instructions});
    Ref<DesktopListBox> m_list = add<DesktopListBox>({"toolbarItems", {16, 38, 368, 344}, Lock::All});
    Ref<DesktopButton> m_restore =
        add<DesktopButton>({"toolbarRestore", {16, 394, 150, 22}, Lock::LB, m_toolbar->texts.restoreDefaults});
    Ref<DesktopButton> m_cancel =
        add<DesktopButton>({"toolbarCancel", {196, 394, 90, 22}, Lock::RB, m_toolbar->texts.cancel});
    Ref<DesktopButton> m_ok = add<DesktopButton>({"toolbarOk", {294, 394, 90, 22}, Lock::RB, m_toolbar->texts.ok});
};

void Toolbar::RunCustomizationDialog()
{
    if (const auto strip = m_strip.lock(); strip && AllowsUserCustomization)
        makeWindow<ToolbarCustomizer>(*this)->ShowModal(strip->Window());
}
