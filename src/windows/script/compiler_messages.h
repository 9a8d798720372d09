// The compiler reports errors and warnings by number; these are the texts that go with them.
#pragma once

#include "platform/basic/script_location.h"

#include <QVariantMap>

struct CompilerMessage {
    bool IsError = true;
    QString Text;
    ScriptLocation Location;
    // What the message is about, such as the name that is undefined. May be empty.
    QVariantMap ExtraInfo;

    // "[3:5-3:9] Undefined identifier.", as an editor lists it.
    QString rowText() const;
};

namespace imScripting {

// Empty for an unknown number.
QString ErrorCodeToString(qint64 number);
QString WarningCodeToString(qint64 number);

} // namespace imScripting
