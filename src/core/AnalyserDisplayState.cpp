#include "core/AnalyserDisplayState.h"

namespace talven::analyserDisplay
{
namespace
{
const juce::Identifier postProperty { "analyzerPost" };
const juce::Identifier resolutionProperty { "analyzerRes" };
const juce::Identifier speedProperty { "analyzerSpeed" };
const juce::Identifier peakProperty { "analyzerPeak" };
} // namespace

bool isDisplayProperty (const juce::Identifier& property)
{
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
    settings.setProperty (resolutionProperty, 1, nullptr);
    settings.setProperty (speedProperty, 1, nullptr);
    settings.setProperty (peakProperty, false, nullptr);
}
} // namespace talven::analyserDisplay
