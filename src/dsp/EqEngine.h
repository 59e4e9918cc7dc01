#pragma once

#include <juce_dsp/juce_dsp.h>

#include "dsp/EqSettings.h"
#include "dsp/LaneKernel.h"
#include "dsp/SectionDesign.h"

#include <array>

namespace talven
{
/** The equaliser's filter chain: high-pass cascade (four sections), three bell bands, low-pass cascade
    (four sections), then the output gain, for one or two channels.

    Designs and filter states are double precision. Every change glides: a new snapshot's coefficients and
    output gain are reached over glideSeconds, moving a little on every sample, so automation never steps and a
    switch crossfades. A cut section that leaves (switched off, or unused at a gentler slope) fades to its
    input and then becomes the identity; a high-pass section that comes sweeps its corner up from 0 Hz, where
    it is transparent, and a low-pass section fades in over its input. A band switched off fades out, then its band-pass rests at zero, so that switching it on
    again never replays old audio.

    Threads: one thread at a time. The processor's engine is used by the audio thread (and prepareToPlay
    while audio is stopped); the response graph owns a second engine on the message thread. Nothing here
    allocates after construction; prepare, setSettings and process work in place.
*/
class EqEngine
{
public:
    static constexpr int sectionsPerCascade = 4;
    /** Stages in chain order: high-pass sections 0..3, bands 4..6, low-pass sections 7..10. */
    static constexpr int numStages = 2 * sectionsPerCascade + EqSettings::numBands;
    static constexpr int firstBandStage = sectionsPerCascade;
    static constexpr int firstLowPassStage = firstBandStage + EqSettings::numBands;
    /** How long a change takes to arrive, whatever the block size. */
    static constexpr double glideSeconds = 0.015;

    static_assert (numStages == LaneKernel::numStages, "the kernel runs exactly the chain's stages");

    EqEngine();
    EqEngine (EqEngine&&) = default;
    EqEngine& operator= (EqEngine&&) = default;

    /** Takes the sample rate (the block size and channel count need no storage here), zeroes every filter
        state and sets every stage to the identity; the next setSettings then applies at once, without a glide. */
    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Redesigns every stage when the snapshot differs from the last one applied; the stages that changed glide
        to their new design. The first snapshot after prepare applies at once. */
    void setSettings (const EqSettings& settings) noexcept;

    /** Filters channels 0 and 1 of the block in place, any length. With one channel, channel 1's states are
        left as they were. */
    void process (const juce::dsp::AudioBlock<float>& block) noexcept;

    /** The whole chain's response in dB at a frequency (clamped to 0..Nyquist), floored at -100 dB, from the
        designs the filters run once their glides arrive. */
    double magnitudeDbAt (double frequency) const noexcept;

    double getSampleRate() const noexcept                             { return sampleRate; }
    double getOutputGain() const noexcept                             { return outputGain; }
    const EqSettings& getSettings() const noexcept                    { return current; }
    const SectionDesign& getStageDesign (int stage) const noexcept    { return designs[(size_t) stage]; }

    /** Runs the filters with another of the available instruction sets (tests compare them). */
    void useInstructions (LaneKernel::Instructions instructions) noexcept { kernel.useInstructions (instructions); }

private:
    using Designs = std::array<SectionDesign, numStages>;

    Designs design (const EqSettings& settings) const noexcept;
    SectionDesign designBand (const BandSettings& settings) const noexcept;
    void designCascade (Designs& into, int firstStage, bool isHighPass, float frequency, int slope, bool enabled) const noexcept;
    double limitFrequency (float frequency) const noexcept;
    bool cornerJumps (float from, bool wasEnabled, float to, bool isEnabled) const noexcept;
    void place (int stage, const SectionDesign& target) noexcept;
    void retarget (int stage, const SectionDesign& target, bool jump) noexcept;
    void fadeOut (int stage, const SectionDesign& from, const SectionDesign& next) noexcept;
    void fadeIn (int stage, const SectionDesign& target) noexcept;
    void setKernelStage (int stage, const SectionDesign& design) noexcept;
    void glideStage (int stage, const SectionDesign& target) noexcept;
    int runSegment (float* left, float* right, int numSamples) noexcept;
    void arrive (int slot) noexcept;

    double sampleRate = 44100.0;
    int glideSamples = 1;
    Designs designs;
    double outputGain = 1.0;
    EqSettings current;
    bool settingsApplied = false;

    // A cut section fading to its input, and what it glides to once it passes its input (the identity: nothing).
    std::array<bool, numStages> fadingOut {};
    Designs afterFade;
    // Samples left until each stage (and the output gain, last) reaches its design.
    std::array<int, numStages + 1> glideRemaining {};
    LaneKernel kernel;

    JUCE_DECLARE_NON_COPYABLE (EqEngine)
};
} // namespace talven
