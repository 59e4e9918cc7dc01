/*
 * Checks every factory preset, in order, against expected settings written out field by field: its
 * name, the category "Presets", and full equality of its settings. A local helper builds each
 * expected settings record with all of its fields assigned explicitly, so that no value relies on
 * a default the settings type might carry. A mismatch is reported with the preset's name.
 */
#include <gtest/gtest.h>

#include "presets/FactoryPresets.h"

namespace talven
{
namespace
{
/** Written out in full, so that no value follows a default that moves. */
EqSettings record (std::array<BandSettings, EqSettings::numBands> bands, float highPassFrequency, int highPassSlope,
                   bool highPassEnabled, float lowPassFrequency, int lowPassSlope, bool lowPassEnabled)
{
    // Every field is assigned below, so a settings default that changed later could not make this
    // record agree with a preset by accident.
    EqSettings settings;
    settings.bands = bands;
    settings.highPassFrequency = highPassFrequency;
    settings.highPassSlope = highPassSlope;
    settings.highPassEnabled = highPassEnabled;
    settings.lowPassFrequency = lowPassFrequency;
    settings.lowPassSlope = lowPassSlope;
    settings.lowPassEnabled = lowPassEnabled;
    return settings;
}
} // namespace

TEST (FactoryPresets, EveryValueOfEveryPreset)
{
    // The three bands most presets share unchanged: frequency, gain, Q and enabled state, with
    // gain 0 dB and Q 1.0.
    constexpr BandSettings low { 120.0f, 0.0f, 1.0f, true }, mid { 1000.0f, 0.0f, 1.0f, true },
        high { 5000.0f, 0.0f, 1.0f, true };
    const std::pair<const char*, EqSettings> expected[] {
        { "Default", record ({ low, mid, high }, 20.0f, 1, false, 22000.0f, 1, false) },
        { "Vocal",
          record ({ BandSettings { 200.0f, -1.5f, 1.0f, true }, mid, BandSettings { 5000.0f, 2.0f, 0.9f, true } },
                  100.0f, 2, true, 22000.0f, 1, false) },
        { "Warm",
          record ({ BandSettings { 120.0f, 2.0f, 0.8f, true }, mid, BandSettings { 6000.0f, -1.5f, 0.8f, true } },
                  20.0f, 1, false, 22000.0f, 1, false) },
        { "Bright",
          record ({ BandSettings { 120.0f, -1.0f, 0.8f, true }, mid, BandSettings { 5000.0f, 2.5f, 0.8f, true } },
                  20.0f, 1, false, 22000.0f, 1, false) },
        { "Presence",
          record ({ low, mid, BandSettings { 4000.0f, 3.0f, 1.0f, true } }, 20.0f, 1, false, 22000.0f, 1, false) },
        { "De-Mud",
          record ({ low, BandSettings { 300.0f, -3.0f, 1.4f, true }, high }, 20.0f, 1, false, 22000.0f, 1, false) },
        { "Bass Tighten",
          record ({ BandSettings { 80.0f, 1.5f, 0.9f, true }, BandSettings { 300.0f, -2.0f, 1.2f, true }, high }, 40.0f,
                  2, true, 22000.0f, 1, false) },
        { "Low Cut", record ({ low, mid, high }, 100.0f, 2, true, 22000.0f, 1, false) },
        { "High Tame", record ({ low, mid, high }, 20.0f, 1, false, 12000.0f, 2, true) },
        { "Master Glue",
          record ({ BandSettings { 100.0f, 0.8f, 0.7f, true }, mid, BandSettings { 7000.0f, 0.8f, 0.7f, true } }, 20.0f,
                  1, false, 22000.0f, 1, false) },
    };

    const auto& presets = getFactoryPresets();
    // A fatal assertion, so that the loop below never indexes beyond the expected array when the
    // counts differ.
    ASSERT_EQ (presets.size(), std::size (expected));

    for (size_t i = 0; i < presets.size(); ++i)
    {
        // The expected entries are in the same order as the factory list, so position i must match
        // on both sides.
        const auto& [name, settings] = expected[i];
        EXPECT_EQ (presets[i].name, name);
        EXPECT_EQ (presets[i].category, "Presets") << name;
        // The whole settings value is compared at once, so a difference in any band or filter
        // field fails, and the preset's name is added to the message.
        EXPECT_TRUE (presets[i].settings == settings) << name;
    }
}
} // namespace talven
