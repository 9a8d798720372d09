// A list of the linked-data box. Each row has an imRowTag: ID is the link, ID_TO the listed record and ID_FROM the
// record of the data box.
#pragma once

#include "model/lists/module_list.h"

class imListboxLinkData : public ModuleList {
public:
    imListboxLinkData() { releaseOnClose(imVisibilityChanged); }

    // Selects the first row before the rows go, so that whoever follows the selection sees the change.
    void DeleteAllRows() override;
    // Setting the visibility that the list already has changes nothing and raises nothing.
    void SetVisible(bool visible) override;
    Event<void()> imVisibilityChanged;

    // Of the listed records, in the order of the rows and joined by ",".
    QString imGetAllRecordIDs() const;
    QString imGetSelectedRecordIDs() const;
};
