/*
 * Builds and shows the window's right-click menu and applies the chosen item to the per-instance
 * settings tree. handleMouseDown filters the click, and show fetches the tree and opens the menu
 * asynchronously. The static create and applyResult build the menu and toggle the settings,
 * working on a tree alone.
 */
#include "editor/UpdateMenu.h"

#include "core/AnalogMatchedState.h"
#include "core/SessionKeys.h"
#include "editor/OwnRightClick.h"
#include "update/TalvenUpdateDialog.h"

namespace talven
{
namespace
{
// Item IDs start at 1 because a menu result of 0 means it was dismissed, which applyResult
// ignores.
constexpr int checkItem = 1;
constexpr int analogMatchedItem = 2;
} // namespace

UpdateMenu::UpdateMenu (juce::Component& windowToServe, std::function<juce::ValueTree()> settings)
    : window (windowToServe),
      settingsTree (std::move (settings))
{}

void UpdateMenu::handleMouseDown (const juce::MouseEvent& event)
{
    if (! event.mods.isRightButtonDown() || event.eventTime == lastRightClickTime)
        return;

    // A repeat delivery of this click carries the same time and is dropped above.
    lastRightClickTime = event.eventTime;

    // Walks from the clicked component up to the window; a marked component on the way shows its
    // own menu, so none opens here.
    for (auto* c = event.eventComponent; c != nullptr && c != &window; c = c->getParentComponent())
        if (OwnRightClick::isMarked (*c))
            return;

    // The menu is anchored at the clicked component, or at the window when the event names none.
    auto* target = event.eventComponent != nullptr ? event.eventComponent : &window;
    show (*target, event.getScreenPosition());
}

juce::PopupMenu UpdateMenu::create (const juce::ValueTree& settings)
{
    juce::PopupMenu menu;
    // A missing updateCheckOff reads as false, so the check item is ticked by default.
    menu.addItem (
        checkItem,
        TalvenUpdateDialog::makeBilingualText ("Check for updates", juce::String::fromUTF8 (u8"更新を確認する")), true,
        ! (bool) settings.getProperty (sessionKeys::updateCheckOff, false));
    menu.addItem (analogMatchedItem,
                  TalvenUpdateDialog::makeBilingualText ("Analogue-matched response",
                                                         juce::String::fromUTF8 (u8"アナログ特性に合わせる")),
                  true, analogMatched::isOn (settings));
    return menu;
}

void UpdateMenu::applyResult (juce::ValueTree settings, int result)
{
    if (result == checkItem)
        settings.setProperty (sessionKeys::updateCheckOff,
                              ! (bool) settings.getProperty (sessionKeys::updateCheckOff, false), nullptr);
    else if (result == analogMatchedItem)
        analogMatched::setOn (settings, ! analogMatched::isOn (settings));
}

void UpdateMenu::show (juce::Component& target, juce::Point<int> screenPosition) const
{
    const auto settings = settingsTree();

    if (! settings.isValid())
        return;

    // The editor's look-and-feel draws the bilingual items in a typeface that has their glyphs.
    auto menu = create (settings);
    menu.setLookAndFeel (&target.getLookAndFeel());

    // The callback holds the tree itself, not the window, so a menu outliving the window stays harmless.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&target).withTargetScreenArea (
                            { screenPosition.x, screenPosition.y, 1, 1 }),
                        [settings] (int result) { applyResult (settings, result); });
}
} // namespace talven
