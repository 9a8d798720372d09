// The Edit menu's items that a focused text control carries out by itself (edit_items.def), by their commands.
#pragma once

#include <QString>

#include <optional>

enum class EditCommand;

// The name of the item that carries out the command on a focused text control, as "EditUndo".
QString editItemName(EditCommand command);
// The command of such an item; none for any other name.
std::optional<EditCommand> editCommandOf(const QString& itemName);
