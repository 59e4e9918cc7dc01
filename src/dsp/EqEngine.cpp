#include "dsp/EqEngine.h"

#include <algorithm>
#include <cmath>

namespace talven
{
namespace
{
constexpr int outputGainSlot = EqEngine::numStages;

/** Filter order of a slope choice: 6, 12, 24, 48 dB per octave. */
int cascadeOrder (int slope) noexcept
{
    constexpr int orders[] { 1, 2, 4, 8 };
    return orders[juce::jlimit (0, 3, slope)];
}

/** Q of section k of a Butterworth filter of the given order. */
double butterworthQ (int order, int k) noexcept
{
    return 1.0 / (2.0 * std::cos ((double) (2 * k + 1) * juce::MathConstants<double>::pi / (double) (2 * order)));
}

double decibelsToGain (float decibels) noexcept
{
    return juce::Decibels::decibelsToGain ((double) decibels);
}

void toKernel (const SectionDesign& design, LaneKernel::StageCoefficients& values) noexcept
{
    values[LaneKernel::b0] = design.b0;
    values[LaneKernel::b1] = design.b1;
    values[LaneKernel::b2] = design.b2;
    values[LaneKernel::negA1] = -design.a1;
    values[LaneKernel::negA2] = -design.a2;
    values[LaneKernel::wet] = design.wet;
    values[LaneKernel::dry] = design.dry;
}

bool isBand (int stage) noexcept
{
    return stage >= EqEngine::firstBandStage && stage < EqEngine::firstLowPassStage;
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

    glideSamples = std::max (1, juce::roundToInt (glideSeconds * sampleRate));
    kernel.reset();

    for (int stage = 0; stage < numStages; ++stage)
        place (stage, {});

    outputGain = 1.0;
    kernel.setGain (outputGain);
    glideRemaining = {};
    settingsApplied = false;
}

void EqEngine::setSettings (const EqSettings& settings) noexcept
{
    if (settingsApplied && settings == current)
        return;

    const auto glide = settingsApplied;
    const auto previous = current;
    current = settings;
    settingsApplied = true;

    const auto targets = design (settings);
    const bool jumps[] { cornerJumps (previous.highPassFrequency, previous.highPassEnabled, settings.highPassFrequency, settings.highPassEnabled),
                         cornerJumps (previous.lowPassFrequency, previous.lowPassEnabled, settings.lowPassFrequency, settings.lowPassEnabled) };

    for (int stage = 0; stage < numStages; ++stage)
    {
        const auto& target = targets[(size_t) stage];

        if (! glide)
            place (stage, target);
        else if (target != designs[(size_t) stage])
            retarget (stage, target, ! isBand (stage) && jumps[stage < firstBandStage ? 0 : 1]);
    }

    const auto gain = decibelsToGain (settings.outputGainDb);

    if (gain != outputGain || ! glide)
    {
        outputGain = gain;

        if (glide)
        {
            kernel.glideGain (gain, glideSamples);
            glideRemaining[(size_t) outputGainSlot] = glideSamples;
        }
        else
        {
            kernel.setGain (gain);
            glideRemaining[(size_t) outputGainSlot] = 0;
        }
    }
}

bool EqEngine::cornerJumps (float from, bool wasEnabled, float to, bool isEnabled) const noexcept
{
    const auto a = limitFrequency (from), b = limitFrequency (to);
    return wasEnabled && isEnabled && std::max (a, b) > 2.0 * std::min (a, b);
}

void EqEngine::place (int stage, const SectionDesign& target) noexcept
{
    designs[(size_t) stage] = target;
    fadingOut[(size_t) stage] = false;
    setKernelStage (stage, target);
    glideRemaining[(size_t) stage] = 0;
}

void EqEngine::retarget (int stage, const SectionDesign& target, bool jump) noexcept
{
    const auto previous = designs[(size_t) stage];
    designs[(size_t) stage] = target;
    const SectionDesign identity;

    // Bands glide straight: their band-pass follows the signal whatever it weighs. A cut section leaves by
    // fading to its input (a corner swept past a tone would ring louder than either end) and comes by fading
    // in; a corner that moves more than an octave does both.
    if (isBand (stage))
        glideStage (stage, target);
    else if (fadingOut[(size_t) stage])
        afterFade[(size_t) stage] = target;
    else if (target == identity || jump)
        fadeOut (stage, previous, target);
    else if (previous == identity)
        fadeIn (stage, target);
    else
        glideStage (stage, target);
}

void EqEngine::fadeOut (int stage, const SectionDesign& from, const SectionDesign& next) noexcept
{
    fadingOut[(size_t) stage] = true;
    afterFade[(size_t) stage] = next;
    glideStage (stage, from.bypassed());
}

void EqEngine::fadeIn (int stage, const SectionDesign& target) noexcept
{
    // A high-pass sweeps its corner up from 0 Hz, where it is transparent. A low-pass swept down from Nyquist
    // would ring past any tone above its corner: it fades in over its input from rest instead.
    if (target.isHighPass())
    {
        setKernelStage (stage, target.transparentLimit());
    }
    else
    {
        setKernelStage (stage, target.bypassed());
        kernel.clearStageOutput (stage);
    }

    glideStage (stage, target);
}

void EqEngine::setKernelStage (int stage, const SectionDesign& design) noexcept
{
    LaneKernel::StageCoefficients values;
    toKernel (design, values);
    kernel.setStage (stage, values);
}

void EqEngine::glideStage (int stage, const SectionDesign& target) noexcept
{
    LaneKernel::StageCoefficients values;
    toKernel (target, values);
    kernel.glideStage (stage, values, glideSamples);
    glideRemaining[(size_t) stage] = glideSamples;
}

//==============================================================================
double EqEngine::limitFrequency (float frequency) const noexcept
{
    return frequency < 20.0f ? 20.0 : std::min ((double) frequency, 0.49 * sampleRate);
}

EqEngine::Designs EqEngine::design (const EqSettings& settings) const noexcept
{
    Designs into;

    for (int band = 0; band < EqSettings::numBands; ++band)
        into[(size_t) (firstBandStage + band)] = designBand (settings.bands[(size_t) band]);

    designCascade (into, 0, true, settings.highPassFrequency, settings.highPassSlope, settings.highPassEnabled);
    designCascade (into, firstLowPassStage, false, settings.lowPassFrequency, settings.lowPassSlope, settings.lowPassEnabled);
    return into;
}

SectionDesign EqEngine::designBand (const BandSettings& settings) const noexcept
{
    const auto bell = SectionDesign::bell (limitFrequency (settings.frequency), (double) settings.gainDb,
                                           (double) settings.q, sampleRate);

    // A band switched off keeps the poles it would have, so that switching it on fades only its input in.
    return settings.enabled ? bell : SectionDesign::restingBell (bell);
}

void EqEngine::designCascade (Designs& into, int firstStage, bool isHighPass, float frequency, int slope, bool enabled) const noexcept
{
    const auto order = cascadeOrder (slope);
    const auto corner = limitFrequency (frequency);

    for (int section = 0; section < sectionsPerCascade; ++section)
    {
        auto& stage = into[(size_t) (firstStage + section)];

        if (! enabled || section >= std::max (1, order / 2))
            stage = {};
        else if (order == 1)
            stage = SectionDesign::firstOrderCut (isHighPass, corner, sampleRate);
        else
            stage = SectionDesign::secondOrderCut (isHighPass, corner, butterworthQ (order, section), sampleRate);
    }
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
        const auto length = runSegment (left + done, right != nullptr ? right + done : nullptr, numSamples - done);
        done += length;
    }
}

int EqEngine::runSegment (float* left, float* right, int numSamples) noexcept
{
    // Up to the next moment a glide arrives, so that it lands exactly on its design.
    auto length = numSamples;

    for (const auto remaining : glideRemaining)
        if (remaining > 0)
            length = std::min (length, remaining);

    kernel.run (left, right, length);

    for (int slot = 0; slot <= numStages; ++slot)
    {
        auto& remaining = glideRemaining[(size_t) slot];

        if (remaining > 0)
        {
            remaining -= length;

            if (remaining == 0)
                arrive (slot);
        }
    }

    return length;
}

void EqEngine::arrive (int slot) noexcept
{
    if (slot == outputGainSlot)
    {
        kernel.setGain (outputGain);
        return;
    }

    if (fadingOut[(size_t) slot])
    {
        // Faded out: the section becomes the identity, which needs the input history as its output history.
        fadingOut[(size_t) slot] = false;
        setKernelStage (slot, {});
        kernel.alignStageOutputWithInput (slot);

        if (afterFade[(size_t) slot] != SectionDesign {})
            fadeIn (slot, afterFade[(size_t) slot]);

        return;
    }

    setKernelStage (slot, designs[(size_t) slot]);

    // A band faded out rests: its band-pass no longer takes input and forgets what it held.
    if (isBand (slot) && designs[(size_t) slot] == SectionDesign::restingBell (designs[(size_t) slot]))
        kernel.clearStageOutput (slot);
}

//==============================================================================
double EqEngine::magnitudeDbAt (double frequency) const noexcept
{
    const auto f = juce::jlimit (0.0, sampleRate * 0.5, frequency);
    // One sine serves the whole chain: the graph evaluates this for every pixel column on every paint.
    const auto halfAngleSine = std::sin (juce::MathConstants<double>::pi * f / sampleRate);
    const auto phi = halfAngleSine * halfAngleSine;
    auto power = 1.0;

    for (const auto& stage : designs)
        power *= stage.powerAt (phi);

    return juce::Decibels::gainToDecibels (std::sqrt (power) * outputGain);
}
} // namespace talven
