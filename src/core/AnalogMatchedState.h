#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace talven
{
/** The per-instance choice of analogue-matched bells and cuts, kept in the settings tree and saved with the
    session; a tree that does not mention it (every session saved before it existed) leaves it off. */
namespace analogMatched
{
bool isOn (const juce::ValueTree& settings);

/** Stores the choice, without undo. */
void setOn (juce::ValueTree& settings, bool on);

bool isChoiceProperty (const juce::Identifier& property);
} // namespace analogMatched
} // namespace talven
