// The search of the link window's lists, over the search fields of one module.
#pragma once

#include "core/modules.h"
#include "platform/base/ref.h"

class RowSet;

class imLinkListSQL {
public:
    explicit imLinkListSQL(imModul module) : m_module(moduleInfo(module)) {}

    // The columns "id" and "Linkbox" of the records that match a LIKE pattern; nil for an empty one, and when the
    // search fields cannot be read, which is logged and shown. Throws DatabaseException.
    Ref<RowSet> SelectListRows_Searchbox(const QString& pattern) const;

private:
    const ModuleInfo& m_module;
};
