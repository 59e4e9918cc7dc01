#include "presets/FactoryPresets.h"

#include "core/ParameterLayout.h"

namespace talven
{
namespace
{
CutFilterPreset highPassOf (const EqSettings& settings)
{
    return { settings.highPassFrequency, settings.highPassSlope, settings.highPassEnabled };
}

CutFilterPreset lowPassOf (const EqSettings& settings)
{
    return { settings.lowPassFrequency, settings.lowPassSlope, settings.lowPassEnabled };
}

EqSettings settingsOf (const FactoryPreset& preset)
{
    EqSettings settings;
    settings.bands = preset.bands;
    settings.highPassFrequency = preset.highPass.frequency;
    settings.highPassSlope = preset.highPass.slope;
    settings.highPassEnabled = preset.highPass.on;
    settings.lowPassFrequency = preset.lowPass.frequency;
    settings.lowPassSlope = preset.lowPass.slope;
    settings.lowPassEnabled = preset.lowPass.on;
    settings.outputGainDb = preset.outputGain;
    return settings;
}

void setParameter (juce::AudioProcessorValueTreeState& state, const juce::String& id, float value)
{
    if (auto* parameter = state.getParameter (id))
        parameter->setValueNotifyingHost (
            parameter->convertTo0to1 (parameter->getNormalisableRange().snapToLegalValue (value)));
}
} // namespace

const std::array<FactoryPreset, 10>& getFactoryPresets()
{
    static const std::array<FactoryPreset, 10> presets = [] {
        // Every preset starts from the parameters' defaults and changes only what its row lists.
        const auto& base = defaultEqSettings();
        const auto& [band1Base, band2Base, band3Base] = base.bands;
        const auto highPassBase = highPassOf (base);
        const auto lowPassBase = lowPassOf (base);

        const auto makePreset = [&base] (const char* name, BandPreset band1, BandPreset band2, BandPreset band3,
                                         CutFilterPreset highPass, CutFilterPreset lowPass) {
            return FactoryPreset { name, "Presets", { band1, band2, band3 }, highPass, lowPass, base.outputGainDb };
        };

        return std::array<FactoryPreset, 10> {
            makePreset ("Default", band1Base, band2Base, band3Base, highPassBase, lowPassBase),
            makePreset ("Vocal", { 200.0f, -1.5f, 1.0f, true }, band2Base, { 5000.0f, 2.0f, 0.9f, true },
                        { 100.0f, 2, true }, lowPassBase),
            makePreset ("Warm", { 120.0f, 2.0f, 0.8f, true }, band2Base, { 6000.0f, -1.5f, 0.8f, true }, highPassBase,
                        lowPassBase),
            makePreset ("Bright", { 120.0f, -1.0f, 0.8f, true }, band2Base, { 5000.0f, 2.5f, 0.8f, true }, highPassBase,
                        lowPassBase),
            makePreset ("Presence", band1Base, band2Base, { 4000.0f, 3.0f, 1.0f, true }, highPassBase, lowPassBase),
            makePreset ("De-Mud", band1Base, { 300.0f, -3.0f, 1.4f, true }, band3Base, highPassBase, lowPassBase),
            makePreset ("Bass Tighten", { 80.0f, 1.5f, 0.9f, true }, { 300.0f, -2.0f, 1.2f, true }, band3Base,
                        { 40.0f, 2, true }, lowPassBase),
            makePreset ("Low Cut", band1Base, band2Base, band3Base, { 100.0f, 2, true }, lowPassBase),
            makePreset ("High Tame", band1Base, band2Base, band3Base, highPassBase, { 12000.0f, 2, true }),
            makePreset ("Master Glue", { 100.0f, 0.8f, 0.7f, true }, band2Base, { 7000.0f, 0.8f, 0.7f, true },
                        highPassBase, lowPassBase),
        };
    }();

    return presets;
}

void applyFactoryPreset (juce::AudioProcessorValueTreeState& state, const FactoryPreset& preset)
{
    // Host order: the bands, then the high-pass, the low-pass and the output gain; the analyser is left alone.
    const auto settings = settingsOf (preset);
    forEachSettingsParameter (
        settings, [&state] (int index, auto value) { setParameter (state, parameterId (index), (float) value); });
}
} // namespace talven
