// The heading of the linked list below the main window's list, read once the personal settings' writes are in.
#pragma once

#include "core/app/main_windows.h"
#include "support/driver.h"
#include "support/personal_commit.h"
#include "windows/main/main_window.h"
#include "windows/shell/boxes/linked_data_box.h"

#include <QString>
#include <QStringList>

// "heading: " and the column titles where the list shows its heading, "no heading: " and them where it does not.
inline QString linkedListHeading()
{
    WhileThePersonalSettingsAreCommitted::awaitWrites();
    Driver::settle();
    const auto list = Main::WindowMain->imLinkedDataBox1->imGetActiveListbox();
    QStringList headers;
    for (int column = 0; column < list->ColumnCount(); ++column)
        headers << list->HeaderAt(column);
    return QString(list->HasHeader() ? "heading: " : "no heading: ") + headers.join(',');
}
