// One tab stop: where a tab ends and what fills the gap. A stop never changes once made; a changed stop is a new one.
#pragma once

#include "richtext/model/rich_base.h"

// The fill drawn across a tab. 1 to 4 are the dot, underline, hyphen and middle-dot leaders of RTF.
enum class Tab_Leader_Type : qint64 { None = 0, Dot = 1, Underline = 2, Hyphen = 3, MiddleDot = 4 };

class RichTabStop : public RichBase {
public:
    // 1 is the type of generated stops; 2 and 3 are stored and written but change no layout.
    using TabStopType = qint64;
    // However small the interval they are generated at, the stops across a page are never more than these: a tiny
    // interval would otherwise fill the memory with stops, or never end.
    static constexpr qint64 MostGenerated = 10000;

    RichTabStop(const Ref<RichTextEditor>& control, TabStopType type, double position, bool isDefault,
                Tab_Leader_Type leader);

    Ref<RichTabStop> clone() const;
    // Inches from the start of the line's content.
    double getTabStop() const { return m_tabStop; }
    TabStopType getTabType() const { return m_tabType; }
    Tab_Leader_Type GetTabLeader() const { return m_tabLeader; }
    // Generated from an interval, rather than placed by the user or read from a file.
    bool isDefault() const { return m_default; }

private:
    bool m_default;
    Tab_Leader_Type m_tabLeader;
    double m_tabStop;
    TabStopType m_tabType;
};
