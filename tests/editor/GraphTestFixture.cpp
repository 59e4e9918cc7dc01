/*
 * Sets up the GraphTest fixture and its helpers. The constructor builds a 938 × 362 graph on the
 * processor with the editor's look-and-feel, and the destructor detaches that look-and-feel before
 * destroying the graph. The helpers set and read parameters in plain units and compute the
 * response a test should expect from an independent engine.
 */
#include "editor/GraphTestFixture.h"

#include "core/ParameterLayout.h"
#include "core/ParameterValues.h"

namespace talven::test
{
GraphTest::GraphTest()
{
    graph = std::make_unique<GraphComponent> (processor);
    graph->setLookAndFeel (&lookAndFeel);
    graph->setSize (938, 362);
}

GraphTest::~GraphTest()
{
    // The look-and-feel is detached while it still exists, and the graph is destroyed before the
    // other fixture members.
    graph->setLookAndFeel (nullptr);
    graph.reset();
}

void GraphTest::setParameter (const juce::String& id, float plainValue)
{
    auto* parameter = processor.getParameterState().getParameter (id);
    // The value is given in the parameter's plain units, such as Hz or dB, not normalised.
    setPlainValue (*parameter, plainValue);
}

float GraphTest::parameterValue (const juce::String& id) const
{
    const auto* parameter = processor.getParameterState().getParameter (id);
    // This converts the parameter's normalised value back into plain units.
    return parameter->convertFrom0to1 (parameter->getValue());
}

void GraphTest::setBand (int band, float frequency, float gainDb, bool enabled)
{
    setParameter (bandParameterId (band, "_freq"), frequency);
    setParameter (bandParameterId (band, "_gain"), gainDb);
    setParameter (bandParameterId (band, "_enable"), enabled ? 1.0f : 0.0f);
}

void GraphTest::disableAllBands()
{
    for (int band = 1; band <= 3; ++band)
        setParameter (bandParameterId (band, "_enable"), 0.0f);
}

float GraphTest::expectedResponseDb (float frequency) const
{
    EqEngine engine;
    // An unprepared processor reports a rate of 0, so the engine falls back to 48 kHz.
    const auto rate = processor.getSampleRate() > 0.0 ? processor.getSampleRate() : 48000.0;
    engine.prepare ({ rate, 512, 2 });
    // The engine gets the processor's current settings, so its result tracks every parameter
    // change a test has made.
    engine.setSettings (processor.readSettings());
    return (float) engine.magnitudeDbAt (frequency);
}
} // namespace talven::test
