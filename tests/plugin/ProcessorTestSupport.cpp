/*
 * Helpers that drive the processor the way a host would: they set parameters by plain value, push
 * a sine through processBlock and fit the level of its output, or stream a mono signal block by
 * block. A static object built before main points HOME and XDG_CONFIG_HOME at a fresh temporary
 * folder, so processors built in the tests never read a real user's preset file. Each helper feeds
 * the same samples to both channels and reads back channel 0 only.
 */
#include "plugin/ProcessorTestSupport.h"
#include "core/ParameterValues.h"
#include "dsp/DspTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace talven
{
namespace
{
/** Processors read the user preset file on construction: point them at an empty home of their own. */
struct IsolatedHome
{
    IsolatedHome()
    {
        char folder[] = "/tmp/talven-dsp-tests-XXXXXX";

        // mkdtemp fills in the six X's in place; if it fails, the environment is left as it was.
        if (mkdtemp (folder) != nullptr)
        {
            setenv ("HOME", folder, 1);
            setenv ("XDG_CONFIG_HOME", (std::string (folder) + "/config").c_str(), 1);
        }
    }
};

const IsolatedHome isolatedHome;

} // namespace

namespace test
{
void setParameter (TalvenEQAudioProcessor& processor, const juce::String& id, float rawValue)
{
    auto* parameter = processor.getParameterState().getParameter (id);

    if (parameter == nullptr)
    {
        // An unknown id is recorded as a non-fatal test failure rather than a crash, and the test
        // goes on.
        ADD_FAILURE() << "no parameter " << id;
        return;
    }

    setPlainValue (*parameter, rawValue);
}

void setParameters (TalvenEQAudioProcessor& processor, const ParameterValues& values)
{
    // Every parameter goes back to its default first, so a value left by an earlier call cannot
    // leak in. A repeated id in values ends at its last entry.
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (parameter->getDefaultValue());

    for (const auto& [id, value] : values)
        setParameter (processor, id, value);
}

double measureSineGainDb (TalvenEQAudioProcessor& processor, double sampleRate, double frequency)
{
    constexpr int blockSize = 480;
    constexpr double amplitude = 0.25;
    // At 44100 Hz this gives 26460 settling and 13230 measured samples. Whole 480-sample blocks
    // are skipped while their start is below 26460, so measuring starts at 26880 and the last
    // block ends at 39840: 12960 samples in all.
    const auto settleSamples = (int) (0.6 * sampleRate);
    const auto measureSamples = (int) (0.3 * sampleRate);
    const auto step = juce::MathConstants<double>::twoPi * frequency / sampleRate;

    processor.prepareToPlay (sampleRate, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    SineFit fit;

    for (int start = 0; start < settleSamples + measureSamples; start += blockSize)
    {
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (0, i, (float) (amplitude * std::sin (step * (start + i))));

        buffer.copyFrom (1, 0, buffer, 0, 0, blockSize);
        processor.processBlock (buffer, midi);

        if (start < settleSamples)
            continue;

        for (int i = 0; i < blockSize; ++i)
            fit.add (step * (start + i), (double) buffer.getSample (0, i));
    }

    // A fitted amplitude of 0.125 against 0.25 gives about -6.02 dB.
    return 20.0 * std::log10 (fit.amplitude() / amplitude);
}

std::vector<double> renderThroughProcessor (TalvenEQAudioProcessor& processor, const std::vector<double>& input,
                                            int blockSize, const std::function<void (int)>& beforeBlock)
{
    std::vector<double> output (input.size());
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    // The caller must prepare the processor first. An input of 1000 samples with blockSize 480
    // runs blocks of 480, 480 and 40, and an empty input returns an empty vector.
    for (int start = 0; start < (int) input.size(); start += blockSize)
    {
        const auto length = std::min (blockSize, (int) input.size() - start);

        if (beforeBlock)
            beforeBlock (start);

        // The block wraps the shared buffer's channel pointers with only length samples, so
        // processBlock sees a short last block as short.
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, 0, length);

        for (int i = 0; i < length; ++i)
            block.setSample (0, i, (float) input[(size_t) (start + i)]);

        block.copyFrom (1, 0, block, 0, 0, length);
        processor.processBlock (block, midi);

        for (int i = 0; i < length; ++i)
            output[(size_t) (start + i)] = block.getSample (0, i);
    }

    return output;
}

} // namespace test
} // namespace talven
