// A tab typed into a paragraph: one character in positions, as wide in pixels as the gap to its tab stop, and
// optionally filled by a leader. The paragraph and its line share one tab object: clone() is the tab itself.
#pragma once

#include "richtext/model/rich_object.h"
#include "richtext/model/rich_tab_stop.h"

class RichTab : public RichObject {
public:
    RichTab(const Ref<RichTextEditor>& control, bool newId);
    // The common inline attributes only: composition gives the tab its stop and leader.
    RichTab(const Ref<RichTextEditor>& control, const XmlAttributes& attributes, bool newId);
    RichTab(const Ref<RichTextEditor>& control, const XmlElement& element, bool newId);

    // The sample text of a leader, as menus show it; empty for an unknown value.
    static QString GetTabLeaderExample(Tab_Leader_Type leader);
    // None for a text that is no sample.
    static Tab_Leader_Type GetTabLeaderFromText(const QString& text);

    Ref<RichObject> clone() override;
    qint64 getLength() const override { return 1; }
    QString getText(bool objects) const override;
    qint64 seekEndPosition(qint64 start, double width) override;
    // Inches from the paragraph's left text edge.
    void setTabPosition(double inches) { m_tabPosition = inches; }
    double getTabPosition() const { return m_tabPosition; }

    Tab_Leader_Type Leader = Tab_Leader_Type::None;

protected:
    double onAscent(double scale) override;
    double onHeight(double scale) override;
    double onWidth(double scale, double x) override;
    double onPartialWidth(qint64 first, qint64 last, double scale, double x) override;
    void onPaintBackground(Graphics& g, double x, double y, double left, double right, double top, double height,
                           bool printing, double scale) override;
    void onPaintForeground(Graphics& g, double x, double y, double left, double right, double spaceBefore,
                           double spaceAfter, bool printing, double scale) override;

private:
    // Pixels per inch of the width: the monitor's, as the display scale already holds the dense screen's factor.
    double pixelsPerInch() const;
    void drawLeader(Graphics& g, double x, double y, double width, bool printing, double scale);

    double m_tabPosition = 0;
};
