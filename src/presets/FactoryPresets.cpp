/*
 * Defines the ten compiled-in presets and writes one of them into the parameters. The table is
 * built once, on first call, from pairs of a name and a change function; each function edits a
 * copy of defaultEqSettings. The small helpers switch a cut filter on with its frequency and
 * slope. setParameter snaps each value to its parameter's legal range before handing it to the
 * host.
 */
#include "presets/FactoryPresets.h"

#include "core/ParameterLayout.h"

#include <type_traits>
#include <utility>

namespace talven
{
namespace
{
void highPassOn (EqSettings& settings, float frequency, int slope)
{
    settings.highPassFrequency = frequency;
    settings.highPassSlope = slope;
    settings.highPassEnabled = true;
}

void lowPassOn (EqSettings& settings, float frequency, int slope)
{
    settings.lowPassFrequency = frequency;
    settings.lowPassSlope = slope;
    settings.lowPassEnabled = true;
}

void setParameter (juce::AudioProcessorValueTreeState& state, const juce::String& id, float value)
{
    // An ID the state does not know is silently skipped. A value is first snapped into the
    // parameter's range and then normalised, so an out-of-range entry lands on the nearest legal
    // value.
    if (auto* parameter = state.getParameter (id))
        parameter->setValueNotifyingHost (
            parameter->convertTo0to1 (parameter->getNormalisableRange().snapToLegalValue (value)));
}
} // namespace

const std::array<FactoryPreset, 10>& getFactoryPresets()
{
    // A function-local static is initialised once, even with concurrent first calls, and every
    // instance shares this table.
    static const std::array<FactoryPreset, 10> presets = [] {
        // Every preset starts from the parameters' defaults and changes only what its row lists.
        using Change = void (*) (EqSettings&);
        // The row order is the program order: "Default" is program 0 and "Master Glue" is program
        // 9.
        const std::pair<const char*, Change> rows[] {
            { "Default", [] (EqSettings&) {} },
            { "Vocal",
              [] (EqSettings& s) {
                  s.bands[0] = { 200.0f, -1.5f, 1.0f, true };
                  s.bands[2] = { 5000.0f, 2.0f, 0.9f, true };
                  highPassOn (s, 100.0f, 2);
              } },
            { "Warm",
              [] (EqSettings& s) {
                  s.bands[0] = { 120.0f, 2.0f, 0.8f, true };
                  s.bands[2] = { 6000.0f, -1.5f, 0.8f, true };
              } },
            { "Bright",
              [] (EqSettings& s) {
                  s.bands[0] = { 120.0f, -1.0f, 0.8f, true };
                  s.bands[2] = { 5000.0f, 2.5f, 0.8f, true };
              } },
            { "Presence",
              [] (EqSettings& s) {
                  s.bands[2] = { 4000.0f, 3.0f, 1.0f, true };
              } },
            { "De-Mud",
              [] (EqSettings& s) {
                  s.bands[1] = { 300.0f, -3.0f, 1.4f, true };
              } },
            { "Bass Tighten",
              [] (EqSettings& s) {
                  s.bands[0] = { 80.0f, 1.5f, 0.9f, true };
                  s.bands[1] = { 300.0f, -2.0f, 1.2f, true };
                  highPassOn (s, 40.0f, 2);
              } },
            { "Low Cut", [] (EqSettings& s) { highPassOn (s, 100.0f, 2); } },
            { "High Tame", [] (EqSettings& s) { lowPassOn (s, 12000.0f, 2); } },
            { "Master Glue",
              [] (EqSettings& s) {
                  s.bands[0] = { 100.0f, 0.8f, 0.7f, true };
                  s.bands[2] = { 7000.0f, 0.8f, 0.7f, true };
              } },
        };

        std::array<FactoryPreset, 10> table;
        // This fails the build if the row count drifts from ten, so adding a preset means changing
        // the array size here and in the header.
        static_assert (std::extent_v<decltype (rows)> == std::tuple_size_v<decltype (table)>);

        for (size_t i = 0; i < table.size(); ++i)
        {
            // Every row starts again from the defaults, so a field it does not set never carries
            // over from an earlier row.
            auto settings = defaultEqSettings();
            rows[i].second (settings);
            table[i] = { rows[i].first, "Presets", settings };
        }

        return table;
    }();

    return presets;
}

void applyFactoryPreset (juce::AudioProcessorValueTreeState& state, const FactoryPreset& preset)
{
    // Host order: the bands, then the high-pass, the low-pass and the output gain; the analyser is left alone.
    forEachSettingsParameter (preset.settings, [&state] (int index, auto value) {
        // The cast turns integer slopes and boolean switches into floats (true becomes 1.0), and
        // setParameter then snaps them to legal values.
        setParameter (state, parameterId (index), (float) value);
    });
}
} // namespace talven
