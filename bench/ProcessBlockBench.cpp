// Cost of processBlock per stereo frame at 48 kHz in blocks of 512, against a plain chain of eleven
// single-precision biquads run sample by sample in the same binary. The summary at the end gives each
// figure as a ratio to that reference, so results from different machines and loads compare. The filters
// run on the widest instruction set the processor offers; TALVEN_DSP_INSTRUCTIONS=portable (or avx2) measures a narrower path.

#include "core/AnalogMatchedState.h"
#include "core/ParameterValues.h"
#include "plugin/TalvenEQAudioProcessor.h"

#include "BenchmarkMain.h"
#include "BestTimeReporter.h"

#include <iostream>

namespace talven
{
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
// The summary finds the divisor for every ratio under this exact name, since the reporter keys
// best times by the registered benchmark name.
constexpr const char* referenceName = "Reference_ElevenBiquadsSampleBySample";

// Two channels of noise in [-0.5, 0.5): nextFloat's [0, 1) is mapped to [-1, 1) and halved. Seed 1
// makes every case and every run filter the same samples.
juce::AudioBuffer<float> makeNoise()
{
    juce::AudioBuffer<float> noise (2, blockSize);
    juce::Random random (1);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < blockSize; ++i)
            noise.setSample (channel, i, 0.5f * (2.0f * random.nextFloat() - 1.0f));

    return noise;
}

// Made once on first call and shared by all cases, so each iteration pays for a copy, not for
// generating noise.
const juce::AudioBuffer<float>& noise()
{
    static const auto buffer = makeNoise();
    return buffer;
}

// Refills the input before each iteration, so the filters never run on their own previous output;
// the buffer needs two channels of at least 512 samples.
void copyNoise (juce::AudioBuffer<float>& buffer)
{
    for (int channel = 0; channel < 2; ++channel)
        buffer.copyFrom (channel, 0, noise(), channel, 0, blockSize);
}

using Settings = std::vector<std::pair<const char*, float>>;

// Case b: both cuts on at slope choice 2, and all three bands boosted at their default
// frequencies, band 2 with Q 3.
const Settings bellsAndCuts { { "hpf_enable", 1.0f }, { "hpf_slope", 2.0f },  { "hpf_freq", 80.0f },
                              { "lpf_enable", 1.0f }, { "lpf_slope", 2.0f },  { "lpf_freq", 12000.0f },
                              { "band1_gain", 4.0f }, { "band2_gain", 6.0f }, { "band2_q", 3.0f },
                              { "band3_gain", 3.0f } };
// Case c: only the cuts, at slope choice 3; the bands keep their default 0 dB gain.
const Settings steepCuts { { "hpf_enable", 1.0f }, { "hpf_slope", 3.0f }, { "hpf_freq", 80.0f },
                           { "lpf_enable", 1.0f }, { "lpf_slope", 3.0f }, { "lpf_freq", 12000.0f } };

// Writes the analogue-matched choice and each plain setting before prepareToPlay, so the processor
// is prepared with them already in place.
std::unique_ptr<TalvenEQAudioProcessor> makeProcessor (const Settings& settings, bool analogueMatched)
{
    auto processor = std::make_unique<TalvenEQAudioProcessor>();
    analogMatched::setOn (processor->getParameterState().state, analogueMatched);

    for (const auto& [id, value] : settings)
    {
        auto* parameter = processor->getParameterState().getParameter (id);
        setPlainValue (*parameter, value);
    }

    processor->prepareToPlay (sampleRate, blockSize);
    return processor;
}

/** What a host moves before every block. */
enum class Automation
{
    none,
    // Only band 2's frequency moves: 800 Hz plus 5 Hz per block, wrapping after 64 blocks, so from
    // 800 to 1115 Hz.
    bandFrequency,
    everything
};

/** Every parameter of the three bands and both corners, each on a course of its own, as a host writes them. */
class EverythingMoving
{
public:
    // Collects the nine band pointers band by band in the order freq, gain, q, which move relies
    // on when it indexes 3 * band + 0, 1 or 2.
    explicit EverythingMoving (TalvenEQAudioProcessor& processor)
    {
        for (int band = 1; band <= 3; ++band)
            for (const auto* suffix : { "freq", "gain", "q" })
                bands.push_back (
                    processor.getParameterState().getRawParameterValue ("band" + juce::String (band) + "_" + suffix));

        highPass = processor.getParameterState().getRawParameterValue ("hpf_freq");
        lowPass = processor.getParameterState().getRawParameterValue ("lpf_freq");
    }

    void move (int block)
    {
        // The phase climbs from 0 to 255/256 over 256 blocks and wraps. At block 128 (phase 0.5)
        // band 2 goes to 600 Hz, 0 dB and Q 2, the high-pass to 140 Hz and the low-pass to 12 kHz.
        const auto phase = (float) (block % 256) / 256.0f;

        for (size_t band = 0; band < 3; ++band)
        {
            // Band n sweeps from 100n to nearly 500n Hz, its gain from -6 to nearly +6 dB and its
            // Q from 0.5 to nearly 3.5, all rising together.
            bands[3 * band]->store (100.0f * (float) (band + 1) * (1.0f + 4.0f * phase));
            bands[3 * band + 1]->store (12.0f * phase - 6.0f);
            bands[3 * band + 2]->store (0.5f + 3.0f * phase);
        }

        highPass->store (40.0f + 200.0f * phase);
        lowPass->store (16000.0f - 8000.0f * phase);
    }

private:
    // These point into the processor's parameter state, so they are valid only while that
    // processor exists.
    std::vector<std::atomic<float>*> bands;
    std::atomic<float>* highPass;
    std::atomic<float>* lowPass;
};

// blockLength splits each 512-sample iteration into host calls; it should divide 512 evenly, as 64
// does with eight calls.
void runProcessor (benchmark::State& state, const Settings& settings, Automation automation,
                   int blockLength = blockSize, bool analogueMatched = false)
{
    auto processor = makeProcessor (settings, analogueMatched);
    auto* bandFrequency = processor->getParameterState().getRawParameterValue ("band2_freq");
    EverythingMoving everything (*processor);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    // Counts host calls across iterations, so the automation keeps advancing instead of restarting
    // with each iteration.
    int block = 0;

    for (auto _ : state)
    {
        copyNoise (buffer);

        // Host automation: the raw values the audio thread reads move before every block.
        for (int start = 0; start < blockSize; start += blockLength, ++block)
        {
            // With blocks of 64, block grows by eight per iteration, so the frequency ramp repeats
            // every eight iterations.
            if (automation == Automation::bandFrequency)
                bandFrequency->store (800.0f + (float) (block % 64) * 5.0f);
            else if (automation == Automation::everything)
                everything.move (block);

            // A view of blockLength samples from start over the same channel memory, so the
            // processor filters buffer in place.
            juce::AudioBuffer<float> part (buffer.getArrayOfWritePointers(), 2, start, blockLength);
            processor->processBlock (part, midi);
        }

        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    // Items are stereo frames: 512 per iteration, whatever blockLength is.
    state.SetItemsProcessed (state.iterations() * blockSize);
}

//==============================================================================
struct Biquad
{
    float b0, b1, b2, a1, a2;
};

/** Eleven transposed direct form II biquads in series on both channels, one sample at a time, then the gain. */
__attribute__ ((noinline)) void referenceChain (const std::array<Biquad, 11>& sections, float (&state)[11][2][2],
                                                float gain, float* const* channels, int numSamples)
{
    // Sample, then channel, then section: each sample passes all eleven sections before the next,
    // with no batching across samples or channels.
    for (int i = 0; i < numSamples; ++i)
    {
        for (int channel = 0; channel < 2; ++channel)
        {
            auto x = channels[channel][i];

            for (size_t k = 0; k < sections.size(); ++k)
            {
                const auto& c = sections[k];
                auto& s = state[k][channel];
                // Transposed direct form II: s[0] is updated from the old s[1] before s[1] is
                // overwritten, so these three lines must keep their order.
                const auto y = c.b0 * x + s[0];
                s[0] = c.b1 * x - c.a1 * y + s[1];
                s[1] = c.b2 * x - c.a2 * y;
                x = y;
            }

            channels[channel][i] = x * gain;
        }
    }
}

/** The chain the engine runs with both cuts at 48 dB/oct and a boosted bell, as JUCE's single-precision
    designs, so that every section carries real numbers. */
std::array<Biquad, 11> referenceSections()
{
    using Design = juce::dsp::IIR::ArrayCoefficients<float>;
    // ArrayCoefficients come as b0, b1, b2, a0, a1, a2, so c[3] is a0 and every other term is
    // divided by it.
    const auto normalised = [] (const std::array<float, 6>& c) {
        return Biquad { c[0] / c[3], c[1] / c[3], c[2] / c[3], c[4] / c[3], c[5] / c[3] };
    };
    // One Q per section of a four-section cut, shared by the high-pass and the low-pass.
    const float butterworthQ[] { 0.5098f, 0.6013f, 0.9000f, 2.5629f };
    const float bandFrequencies[] { 120.0f, 1000.0f, 5000.0f };
    const float bandGains[] { 1.0f, 2.0f, 1.0f };
    std::array<Biquad, 11> sections {};

    // Sections 0 to 3 are the high-pass at 20 Hz, 4 to 6 the bells, and 7 to 10 the low-pass at 20
    // kHz.
    for (size_t k = 0; k < 4; ++k)
    {
        sections[k] = normalised (Design::makeHighPass (sampleRate, 20.0f, butterworthQ[k]));
        sections[7 + k] = normalised (Design::makeLowPass (sampleRate, 20000.0f, butterworthQ[k]));
    }

    // Bells at Q 1 with linear gain factors 1, 2, 1: only the 1 kHz bell boosts, while the other
    // two are flat but still computed.
    for (size_t band = 0; band < 3; ++band)
        sections[4 + band] =
            normalised (Design::makePeakFilter (sampleRate, bandFrequencies[band], 1.0f, bandGains[band]));

    return sections;
}

void BM_Reference (benchmark::State& state)
{
    const auto sections = referenceSections();
    // Zeroed once and carried over between iterations, as a running filter's memory would be.
    float filterState[11][2][2] {};
    juce::AudioBuffer<float> buffer (2, blockSize);
    // Flushes denormals on this thread for the whole loop, so decaying filter state does not skew
    // the timing.
    const juce::ScopedNoDenormals noDenormals;

    for (auto _ : state)
    {
        copyNoise (buffer);
        referenceChain (sections, filterState, 0.9f, buffer.getArrayOfWritePointers(), blockSize);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
}

void BM_Defaults (benchmark::State& state)
{
    // No settings: every parameter stays at its table default, with analogue matching off.
    runProcessor (state, {}, Automation::none);
}
void BM_BellsAndCuts24 (benchmark::State& state)
{
    runProcessor (state, bellsAndCuts, Automation::none);
}
void BM_Cuts48 (benchmark::State& state)
{
    runProcessor (state, steepCuts, Automation::none);
}
void BM_BellsAndCuts24Automated (benchmark::State& state)
{
    runProcessor (state, bellsAndCuts, Automation::bandFrequency);
}
void BM_BlocksOf64 (benchmark::State& state)
{
    runProcessor (state, bellsAndCuts, Automation::none, 64);
}
void BM_EverythingMovingBlocksOf64 (benchmark::State& state)
{
    runProcessor (state, bellsAndCuts, Automation::everything, 64);
}
void BM_AnalogueMatched (benchmark::State& state)
{
    runProcessor (state, bellsAndCuts, Automation::none, blockSize, true);
}
void BM_AnalogueMatchedAutomated (benchmark::State& state)
{
    runProcessor (state, bellsAndCuts, Automation::bandFrequency, blockSize, true);
}

// Best times are kept in a map ordered by byte value, so the capital-R reference prints first and
// the lettered cases follow from a to h.
BENCHMARK (BM_Reference)->Name (referenceName);
BENCHMARK (BM_Defaults)->Name ("a_Defaults");
BENCHMARK (BM_BellsAndCuts24)->Name ("b_Cuts24_ThreeBellsBoosted");
BENCHMARK (BM_Cuts48)->Name ("c_Cuts48");
BENCHMARK (BM_BellsAndCuts24Automated)->Name ("d_AsB_BandFrequencyEveryBlock");
BENCHMARK (BM_BlocksOf64)->Name ("e_AsB_InBlocksOf64");
BENCHMARK (BM_EverythingMovingBlocksOf64)->Name ("f_AsE_BandsAndCornersMovingEveryBlockOf64");
BENCHMARK (BM_AnalogueMatched)->Name ("g_AsB_AnalogueMatched");
BENCHMARK (BM_AnalogueMatchedAutomated)->Name ("h_AsD_AnalogueMatched");

/** Each case's best time per stereo frame and its ratio to the reference. */
void printRatiosToReference (const BestTimeReporter::BestTimes& best)
{
    // With the reference missing, for instance filtered out by --benchmark_filter, no ratio can be
    // formed, so nothing is printed.
    const auto reference = best.find (referenceName);

    if (reference == best.end())
        return;

    const char* instructionNames[] { "scalar", "portable", "AVX2", "AVX-512" };
    // The instruction path is named by position from LaneKernel::startupChoice() cast to int.
    std::cout << "\nFilters on the " << instructionNames[(int) LaneKernel::startupChoice()] << " path."
              << "\nns per stereo frame (best repetition) and ratio to the reference:\n";

    for (const auto& [name, nsPerFrame] : best)
        std::cout << "  " << name << ": " << nsPerFrame << " ns, " << nsPerFrame / reference->second << "x\n";

    // The matched designs against the bilinear ones under the same settings.
    for (const auto& [matched, bilinear] : { std::pair { "g_AsB_AnalogueMatched", "b_Cuts24_ThreeBellsBoosted" },
                                             std::pair { "h_AsD_AnalogueMatched", "d_AsB_BandFrequencyEveryBlock" } })
        if (best.count (matched) != 0 && best.count (bilinear) != 0)
            std::cout << "  " << matched << " / " << bilinear << ": " << best.at (matched) / best.at (bilinear)
                      << "x\n";
}
} // namespace
} // namespace talven

int main (int argc, char** argv)
{
    using namespace talven;

    // 512 units and 1e9 make each kept figure nanoseconds per stereo frame.
    BestTimeReporter reporter ((double) blockSize, 1.0e9, printRatiosToReference);
    return runBenchmarks (argc, argv, reporter);
}
