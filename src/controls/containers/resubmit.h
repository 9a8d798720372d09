// A field with the date and the recipients of a follow-up. It stores and sends nothing; scripts may read it.
#pragma once

#include "controls/fields/container_fields.h"

class imResubmit : public imContainerControl {
public:
    imResubmit();

    QString controlType() const override { return "resubmit"; }
};
