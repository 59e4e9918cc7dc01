#pragma once

#include <juce_dsp/juce_dsp.h>

#include "dsp/CascadeShape.h"
#include "dsp/EqSettings.h"
#include "dsp/LaneKernel.h"
#include "dsp/ParameterSmoother.h"
#include "dsp/SectionDesign.h"

#include <array>

namespace talven
{
/** The equaliser's filter chain: high-pass cascade (four sections), low-pass cascade (four sections), three
    bell bands, then the output gain, for one or two channels.

    Every change is smoothed, whatever the host's block size: the parameters are followed on a fixed grid of
    control steps counted from prepare (about 1.3 ms each), each band's frequency (in octaves), gain (in dB)
    and Q (as its logarithm), each cut's corner (in octaves) and the output gain (in dB) by a ParameterSmoother
    of smoothingSeconds; at each step the sections are designed from the smoothed values and the filters move
    to them in straight lines over the next step. A value that changes on every block is followed as a moving
    target; the result depends only on the values in force at each control step, not on how the audio is split.
    A band switched off fades its gain to 0 dB; at 0 dB it rests, holding still, and it starts again from
    silence, so that switching it on never replays old audio. A cut's switch and slope cross-fade its sections (CascadeShape); sections
    out of use keep following the signal at the corner, so they come back without a transient. A corner that
    moves more than an octave at once (a preset, an A/B swap) is not swept: the cut fades out where it is, its
    sections glide unheard to the new corner, and it fades in there.

    With analogMatched the sections take their analogue-matched designs (SectionDesign::analogueMatched);
    switching it cross-fades every section between its two designs over the span of a slope change. The
    kernel keeps the input mix of some stages at 1 and takes no low mix on the bell stages: an input mix is
    carried by the output gain instead, and a design that needs a low mix where none is taken keeps its
    bilinear form.

    Settings that are not finite are ignored, field by field.

    Threads: one thread at a time. The processor's engine is used by the audio thread (and prepareToPlay
    while audio is stopped); the response graph owns a second engine on the message thread. Nothing here
    allocates after construction; prepare, setSettings and process work in place.
*/
class EqEngine
{
public:
    static constexpr int sectionsPerCascade = CascadeShape::numSections;
    /** Stages in chain order: high-pass sections 0..3, low-pass sections 4..7, bands 8..10 (the filters are
        linear, so the order changes nothing heard; grouped by kind, they let the kernel skip known products). */
    static constexpr int numStages = 2 * sectionsPerCascade + EqSettings::numBands;
    static constexpr int firstLowPassStage = sectionsPerCascade;
    static constexpr int firstBandStage = firstLowPassStage + sectionsPerCascade;
    /** The smoothers' averaging time: a change is at its steepest after this long and arrives after twice it;
        a switch or slope change cross-fades over twice this long. */
    static constexpr double smoothingSeconds = 0.018;
    /** The control step, rounded to a power of two in samples (64 at 44.1 and 48 kHz). */
    static constexpr double controlStepSeconds = 0.00133;
    /** The frequency a band or cut is designed at: from 20 Hz up to just below the Nyquist frequency. */
    static double limitFrequency (double frequency, double rate) noexcept;

    static_assert (numStages == LaneKernel::numStages, "the kernel runs exactly the chain's stages");
    static_assert (firstLowPassStage == LaneKernel::firstFullyMixedStage
                       && firstBandStage == LaneKernel::endOfFullyMixedStages,
                   "only high-pass sections and bells run where the kernel keeps the input mix at 1");

    EqEngine();
    EqEngine (EqEngine&&) = default;
    EqEngine& operator= (EqEngine&&) = default;

    /** Takes the sample rate (the block size and channel count need no storage here), zeroes every filter
        state and restarts the control grid; the next setSettings then applies at once, without smoothing. */
    void prepare (const juce::dsp::ProcessSpec& spec);

    /** The values in force from now on; the first snapshot after prepare applies at once. */
    void setSettings (const EqSettings& settings) noexcept;

    /** Filters channels 0 and 1 of the block in place, any length. With one channel, channel 1's states are
        left as they were. */
    void process (const juce::dsp::AudioBlock<float>& block) noexcept;

    /** The whole chain's response in dB at a frequency (clamped to 0..Nyquist), floored at -100 dB, from the
        designs of the latest settings (where the filters arrive once the smoothing is over). */
    double magnitudeDbAt (double frequency) const noexcept;

    double getSampleRate() const noexcept { return sampleRate; }
    double getOutputGain() const noexcept;
    const SectionDesign& getStageDesign (int stage) const noexcept { return staticDesigns()[(size_t) stage]; }

    /** Runs the filters with another of the available instruction sets (tests compare them). */
    void useInstructions (LaneKernel::Instructions instructions) noexcept { kernel.useInstructions (instructions); }

private:
    using Designs = std::array<SectionDesign, numStages>;

    /** What the smoothers head for, taken from the settings when they change. */
    struct Targets
    {
        std::array<double, EqSettings::numBands> bandOctave {}, bandGainDb {}, bandLogQ {};
        std::array<double, 2> cornerOctave {};
        std::array<CascadeShape::Sections, 2> cascades {};
        double outputGainDb = 0.0;
        double matched = 0.0;
    };

    struct BandSmoothers
    {
        ParameterSmoother octave, gainDb, logQ;
    };

    /** Takes the targets from the present settings (whole: every one, else what differs from those the targets
        were taken from last). */
    void updateTargets (bool whole) noexcept;
    const Designs& staticDesigns() const noexcept;
    SectionDesign designBand (const BandSettings& settings) const noexcept;
    /** A cut's sections at a corner already limited (0: untuned). */
    CascadeShape::Sections designCascade (bool isHighPass, double corner, int slope, bool enabled) const noexcept;

    /** Switches and slopes cross-fade over the smoothers' whole span. */
    int fadeSteps() const noexcept { return 2 * smoothingSteps - 1; }
    bool isHeard (size_t cut) const noexcept;
    /** Moves a cut's corner and shape one control step on; true when its sections need designing again. */
    bool stepCut (size_t cut) noexcept;
    void jumpToTargets() noexcept;
    void stepControl() noexcept;
    bool isAtRest() const noexcept;
    /** Whether each band, then each cut, is to be designed again. */
    static constexpr size_t numTuned = EqSettings::numBands + 2;
    using Tuned = std::array<bool, numTuned>;
    void redesign (const Tuned& which) noexcept;
    void redesignBand (size_t band, double g) noexcept;
    void redesignCut (size_t cut, double g) noexcept;
    /** The design heard at a stage: the bilinear one, cross-faded by `matched` (0..1) towards its matched
        variant where the kernel runs that at the stage. Inlined, as setStageDesign is: each is handed a
        design its caller has just written field by field, which a call would read back through memory, a
        stalled load at every control step. */
    forcedinline static SectionDesign designInUse (size_t stage, const SectionDesign& bilinear,
                                                   double matched) noexcept;
    /** designInUse where matched is above 0. The design comes as a copy, so that the caller's own stays in
        registers for the usual bilinear path (a reference to it would keep it in memory). */
    static SectionDesign crossFadedToMatched (size_t stage, SectionDesign bilinear, double matched) noexcept;
    forcedinline void setStageDesign (size_t stage, const SectionDesign& design) noexcept;
    void updateKernelGain() noexcept;

    double sampleRate = 44100.0;
    int controlStep = 64, smoothingSteps = 1, stepPhase = 0;
    // The latest settings, and those the targets were last taken from: the targets follow at the next
    // control step, so that a host's small blocks do not pay for targets no step uses.
    EqSettings current, targeted;
    Targets targets;
    bool settingsApplied = false, targetsPending = false;

    std::array<BandSmoothers, EqSettings::numBands> bandSmoothers;
    std::array<ParameterSmoother, 2> cornerSmoothers;
    std::array<CascadeShape, 2> cascades;
    std::array<bool, 2> cornerJumping {};
    ParameterSmoother outputGainDb, matchedAmount;
    // Where the filters are headed in the present control step, and the same as the kernel's coefficients;
    // the input mixes the kernel leaves at 1 are part of its gain.
    Designs designs;
    LaneKernel::StageCoefficients kernelValues[numStages] {};
    std::array<double, numStages> inputMixesInGain {};
    double kernelGain = 1.0, gainDbInKernel = 0.0, outputGainFactor = 1.0;
    unsigned int stagesChanged = 0; // a bit for each stage given new kernel values since the last move

    mutable Designs designsOfSettings;
    mutable bool designsOfSettingsStale = true;
    LaneKernel kernel;

    JUCE_DECLARE_NON_COPYABLE (EqEngine)
};
} // namespace talven
