#include "presets/FactoryPresets.h"

#include "core/ParameterLayout.h"

namespace
{
constexpr BandPreset band1Base { 120.0f, 0.0f, 1.0f, true };
constexpr BandPreset band2Base { 1000.0f, 0.0f, 1.0f, true };
constexpr BandPreset band3Base { 5000.0f, 0.0f, 1.0f, true };
constexpr CutFilterPreset highPassBase { 20.0f, 1, false };
constexpr CutFilterPreset lowPassBase { 22000.0f, 1, false };

FactoryPreset makePreset (const char* name,
                          BandPreset band1, BandPreset band2, BandPreset band3,
                          CutFilterPreset highPass, CutFilterPreset lowPass)
{
    return { name, "Presets", { band1, band2, band3 }, highPass, lowPass, 0.0f };
}

void setParameter (juce::AudioProcessorValueTreeState& state, const juce::String& id, float value)
{
    if (auto* parameter = state.getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (parameter->getNormalisableRange().snapToLegalValue (value)));
}

float onOff (bool on) { return on ? 1.0f : 0.0f; }
} // namespace

const std::array<FactoryPreset, 10>& getFactoryPresets()
{
    static const std::array<FactoryPreset, 10> presets {
        makePreset ("Default", band1Base, band2Base, band3Base, highPassBase, lowPassBase),
        makePreset ("Vocal", { 200.0f, -1.5f, 1.0f, true }, band2Base, { 5000.0f, 2.0f, 0.9f, true },
                    { 100.0f, 2, true }, lowPassBase),
        makePreset ("Warm", { 120.0f, 2.0f, 0.8f, true }, band2Base, { 6000.0f, -1.5f, 0.8f, true },
                    highPassBase, lowPassBase),
        makePreset ("Bright", { 120.0f, -1.0f, 0.8f, true }, band2Base, { 5000.0f, 2.5f, 0.8f, true },
                    highPassBase, lowPassBase),
        makePreset ("Presence", band1Base, band2Base, { 4000.0f, 3.0f, 1.0f, true }, highPassBase, lowPassBase),
        makePreset ("De-Mud", band1Base, { 300.0f, -3.0f, 1.4f, true }, band3Base, highPassBase, lowPassBase),
        makePreset ("Bass Tighten", { 80.0f, 1.5f, 0.9f, true }, { 300.0f, -2.0f, 1.2f, true }, band3Base,
                    { 40.0f, 2, true }, lowPassBase),
        makePreset ("Low Cut", band1Base, band2Base, band3Base, { 100.0f, 2, true }, lowPassBase),
        makePreset ("High Tame", band1Base, band2Base, band3Base, highPassBase, { 12000.0f, 2, true }),
        makePreset ("Master Glue", { 100.0f, 0.8f, 0.7f, true }, band2Base, { 7000.0f, 0.8f, 0.7f, true },
                    highPassBase, lowPassBase),
    };

    return presets;
}

void applyFactoryPreset (juce::AudioProcessorValueTreeState& state, const FactoryPreset& preset)
{
    using talven::bandParameterId;

    for (int band = 1; band <= talven::numBands; ++band)
    {
        const auto& values = preset.bands[(size_t) band - 1];
        setParameter (state, bandParameterId (band, "_freq"), values.frequency);
        setParameter (state, bandParameterId (band, "_gain"), values.gain);
        setParameter (state, bandParameterId (band, "_q"), values.q);
        setParameter (state, bandParameterId (band, "_enable"), onOff (values.on));
    }

    setParameter (state, "hpf_freq", preset.highPass.frequency);
    setParameter (state, "hpf_slope", (float) preset.highPass.slope);
    setParameter (state, "hpf_enable", onOff (preset.highPass.on));
    setParameter (state, "lpf_freq", preset.lowPass.frequency);
    setParameter (state, "lpf_slope", (float) preset.lowPass.slope);
    setParameter (state, "lpf_enable", onOff (preset.lowPass.on));
    setParameter (state, "output_gain", preset.outputGain);
}
