#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace talven
{
/** The mark of a component that shows its own right-click menu: the window's menu stays away from it and
    from everything inside it. */
class OwnRightClick
{
public:
    static void mark (juce::Component& component) { component.getProperties().set (property, true); }

    static bool isMarked (const juce::Component& component)
    {
        return (bool) component.getProperties().getWithDefault (property, false);
    }

private:
    static inline const juce::Identifier property { "talvenHandlesRightClick" };
};
} // namespace talven
