#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace talven::test
{
/** Every component of the type in the tree under the root, the root included, parents before their
    children, that the test accepts (all of them without a test). */
template <typename ComponentType>
std::vector<ComponentType*> findAll (juce::Component& root, const std::function<bool (ComponentType&)>& accepts = {})
{
    std::vector<ComponentType*> found;

    if (auto* match = dynamic_cast<ComponentType*> (&root); match != nullptr && (! accepts || accepts (*match)))
        found.push_back (match);

    for (auto* child : root.getChildren())
        for (auto* nested : findAll<ComponentType> (*child, accepts))
            found.push_back (nested);

    return found;
}

/** The first of those components; null when there is none. */
template <typename ComponentType>
ComponentType* findFirst (juce::Component& root, const std::function<bool (ComponentType&)>& accepts = {})
{
    if (auto* match = dynamic_cast<ComponentType*> (&root); match != nullptr && (! accepts || accepts (*match)))
        return match;

    for (auto* child : root.getChildren())
        if (auto* found = findFirst<ComponentType> (*child, accepts))
            return found;

    return nullptr;
}

/** The first component of the type with the given component ID; null when there is none. */
template <typename ComponentType = juce::Component>
ComponentType* findById (juce::Component& root, const juce::String& id)
{
    return findFirst<ComponentType> (root,
                                     [&id] (ComponentType& component) { return component.getComponentID() == id; });
}
} // namespace talven::test
