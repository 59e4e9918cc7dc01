#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace talven
{
/** The editor window's right-click menu, of bilingual items: one ticked while the update check is on, that
    switches the check on or off for the next time an editor opens, and one ticked while the bells and cuts
    are analogue-matched, that switches the instance's response at once. It opens for a right-click anywhere in
    the window except on components that show their own menu (marked with OwnRightClick), and
    not at all without a valid settings tree. Message thread only. */
class UpdateMenu
{
public:
    /** The window's mouse-down events are passed to handleMouseDown; settings gives the per-instance
        settings tree at the time of a click. */
    UpdateMenu (juce::Component& window, std::function<juce::ValueTree()> settings);

    /** Shows the menu at a right-click on the window or anything inside it. A click that reaches the
        window twice (it listens to its own nested children) opens one menu. */
    void handleMouseDown (const juce::MouseEvent& event);

    /** The menu's items, each ticked while its choice is on. */
    static juce::PopupMenu create (const juce::ValueTree& settings);

    /** Applies a result of the menu: item 1 toggles the check's switch, item 2 the analogue-matched response,
        both without undo; anything else does nothing. */
    static void applyResult (juce::ValueTree settings, int result);

private:
    void show (juce::Component& target, juce::Point<int> screenPosition) const;

    juce::Component& window;
    const std::function<juce::ValueTree()> settingsTree;
    juce::Time lastRightClickTime;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateMenu)
};
} // namespace talven
