#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace talven
{
/** The analyser display's choices kept in the per-instance settings tree and saved with the session. */
namespace analyserDisplay
{
/** True when the tree says the analyser shows the signal after the equaliser; true when it says nothing. */
bool showsPost (const juce::ValueTree& settings);

/** Stores the PRE/POST choice, without undo. */
void setShowsPost (juce::ValueTree& settings, bool showPost);

/** Whether a tree property is one of the analyser display's. */
bool isDisplayProperty (const juce::Identifier& property);

/** Writes this edition's fixed analyser settings over whatever the tree holds, without undo: 2048-point
    transform, standard speed, no peak trace. */
void writeFixedSettings (juce::ValueTree& settings);
} // namespace analyserDisplay
} // namespace talven
