// Controls that are made at run time and share a name, design values and handlers. Member 0 is a hidden template.
//
//     ControlSet<Guide> guides{*this, {"guide", {0, 0, 1, 300}}, [this](Guide& guide) {
//         guide.MouseDown.connect([this, &guide](int x, int y) { return grab(guide, x, y); });
//     }};
#pragma once

#include "platform/ui/window/control_host.h"

class ControlSetBase {
public:
    ControlSetBase(const ControlSetBase&) = delete;

    // With the template.
    int count() const;

protected:
    ControlSetBase(ControlHost& host, ControlDesign design);

    void enrol(const Ref<DesktopControl>& control, const std::function<void()>& setUp);
    Ref<DesktopControl> member(int index) const;
    int slotCount() const { return int(m_members.size()); }

private:
    ControlHost& m_host;
    ControlDesign m_design;
    std::vector<WeakRef<DesktopControl>> m_members;
};

template <class Control>
class ControlSet : public ControlSetBase {
public:
    // `setUp` gives each member, the template too, its further design values and its handlers before it opens.
    ControlSet(ControlHost& host, ControlDesign design, std::function<void(Control&)> setUp = {})
        : ControlSetBase(host, std::move(design)), m_setUp(std::move(setUp))
    {
        create();
    }

    // A new member: hidden, with the lowest free Index.
    Ref<Control> create()
    {
        const auto control = makeRef<Control>();
        enrol(control, [&] {
            if (m_setUp)
                m_setUp(*control);
        });
        return control;
    }

    // Nil if no open member has that index.
    Ref<Control> operator()(int index) const { return member(index).template as<Control>(); }

    // The open members by index, without the template.
    std::vector<Ref<Control>> members() const
    {
        std::vector<Ref<Control>> found;
        for (int index = 1; index < slotCount(); ++index)
            if (auto control = (*this)(index))
                found.push_back(std::move(control));
        return found;
    }

private:
    std::function<void(Control&)> m_setUp;
};
