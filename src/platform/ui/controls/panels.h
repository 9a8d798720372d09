// Controls that hold other controls: page panel, tab panel and group box.
#pragma once

#include "platform/ui/controls/control.h"

class QPainter;
class QTabBar;

// Shows the children whose PanelIndex is the selected one. It is invisible itself: the mouse on its free area goes on
// to whatever lies beneath.
class DesktopPagePanel : public DesktopControl {
public:
    explicit DesktopPagePanel(int panelCount = 1);

    int PanelCount() const { return m_count; }
    void AddPanel();
    // Closes the controls of that page; later pages move down.
    void RemovePanelAt(int index);
    // -1 shows no page. An index past the last page is ignored.
    int SelectedPanelIndex() const { return m_selected; }
    void SetSelectedPanelIndex(int index);

    Event<void()> PanelChanged;
    virtual void onPanelChanged() { PanelChanged(); }

protected:
    DesktopPagePanel(QWidget* widget, int panelCount);

    // Called after the number of pages or the selection has changed.
    virtual void showPages() {}
    virtual void panelRemoved(int) {}
    void showUsable(bool) override {}
    MouseRole mouseRole() const override { return MouseRole::SeeThrough; }
    bool showsChild(const DesktopControl& child) const override;

private:
    void select(int index);

    int m_count;
    int m_selected;
};

class DesktopTabPanel : public DesktopPagePanel {
public:
    // Without tabs.
    DesktopTabPanel();

    using DesktopPagePanel::AddPanel;
    void AddPanel(const QString& caption);
    QString CaptionAt(int index) const;
    void SetCaptionAt(int index, const QString& caption);
    // Makes one tab of each line.
    void SetTabDefinition(const QString& captions);

protected:
    void setInitialText(const QString& text) override { SetTabDefinition(text); }
    void showPages() override;
    void panelRemoved(int index) override { m_captions.removeAt(index); }
    void sizeChanged() override;
    void showUsable(bool usable) override;
    void showFont(const QFont& font) override;
    bool usesPressOn(const QWidget* part) const override;
    MouseRole mouseRole() const override { return MouseRole::Solid; }

private:
    void paint(QPainter& painter);

    QTabBar* m_bar;
    QStringList m_captions;
};

class DesktopGroupBox : public DesktopControl {
public:
    DesktopGroupBox();

    const QString& Caption() const { return m_caption; }
    void SetCaption(const QString& caption);

protected:
    void setInitialText(const QString& text) override { SetCaption(text); }
    QString labelText() const override { return m_caption; }
    QString ownAccessibleName() const override { return m_caption; }
    // A group that a screen reader names as the focus enters it, as it tells apart two fields of one label.
    AccessibleRole accessibleRole() const override { return AccessibleRole::Grouping; }
    void showUsable(bool) override { Refresh(); }
    // Set on the widget, the font would spread to the controls inside.
    void showFont(const QFont&) override { Refresh(); }

private:
    void paint(QPainter& painter);

    QString m_caption;
};
