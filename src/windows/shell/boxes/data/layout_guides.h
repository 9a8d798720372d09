// The lines that the user pulls out of the rulers in layout mode, to line fields up by eye. They are dragged with the
// mouse and deleted by their contextual menu. Any window or container with rulers can have a set.
#pragma once

#include "platform/base/ref.h"

#include <QRect>

#include <functional>
#include <vector>

class ControlHost;
class DesktopMenuItem;
class imCanvasShadow;
class imLineCanvas;

class LayoutGuides {
public:
    // `area` gives the part of `host` that the rulers frame.
    LayoutGuides(ControlHost& host, std::function<QRect()> area);

    // Call it before the ruler opens.
    void addRuler(imCanvasShadow& ruler);

    // Positions from `origin`, a point of the host, separated by commas. Loading adds to the guides that are there;
    // while the rulers are switched off they stay hidden.
    void load(const QString& horizontal, const QString& vertical, QPoint origin = {});
    QString positions(Qt::Orientation orientation, QPoint origin = {}) const;
    // Stretches the guides over an area that has changed otherwise than with its host.
    void followArea();
    // The area shows its content from `scrolled` on: the guides move with the content, keep their positions in it,
    // and are out of sight while they lie outside the area.
    void scrollTo(QPoint scrolled);
    void removeAll();

private:
    Ref<imLineCanvas> add(Qt::Orientation orientation, int position);
    QRect span() const;
    void pullFrom(const imCanvasShadow& ruler, QPoint point);
    bool isInside(const imLineCanvas& guide) const;
    void showIfInside(imLineCanvas& guide) const;
    bool carryOut(const DesktopMenuItem& item, imLineCanvas& guide);

    ControlHost& m_host;
    std::function<QRect()> m_area;
    int m_rulerThickness = 0;
    std::vector<Ref<imLineCanvas>> m_guides;
    WeakRef<imLineCanvas> m_pulled;
    QPoint m_scrolled;
};
