// A list of the linked-data box. Each row has an imRowTag: ID is the link, ID_TO the listed record and ID_FROM the
// record of the data box.
#pragma once

#include "model/lists/module_list.h"

class imListboxLinkData : public ModuleList {
public:
    // Of the listed records, in the order of the rows and joined by ",".
    QString imGetAllRecordIDs() const;
    QString imGetSelectedRecordIDs() const;
};
