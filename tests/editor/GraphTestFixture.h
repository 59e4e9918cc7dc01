#pragma once

#include "editor/EditorTestSupport.h"
#include "editor/GraphComponent.h"
#include "editor/Palette.h"
#include "editor/TalvenKnobLookAndFeel.h"

#include "plugin/TalvenEQAudioProcessor.h"
#include "support/ScopedUserDataFolder.h"

#include <memory>

namespace talven::test
{
/** A processor (in a temporary user folder) and a 938 × 362 graph on it, drawn through the editor's look-and-feel. Plot area:
    (10, 10, 918, 342). */
struct GraphTest : ::testing::Test
{
    ScopedUserDataFolder userData; // the processor reads the per-user preset file
    TalvenKnobLookAndFeel lookAndFeel;
    TalvenEQAudioProcessor processor;
    std::unique_ptr<GraphComponent> graph;

    GraphTest();
    ~GraphTest() override;

    void setParameter (const juce::String& id, float plainValue);
    float parameterValue (const juce::String& id) const;
    void setBand (int band, float frequency, float gainDb, bool enabled);
    void disableAllBands();

    /** The response in dB the graph's curve shows at a frequency, from an engine of the test's own. */
    float expectedResponseDb (float frequency) const;
};
} // namespace talven::test
