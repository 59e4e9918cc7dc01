#include "dsp/EqEngine.h"

#include <algorithm>
#include <cmath>

namespace talven
{
namespace
{
/** Q of section k of a Butterworth filter of the given order. */
double butterworthQ (int order, int k) noexcept
{
    return 1.0 / (2.0 * std::cos ((double) (2 * k + 1) * juce::MathConstants<double>::pi / (double) (2 * order)));
}

/** Q is smoothed as its logarithm, so it must stay above zero. */
double limitQ (float q) noexcept
{
    return std::max ((double) q, 0.01);
}

/** A cut out of hearing: named, so that choosing between it and a cut's shape copies neither. */
constexpr CascadeShape::Sections outOfHearing {};

/** Whether the kernel holds a stage's input mix at 1 (the mix is then carried by the output gain). */
bool keepsInputWhole (size_t stage) noexcept
{
    return stage < (size_t) LaneKernel::firstFullyMixedStage || stage >= (size_t) LaneKernel::endOfFullyMixedStages;
}

void toKernel (const SectionDesign& design, LaneKernel::StageCoefficients& values) noexcept
{
    const auto damping = design.k + design.g;
    const auto normaliser = 1.0 / (1.0 + design.g * damping);
    values[LaneKernel::tuning] = design.g;
    values[LaneKernel::damping] = damping;
    values[LaneKernel::normaliser] = normaliser;
    values[LaneKernel::normalisedTuning] = design.g * normaliser;
    values[LaneKernel::inputMix] = design.inputMix;
    values[LaneKernel::bandMix] = design.bandMix;
    values[LaneKernel::lowMix] = design.lowMix;
}

/** Each float of wanted that is finite, the previous value where it is not. */
EqSettings finiteFields (EqSettings wanted, const EqSettings& previous) noexcept
{
    const auto keepFinite = [] (float& value, float fallback) {
        if (! std::isfinite (value))
            value = fallback;
    };

    for (size_t band = 0; band < wanted.bands.size(); ++band)
    {
        keepFinite (wanted.bands[band].frequency, previous.bands[band].frequency);
        keepFinite (wanted.bands[band].gainDb, previous.bands[band].gainDb);
        keepFinite (wanted.bands[band].q, previous.bands[band].q);
    }

    keepFinite (wanted.highPassFrequency, previous.highPassFrequency);
    keepFinite (wanted.lowPassFrequency, previous.lowPassFrequency);
    keepFinite (wanted.outputGainDb, previous.outputGainDb);
    return wanted;
}
} // namespace

//==============================================================================
EqEngine::EqEngine()
{
    prepare ({ sampleRate, 0, 2 });
}

void EqEngine::prepare (const juce::dsp::ProcessSpec& spec)
{
    if (spec.sampleRate > 0.0)
        sampleRate = spec.sampleRate;

    // A power of two near 1.33 ms, at least 16 samples.
    const auto wanted = controlStepSeconds * sampleRate;
    controlStep = 16;

    while (controlStep * 3 < (int) std::lround (wanted * 2.0))
        controlStep *= 2;

    smoothingSteps =
        std::clamp ((int) std::lround (smoothingSeconds * sampleRate / controlStep), 1, ParameterSmoother::maxLength);
    stepPhase = 0;
    kernel.reset();
    settingsApplied = targetsPending = false;
    designsOfSettingsStale = true;
}

void EqEngine::setSettings (const EqSettings& wanted) noexcept
{
    const auto settings = finiteFields (wanted, current);

    if (settingsApplied && settings == current)
        return;

    current = settings;
    designsOfSettingsStale = true;
    targetsPending = true;

    if (! settingsApplied)
    {
        settingsApplied = true;
        updateTargets (true);
        jumpToTargets();
    }
}

//==============================================================================
double EqEngine::limitFrequency (double frequency, double rate) noexcept
{
    return frequency < 20.0 ? 20.0 : std::min (frequency, 0.49 * rate);
}

void EqEngine::updateTargets (bool whole) noexcept
{
    const auto& settings = current;

    for (size_t band = 0; band < settings.bands.size(); ++band)
    {
        const auto& b = settings.bands[band];
        targets.bandOctave[band] = std::log2 (limitFrequency (b.frequency, sampleRate));
        targets.bandGainDb[band] = b.enabled ? (double) b.gainDb : 0.0;
        targets.bandLogQ[band] = std::log2 (limitQ (b.q));
    }

    targets.cornerOctave = { std::log2 (limitFrequency (settings.highPassFrequency, sampleRate)),
                             std::log2 (limitFrequency (settings.lowPassFrequency, sampleRate)) };
    targets.outputGainDb = settings.outputGainDb;
    targets.matched = settings.analogMatched ? 1.0 : 0.0;

    // The shapes need no tuning (the smoothed corner gives it), so they change only with a slope or a switch.
    if (whole || settings.highPassSlope != targeted.highPassSlope
        || settings.highPassEnabled != targeted.highPassEnabled)
        targets.cascades[0] = designCascade (true, 0.0, settings.highPassSlope, settings.highPassEnabled);

    if (whole || settings.lowPassSlope != targeted.lowPassSlope || settings.lowPassEnabled != targeted.lowPassEnabled)
        targets.cascades[1] = designCascade (false, 0.0, settings.lowPassSlope, settings.lowPassEnabled);

    targeted = settings;
}

SectionDesign EqEngine::designBand (const BandSettings& settings) const noexcept
{
    return SectionDesign::bell (limitFrequency (settings.frequency, sampleRate),
                                settings.enabled ? (double) settings.gainDb : 0.0, limitQ (settings.q), sampleRate);
}

CascadeShape::Sections EqEngine::designCascade (bool isHighPass, double corner, int slope, bool enabled) const noexcept
{
    const auto order = EqSettings::slopeOrder (slope);
    CascadeShape::Sections into;

    for (int section = 0; section < sectionsPerCascade; ++section)
    {
        auto& stage = into[(size_t) section];

        if (! enabled || section >= std::max (1, order / 2))
            stage = {};
        else if (order == 1)
            stage = SectionDesign::firstOrderCut (isHighPass, corner, sampleRate);
        else
            stage = SectionDesign::secondOrderCut (isHighPass, corner, butterworthQ (order, section), sampleRate);
    }

    return into;
}

const EqEngine::Designs& EqEngine::staticDesigns() const noexcept
{
    if (designsOfSettingsStale)
    {
        const auto highPass = designCascade (true, limitFrequency (current.highPassFrequency, sampleRate),
                                             current.highPassSlope, current.highPassEnabled);
        const auto lowPass = designCascade (false, limitFrequency (current.lowPassFrequency, sampleRate),
                                            current.lowPassSlope, current.lowPassEnabled);
        std::copy (highPass.begin(), highPass.end(), designsOfSettings.begin());
        std::copy (lowPass.begin(), lowPass.end(), designsOfSettings.begin() + firstLowPassStage);

        for (int band = 0; band < EqSettings::numBands; ++band)
            designsOfSettings[(size_t) (firstBandStage + band)] = designBand (current.bands[(size_t) band]);

        for (size_t stage = 0; stage < designsOfSettings.size(); ++stage)
            designsOfSettings[stage] = designInUse (stage, designsOfSettings[stage], current.analogMatched ? 1.0 : 0.0);

        designsOfSettingsStale = false;
    }

    return designsOfSettings;
}

double EqEngine::getOutputGain() const noexcept
{
    return juce::Decibels::decibelsToGain ((double) current.outputGainDb);
}

//==============================================================================
void EqEngine::jumpToTargets() noexcept
{
    matchedAmount.reset (targets.matched, smoothingSteps);

    for (size_t band = 0; band < bandSmoothers.size(); ++band)
    {
        bandSmoothers[band].octave.reset (targets.bandOctave[band], smoothingSteps);
        bandSmoothers[band].gainDb.reset (targets.bandGainDb[band], smoothingSteps);
        bandSmoothers[band].logQ.reset (targets.bandLogQ[band], smoothingSteps);
    }

    for (size_t cut = 0; cut < cornerSmoothers.size(); ++cut)
    {
        cornerSmoothers[cut].reset (targets.cornerOctave[cut], smoothingSteps);
        cascades[cut].reset (targets.cascades[cut], fadeSteps());
        cornerJumping[cut] = false;
    }

    Tuned everything;
    everything.fill (true);
    redesign (everything);

    outputGainDb.reset (targets.outputGainDb, smoothingSteps);
    updateKernelGain();
    targetsPending = false;

    for (int stage = 0; stage < numStages; ++stage)
        kernel.setStage (stage, kernelValues[stage]);

    stagesChanged = 0;

    kernel.setGain (kernelGain);
}

bool EqEngine::isAtRest() const noexcept
{
    const auto resting = [] (const auto& smoother) { return smoother.isAtRest(); };
    return ! targetsPending && kernel.samplesLeftInMove() == 0 && outputGainDb.isAtRest() && matchedAmount.isAtRest()
           && cornerJumping == std::array<bool, 2> {}
           && std::all_of (cornerSmoothers.begin(), cornerSmoothers.end(), resting)
           && std::all_of (cascades.begin(), cascades.end(), resting)
           && std::all_of (bandSmoothers.begin(), bandSmoothers.end(), [] (const BandSmoothers& band) {
                  return band.octave.isAtRest() && band.gainDb.isAtRest() && band.logQ.isAtRest();
              });
}

SectionDesign EqEngine::designInUse (size_t stage, const SectionDesign& bilinear, double matched) noexcept
{
    return matched <= 0.0 ? bilinear : crossFadedToMatched (stage, bilinear, matched);
}

SectionDesign EqEngine::crossFadedToMatched (size_t stage, SectionDesign bilinear, double matched) noexcept
{
    // Where the gain carries the input mix, a matched design whose input mix is not above 0 cannot run.
    const auto analogue = bilinear.analogueMatched();
    const auto runs = ! keepsInputWhole (stage) || analogue.inputMix > 0.0;
    return SectionDesign::between (bilinear, runs ? analogue : bilinear, matched);
}

void EqEngine::setStageDesign (size_t stage, const SectionDesign& design) noexcept
{
    designs[stage] = design;
    auto run = design;
    inputMixesInGain[stage] = 1.0;

    if (keepsInputWhole (stage) && design.inputMix != 1.0)
    {
        inputMixesInGain[stage] = design.inputMix;
        run.bandMix /= design.inputMix;
        run.lowMix /= design.inputMix;
        run.inputMix = 1.0;
    }

    toKernel (run, kernelValues[stage]);
    stagesChanged |= 1u << stage;
}

void EqEngine::updateKernelGain() noexcept
{
    // The power of ten is worked out again only when the smoothed gain has moved: while bands and corners
    // move, it mostly stays where it is.
    if (outputGainDb.getValue() != gainDbInKernel)
    {
        gainDbInKernel = outputGainDb.getValue();
        outputGainFactor = juce::Decibels::decibelsToGain (gainDbInKernel);
    }

    kernelGain = outputGainFactor;

    for (const auto mix : inputMixesInGain)
        kernelGain *= mix;
}

void EqEngine::redesign (const Tuned& which) noexcept
{
    // The tunings first, all together: each waits on two divisions, which overlap when nothing comes between.
    std::array<double, numTuned> tunings {};

    for (size_t i = 0; i < numTuned; ++i)
    {
        if (which[i])
        {
            const auto& octave =
                i < bandSmoothers.size() ? bandSmoothers[i].octave : cornerSmoothers[i - bandSmoothers.size()];
            tunings[i] = SectionDesign::tuning (std::exp2 (octave.getValue()), sampleRate);
        }
    }

    for (size_t band = 0; band < bandSmoothers.size(); ++band)
        if (which[band])
            redesignBand (band, tunings[band]);

    for (size_t cut = 0; cut < cornerSmoothers.size(); ++cut)
        if (which[bandSmoothers.size() + cut])
            redesignCut (cut, tunings[bandSmoothers.size() + cut]);
}

void EqEngine::redesignBand (size_t band, double g) noexcept
{
    const auto& smoothers = bandSmoothers[band];
    const auto stage = (size_t) firstBandStage + band;
    const auto bell =
        SectionDesign::bellAtTuning (g, smoothers.gainDb.getValue(), std::exp2 (smoothers.logQ.getValue()));
    auto design = designInUse (stage, bell, matchedAmount.getValue());

    // A band at 0 dB rests: tuned to 0 Hz, its filter holds still, whatever comes in. Leaving rest, it starts
    // from silence, never from what it held when it stopped.
    if (design.isIdentity())
        design.g = 0.0;
    else if (designs[stage].isIdentity())
        kernel.clearStage ((int) stage);

    setStageDesign (stage, design);
}

void EqEngine::redesignCut (size_t cut, double g) noexcept
{
    const auto& shape = cascades[cut].getShape();
    const auto first = cut == 0 ? (size_t) 0 : (size_t) firstLowPassStage;

    for (size_t section = 0; section < shape.size(); ++section)
    {
        auto design = shape[section];
        design.g = g;
        const auto stage = first + section;
        // A section out of use is not heard: it follows the corner a control step at a time instead of gliding,
        // so that it costs the filters nothing extra while the corner moves.
        const auto unheard = design.isIdentity() && designs[stage].isIdentity();
        setStageDesign (stage, designInUse (stage, design, matchedAmount.getValue()));

        if (unheard)
        {
            kernel.setStage ((int) stage, kernelValues[stage]);
            stagesChanged &= ~(1u << stage);
        }
    }
}

bool EqEngine::isHeard (size_t cut) const noexcept
{
    const auto& shape = cascades[cut].getShape();
    return std::any_of (shape.begin(), shape.end(),
                        [] (const SectionDesign& section) { return ! section.isIdentity(); });
}

bool EqEngine::stepCut (size_t cut) noexcept
{
    auto& corner = cornerSmoothers[cut];
    auto& cascade = cascades[cut];
    const auto target = targets.cornerOctave[cut];
    const auto cornerBefore = corner.getValue();

    if (targetsPending)
    {
        // Unheard, the corner goes straight to where it is wanted. A corner swept more than an octave at once
        // would ring past any tone on its way: the cut fades out where it is and comes back at its new corner.
        if (! isHeard (cut))
            corner.reset (target, smoothingSteps);

        cornerJumping[cut] = cornerJumping[cut] || std::abs (target - corner.getValue()) > 1.0;
        cascade.setTarget (cornerJumping[cut] ? outOfHearing : targets.cascades[cut]);
    }

    // Faded out, the sections glide to the new corner unheard and settle there before the cut comes back.
    const auto fadedOut = cornerJumping[cut] && ! isHeard (cut);

    if (! cornerJumping[cut] || fadedOut)
        corner.step (target);

    if (fadedOut && corner.isAtRest())
    {
        cornerJumping[cut] = false;
        cascade.setTarget (targets.cascades[cut]);
    }

    const auto reshaped = ! cascade.isAtRest();
    cascade.step();
    return reshaped || corner.getValue() != cornerBefore;
}

void EqEngine::stepControl() noexcept
{
    if (! settingsApplied || isAtRest())
        return;

    // Settings that came with several blocks inside one step count only as the last of them.
    if (targetsPending)
        updateTargets (false);

    // Only what moved is designed again.
    const auto matchedBefore = matchedAmount.getValue();
    const auto rematched = matchedAmount.step (targets.matched) != matchedBefore;

    Tuned moved {};

    for (size_t band = 0; band < bandSmoothers.size(); ++band)
    {
        auto& smoothers = bandSmoothers[band];
        const auto stepped = [&] (ParameterSmoother& smoother, double target) {
            const auto before = smoother.getValue();
            return smoother.step (target) != before;
        };

        const auto octaveMoved = stepped (smoothers.octave, targets.bandOctave[band]);
        const auto gainMoved = stepped (smoothers.gainDb, targets.bandGainDb[band]);
        const auto qMoved = stepped (smoothers.logQ, targets.bandLogQ[band]);
        moved[band] = octaveMoved || gainMoved || qMoved || rematched;
    }

    for (size_t cut = 0; cut < cascades.size(); ++cut)
        moved[EqSettings::numBands + cut] = stepCut (cut) || rematched;

    redesign (moved);

    outputGainDb.step (targets.outputGainDb);
    updateKernelGain();
    targetsPending = false;
    kernel.move (kernelValues, kernelGain, controlStep, stagesChanged);
    stagesChanged = 0;
}

//==============================================================================
void EqEngine::process (const juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto numChannels = std::min (block.getNumChannels(), (size_t) 2);
    const auto numSamples = (int) block.getNumSamples();

    if (numChannels == 0 || numSamples == 0)
        return;

    auto* left = block.getChannelPointer (0);
    auto* right = numChannels > 1 ? block.getChannelPointer (1) : nullptr;

    for (int done = 0; done < numSamples;)
    {
        if (stepPhase == 0)
            stepControl();

        // At rest the control steps change nothing, so the block runs in one go; otherwise up to the next step.
        auto length = numSamples - done;

        if (! isAtRest())
            length = std::min (length, controlStep - stepPhase);

        kernel.run (left + done, right != nullptr ? right + done : nullptr, length);
        stepPhase = (stepPhase + length) % controlStep;
        done += length;
    }
}

//==============================================================================
double EqEngine::magnitudeDbAt (double frequency) const noexcept
{
    const auto f = juce::jlimit (0.0, sampleRate * 0.5, frequency);
    // One sine serves the whole chain: the graph evaluates this for every pixel column on every paint.
    const auto halfAngleSine = std::sin (juce::MathConstants<double>::pi * f / sampleRate);
    const auto phi = halfAngleSine * halfAngleSine;
    auto power = 1.0;

    for (const auto& stage : staticDesigns())
        power *= stage.powerAt (phi);

    return juce::Decibels::gainToDecibels (std::sqrt (power) * getOutputGain());
}
} // namespace talven
