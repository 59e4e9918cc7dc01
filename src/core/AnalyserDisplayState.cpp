/*
 * Maps the analyser display's choices onto four session-key properties of the settings tree:
 * PRE/POST is read and written freely, while resolution, speed and peak are only ever overwritten
 * with fixed values.
 */
#include "core/AnalyserDisplayState.h"

#include "core/SessionKeys.h"

namespace talven::analyserDisplay
{
namespace
{
const auto& postProperty = sessionKeys::analyserPost;
const auto& resolutionProperty = sessionKeys::analyserResolution;
const auto& speedProperty = sessionKeys::analyserSpeed;
const auto& peakProperty = sessionKeys::analyserPeak;
} // namespace

bool isDisplayProperty (const juce::Identifier& property)
{
    // Covers all four, the fixed ones included, so a listener reacts to any of them.
    return property == postProperty || property == resolutionProperty || property == speedProperty
           || property == peakProperty;
}

bool showsPost (const juce::ValueTree& settings)
{
    return (bool) settings.getProperty (postProperty, true);
}

void setShowsPost (juce::ValueTree& settings, bool showPost)
{
    settings.setProperty (postProperty, showPost, nullptr);
}

void writeFixedSettings (juce::ValueTree& settings)
{
    // These values are stored whatever was loaded, so a session's saved values for these three do
    // not last.
    settings.setProperty (resolutionProperty, 1, nullptr);
    settings.setProperty (speedProperty, 1, nullptr);
    settings.setProperty (peakProperty, false, nullptr);
}
} // namespace talven::analyserDisplay
