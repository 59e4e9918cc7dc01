#pragma once

#include <juce_dsp/juce_dsp.h>

#include "dsp/EqSettings.h"

#include <array>

/** The equaliser's filter chain: high-pass cascade (four sections), three bell bands, low-pass cascade
    (four sections), then the output gain, for one or two channels.

    Every stage's numbers live in a juce::dsp::IIR::Coefficients<float> object, created once and afterwards
    only overwritten in place. The samples run through a copy of those numbers packed for a kernel that
    advances all eleven sections of both channels together, section k working on the sample k steps behind
    section 0; the result equals running each stage's own JUCE filter over the block, stage after stage.

    Threads: one thread at a time. The processor's engine is used by the audio thread (and prepareToPlay
    while audio is stopped); the response graph owns a second engine on the message thread. Only the
    constructor allocates (the coefficient objects); prepare, setSettings and process work in place.
*/
class EqEngine
{
public:
    using Coefficients = juce::dsp::IIR::Coefficients<float>;

    static constexpr int sectionsPerCascade = 4;
    /** Stages in chain order: high-pass sections 0..3, bands 4..6, low-pass sections 7..10. */
    static constexpr int numStages = 2 * sectionsPerCascade + EqSettings::numBands;
    static constexpr int firstBandStage = sectionsPerCascade;
    static constexpr int firstLowPassStage = firstBandStage + EqSettings::numBands;

    EqEngine();
    EqEngine (EqEngine&&) = default;
    EqEngine& operator= (EqEngine&&) = default;

    /** Takes the sample rate (the block size and channel count need no storage here), zeroes every filter
        state and sets every stage to the identity; the next setSettings then applies unconditionally. */
    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Redesigns every stage when the snapshot differs from the last one applied (or none was applied since
        prepare). Filter states are kept, so a change takes effect as a step at the next sample. */
    void setSettings (const EqSettings& settings) noexcept;

    /** Filters channels 0 and 1 of the block in place, any length. With one channel, channel 1's states are
        left as they were. */
    void process (const juce::dsp::AudioBlock<float>& block) noexcept;

    /** The whole chain's response in dB at a frequency (clamped to 0..Nyquist), floored at -100 dB. */
    double magnitudeDbAt (double frequency) const noexcept;

    double getSampleRate() const noexcept                           { return sampleRate; }
    float getOutputGain() const noexcept                            { return outputGain; }
    const EqSettings& getSettings() const noexcept                  { return current; }
    const Coefficients& getStageCoefficients (int stage) const noexcept { return *stages[(size_t) stage]; }

private:
    // Lanes of the packed kernel: stage k, channel c is lane 2k + c; the last two lanes are an idle stage.
    static constexpr int numLanes = 24;

    struct alignas (16) LaneArray
    {
        float values[numLanes];
    };

    void apply (const EqSettings& settings) noexcept;
    void designBand (int band, const BandSettings& settings) noexcept;
    void designCascade (int firstStage, bool isHighPass, float frequency, int slope, bool enabled) noexcept;
    void setBandRunning (int band, bool shouldRun) noexcept;
    void packCoefficients() noexcept;
    void runLanes (float* left, float* right, int numSamples) noexcept;
    float limitFrequency (float frequency) const noexcept;

    double sampleRate = 44100.0;
    std::array<Coefficients::Ptr, numStages> stages;
    float outputGain = 1.0f;
    EqSettings current;
    bool settingsApplied = false;

    LaneArray b0 {}, b1 {}, b2 {}, a1 {}, a2 {};
    LaneArray state1 {}, state2 {};

    // A disabled band does not run: its lanes hold zero state under identity numbers (an exact pass-through)
    // while the state it stopped with waits here for the band to be switched on again.
    std::array<bool, EqSettings::numBands> bandRunning {};
    std::array<std::array<float, 4>, EqSettings::numBands> heldBandState {};

    JUCE_DECLARE_NON_COPYABLE (EqEngine)
};
