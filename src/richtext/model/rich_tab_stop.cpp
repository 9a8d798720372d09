/*
 * Fills a tab stop once, at construction; clone() goes through the same constructor, so a field
 * added later must be passed there too.
 */
#include "richtext/model/rich_tab_stop.h"

RichTabStop::RichTabStop(const Ref<RichTextEditor>& control, TabStopType type, double position, bool isDefault,
                         Tab_Leader_Type leader)
    : RichBase(control), m_default(isDefault), m_tabLeader(leader), m_tabStop(position), m_tabType(type)
{}

Ref<RichTabStop> RichTabStop::clone() const
{
    return makeRef<RichTabStop>(getParentControl(), m_tabType, m_tabStop, m_default, m_tabLeader);
}
