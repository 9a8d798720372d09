// The controls that toolbar items show. Their images are shapes: they are drawn in the theme's text colour, at the
// picture's own size.
#pragma once

#include "platform/ui/controls/control.h"

#include <QVariant>

#include <vector>

class Picture;
class QIcon;

// A row of joined buttons, 24 pixels high and as wide as its segments.
class SegmentedControl : public DesktopControl {
public:
    enum class Tracking { SelectOne = 0, SelectAny = 1, Momentary = 2 };

    explicit SegmentedControl(Tracking tracking = Tracking::SelectOne);

    // Its tag is at first its index, which is returned.
    int addSegment(const Ref<Picture>& image, int width, const QString& tooltip = {});
    int segmentCount() const { return int(m_segments.size()); }

    Ref<Picture> imageForSegment(int index) const { return at(m_segments, index).image; }
    QString labelForSegment(int index) const { return at(m_segments, index).label; }
    qint64 tagForSegment(int index) const { return at(m_segments, index).tag; }
    int widthForSegment(int index) const { return at(m_segments, index).width; }
    QString toolTipForSegment(int index) const { return at(m_segments, index).tooltip; }
    bool isEnabledForSegment(int index) const { return at(m_segments, index).enabled; }
    bool isSelectedForSegment(int index) const { return at(m_segments, index).selected; }
    void setImageForSegment(int index, const Ref<Picture>& image);
    void setLabelForSegment(int index, const QString& label);
    void setWidthForSegment(int index, int width);
    void setToolTipForSegment(int index, const QString& tooltip) { at(m_segments, index).tooltip = tooltip; }
    void setEnabledForSegment(int index, bool enabled);
    void setSelectedForSegment(int index, bool selected);

    // During Action, the segment pressed, even if that switched it off. Setting -1 clears the selection; with
    // SelectAny any other index is ADDED to it. Setting raises nothing.
    int selectedSegment() const;
    void setSelectedSegment(int index);

    // What a click does; nothing while the segment or the control is disabled.
    void pressSegment(int index);
    // In the control's coordinates.
    QRect segmentBounds(int index) const;

    // The keyboard: Left and Right go from segment to segment, passing over those turned off, Space and Return press
    // the one that has the focus, and Down opens a menu. An arrow past the first or the last segment that is on raises
    // LeftAtEnd, which may move the focus on; the segment to take it when it comes back from the other side is given by
    // focusFromEnd.
    int focusedSegment() const;
    bool hasEnabledSegment() const;
    void focusFromEnd(bool forwards);
    Event<void(bool forwards)> LeftAtEnd;
    bool onKeyDown(const QString& key) override;

    Event<void()> Action;
    virtual void onAction() { Action(); }

    // One segment is a button, several are a group of buttons; those that stay pressed are toggle buttons.
    AccessibleRole accessibleRole() const override;
    std::vector<AccessiblePart> accessibleParts() const override;
    void pressAccessiblePart(int index) override { pressSegment(std::max(index, 0)); }

protected:
    QString ownAccessibleName() const override;
    // Whether the segment opens a menu, which it then does as soon as the mouse goes down.
    virtual bool hasMenu() const { return false; }

private:
    friend class SegmentsWidget;

    struct Segment {
        Ref<Picture> image;
        QString label;
        QString tooltip;
        qint64 tag = 0;
        int width = 0;
        bool enabled = true;
        bool selected = false;
    };

    void fitWidth();
    // The first segment that is on from index towards the end or the start, or -1.
    int enabledSegmentFrom(int index, bool forwards) const;

    std::vector<Segment> m_segments;
    Tracking m_tracking;
    int m_pressed = -1;
    int m_lastSelected = -1;
    int m_focused = 0;
};

// A push button with an image; its tip is the control's Tooltip.
class ToolbarButton : public SegmentedControl {
public:
    explicit ToolbarButton(const Ref<Picture>& image = {}, int width = 40, const QString& tooltip = {});

    Ref<Picture> Image() const { return imageForSegment(0); }
    void Press() { pressSegment(0); }
};

// A button that drops a menu down.
class ToolbarPopupButton : public ToolbarButton {
public:
    explicit ToolbarPopupButton(const Ref<Picture>& image = {}, int width = 40, const QString& tooltip = {});

    void addEntry(const QString& title, qint64 tag);
    void addSeparator() { addEntry("-", 0); }

    Event<void(qint64 tag)> EntryChosen;
    virtual void onEntryChosen(qint64 tag) { EntryChosen(tag); }
    void onAction() override;

protected:
    bool hasMenu() const override { return true; }

private:
    std::vector<std::pair<QString, qint64>> m_entries;
};

// The usual symbols for toolbar buttons, 14 pixels square.
enum class StandardImage { Add, Remove, Refresh, Stop, IconView, ListView, Search, Calendar };
Ref<Picture> standardImage(StandardImage image);
// For the widgets of the platform layer.
QIcon standardIcon(StandardImage image, const QColor& color);
