/*
 * Builds the parameter table in host order once, and derives from it the ID list, the lookup by
 * ID, the APVTS layout and the default settings record. Each is a function-local static filled by
 * a lambda on first call, so later calls return the same object, and the derived ones call
 * parameterSpecs, which builds itself first whichever is called first.
 */
#include "core/ParameterLayout.h"

namespace talven
{
juce::String bandParameterId (int bandNumber, const juce::String& suffix)
{
    return "band" + juce::String (bandNumber) + suffix;
}

const juce::StringArray& slopeChoices()
{
    static const juce::StringArray choices = [] {
        juce::StringArray texts;

        // Each slope order becomes 6 dB per order of slope; for example, order 2 gives "12
        // dB/oct".
        for (const auto order : EqSettings::slopeOrders)
            texts.add (juce::String (6 * order) + " dB/oct");

        return texts;
    }();
    return choices;
}

const std::array<ParameterSpec, numParameters>& parameterSpecs()
{
    static const std::array<ParameterSpec, numParameters> specs = [] {
        using namespace ParamIndex;
        using Spec = ParameterSpec;
        constexpr float defaultBandFrequencies[] { 120.0f, 1000.0f, 5000.0f };
        // Guarantees one default frequency per band.
        static_assert (std::size (defaultBandFrequencies) == numBands);
        constexpr int defaultSlope = 1; // "12 dB/oct"

        std::array<ParameterSpec, numParameters> table;

        for (int band = 1; band <= numBands; ++band)
        {
            // For example, band 2 with "_gain" gives "band2_gain".
            const auto id = [band] (const char* suffix) { return bandParameterId (band, suffix); };
            const auto name = "Band " + juce::String (band);
            // Rows go through the ParamIndex helpers, so band n fills slots 4(n - 1) to 4(n - 1) +
            // 3; band 2's gain lands at 5.
            table[(size_t) bandFreq (band)] =
                Spec::number (id (BandSuffix::frequency), name + " Freq", ParameterUnit::hertz, { 20.0f, 20000.0f },
                              0.0f, 1000.0f, defaultBandFrequencies[band - 1]);
            table[(size_t) bandGain (band)] =
                Spec::number (id (BandSuffix::gain), name + " Gain", ParameterUnit::decibels, { -18.0f, 18.0f }, 0.01f,
                              std::nullopt, 0.0f);
            table[(size_t) bandQ (band)] =
                Spec::number (id (BandSuffix::q), name + " Q", ParameterUnit::none, { 0.3f, 10.0f }, 0.0f, 1.0f, 1.0f);
            table[(size_t) bandEnable (band)] = Spec::toggle (id (BandSuffix::enable), name + " Enable", true);
        }

        // The cut rows follow at 12 to 17, the output gain at 18 and the analyser at 19, so all
        // twenty slots are written.
        table[hpfFreq] =
            Spec::number ("hpf_freq", "HPF Freq", ParameterUnit::hertz, { 20.0f, 1000.0f }, 0.0f, 200.0f, 20.0f);
        table[hpfSlope] = Spec::choice ("hpf_slope", "HPF Slope", slopeChoices(), defaultSlope);
        table[hpfEnable] = Spec::toggle ("hpf_enable", "HPF Enable", false);
        table[lpfFreq] =
            Spec::number ("lpf_freq", "LPF Freq", ParameterUnit::hertz, { 1000.0f, 22000.0f }, 0.0f, 6000.0f, 22000.0f);
        table[lpfSlope] = Spec::choice ("lpf_slope", "LPF Slope", slopeChoices(), defaultSlope);
        table[lpfEnable] = Spec::toggle ("lpf_enable", "LPF Enable", false);
        table[outputGain] = Spec::number ("output_gain", "Output Gain", ParameterUnit::decibels, { -24.0f, 24.0f },
                                          0.01f, std::nullopt, 0.0f);
        table[analyzerEnable] = Spec::toggle ("analyzer_enable", "Analyzer", true);
        return table;
    }();

    return specs;
}

// A linear scan of the twenty rows returns the first exact match, or nullptr when none matches,
// which callers must check.
const ParameterSpec* findParameterSpec (const juce::String& id)
{
    for (const auto& spec : parameterSpecs())
        if (spec.id == id)
            return &spec;

    return nullptr;
}

const std::array<juce::String, numParameters>& parameterIds()
{
    static const std::array<juce::String, numParameters> ids = [] {
        std::array<juce::String, numParameters> result;

        for (size_t i = 0; i < result.size(); ++i)
            result[i] = parameterSpecs()[i].id;

        return result;
    }();

    return ids;
}

// index must be a ParamIndex value, from 0 to numParameters - 1.
const juce::String& parameterId (int index)
{
    return parameterIds()[(size_t) index];
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    // Parameters are added in table order, which becomes the host order.
    for (const auto& spec : parameterSpecs())
        layout.add (spec.createParameter());

    return layout;
}

const EqSettings& defaultEqSettings()
{
    // Defaults pass through setFromPlainValue like live values, so a toggle defaulting on becomes
    // true and the slope default becomes the integer 1.
    static const auto defaults =
        eqSettingsFrom ([] (int index) { return parameterSpecs()[(size_t) index].defaultValue; });
    return defaults;
}
} // namespace talven
