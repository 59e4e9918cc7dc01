/*
 * Checks the EQ's parameter set: host order, IDs, names, defaults, ranges, display text and
 * typed-text parsing, and the snapped bool and choice types behind the switches and slopes. Most
 * tests use a fixture holding a fresh TalvenEQAudioProcessor and look parameters up by ID through
 * its parameter state. The text tests run both ways: getText turns a normalised value into text,
 * getValueForText turns text back into a normalised value, and results are compared in the
 * parameter's plain units. The three fixture aliases only group the tests by subject.
 */
#include <gtest/gtest.h>

#include "core/SnappedBool.h"
#include "core/SnappedChoice.h"
#include "plugin/TalvenEQAudioProcessor.h"

#include <cmath>

namespace talven
{
namespace
{
// gtest builds a new fixture for every test, so a value set in one test never carries into the
// next.
struct ParameterFixture : ::testing::Test
{
    TalvenEQAudioProcessor processor;

    // Looks a parameter up by ID in the processor's state; a missing ID is reported with that ID
    // in the failure message.
    juce::RangedAudioParameter& parameter (const juce::String& id)
    {
        auto* found = processor.getParameterState().getParameter (id);
        EXPECT_NE (found, nullptr) << id;
        return *found;
    }
};

using ParameterSet = ParameterFixture;
using ParameterText = ParameterFixture;
using SnappedParameters = ParameterFixture;
} // namespace

// The expected table follows the order getParameters returns, so it checks host order as well as
// IDs and names; parameterIds() must list the same IDs in that same order.
TEST_F (ParameterSet, HasTwentyParametersInHostOrderWithNamesAndVersionHint)
{
    const char* expected[][2] {
        { "band1_freq", "Band 1 Freq" },     { "band1_gain", "Band 1 Gain" },     { "band1_q", "Band 1 Q" },
        { "band1_enable", "Band 1 Enable" }, { "band2_freq", "Band 2 Freq" },     { "band2_gain", "Band 2 Gain" },
        { "band2_q", "Band 2 Q" },           { "band2_enable", "Band 2 Enable" }, { "band3_freq", "Band 3 Freq" },
        { "band3_gain", "Band 3 Gain" },     { "band3_q", "Band 3 Q" },           { "band3_enable", "Band 3 Enable" },
        { "hpf_freq", "HPF Freq" },          { "hpf_slope", "HPF Slope" },        { "hpf_enable", "HPF Enable" },
        { "lpf_freq", "LPF Freq" },          { "lpf_slope", "LPF Slope" },        { "lpf_enable", "LPF Enable" },
        { "output_gain", "Output Gain" },    { "analyzer_enable", "Analyzer" },
    };

    const auto parameters = processor.getParameters();
    ASSERT_EQ (parameters.size(), 20);

    for (int i = 0; i < 20; ++i)
    {
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameters[i]);
        ASSERT_NE (withId, nullptr);
        EXPECT_EQ (withId->getParameterID(), expected[i][0]);
        // A limit of 100 characters is longer than any expected name, so no name is shortened.
        EXPECT_EQ (withId->getName (100), expected[i][1]);
        EXPECT_EQ (withId->getVersionHint(), 1);
        EXPECT_TRUE (withId->isAutomatable());
        EXPECT_EQ (withId->getLabel(), "");
        EXPECT_EQ (talven::parameterIds()[(size_t) i], expected[i][0]);
    }

    // Band 2 with the suffix "_gain" gives "band2_gain".
    EXPECT_EQ (talven::bandParameterId (2, "_gain"), "band2_gain");
}

TEST_F (ParameterSet, UnknownIdsFindNoParameter)
{
    // A fourth band and per-band type or dynamics settings are not part of this set.
    for (auto* id : { "band4_freq", "band1_type", "band1_dyn" })
        EXPECT_EQ (processor.getParameterState().getParameter (id), nullptr) << id;
}

// Raw values are plain units: Hz, dB and Q, 0 or 1 for switches, and a choice index for slopes
// (hpf_slope 1 is "12 dB/oct").
TEST_F (ParameterSet, DefaultsInOwnUnits)
{
    const std::pair<const char*, float> defaults[] {
        { "band1_freq", 120.0f }, { "band2_freq", 1000.0f },   { "band3_freq", 5000.0f }, { "band1_gain", 0.0f },
        { "band2_q", 1.0f },      { "band3_enable", 1.0f },    { "hpf_freq", 20.0f },     { "hpf_slope", 1.0f },
        { "hpf_enable", 0.0f },   { "lpf_freq", 22000.0f },    { "lpf_slope", 1.0f },     { "lpf_enable", 0.0f },
        { "output_gain", 0.0f },  { "analyzer_enable", 1.0f },
    };

    for (const auto& [id, value] : defaults)
        EXPECT_NEAR (processor.getParameterState().getRawParameterValue (id)->load(), value, 1.0e-3f) << id;
}

TEST_F (ParameterSet, AFreshInstanceReadsTheDefaultSettingsRecord)
{
    // The DSP tests and the factory presets start from this record. A skewed range gives its default back
    // within a float's rounding (120.00003 Hz); everything else is exact.
    auto read = processor.readSettings();
    const auto& defaults = talven::defaultEqSettings();

    for (size_t band = 0; band < read.bands.size(); ++band)
    {
        EXPECT_NEAR (read.bands[band].frequency, defaults.bands[band].frequency, 1.0e-3f) << band;
        EXPECT_NEAR (read.bands[band].q, defaults.bands[band].q, 1.0e-6f) << band;
        // Once the skewed fields have passed within tolerance, they are overwritten with the
        // defaults so the == below compares every other field exactly.
        read.bands[band].frequency = defaults.bands[band].frequency;
        read.bands[band].q = defaults.bands[band].q;
    }

    EXPECT_TRUE (read == defaults);
}

// Each skewed range maps its listed centre to 0.5; for example band1_freq at 1000 Hz is halfway
// along its normalised range.
TEST_F (ParameterSet, RangesPutTheCentreAtHalfway)
{
    const std::pair<const char*, float> centres[] {
        { "band1_freq", 1000.0f },
        { "band1_q", 1.0f },
        { "hpf_freq", 200.0f },
        { "lpf_freq", 6000.0f },
    };

    for (const auto& [id, centre] : centres)
        EXPECT_NEAR (parameter (id).convertTo0to1 (centre), 0.5f, 1.0e-5f) << id;

    EXPECT_FLOAT_EQ (parameter ("band1_gain").getNormalisableRange().interval, 0.01f);
    EXPECT_FLOAT_EQ (parameter ("output_gain").getNormalisableRange().start, -24.0f);
    // An interval of 0 makes frequency continuous, while gain moves in steps of 0.01 dB.
    EXPECT_FLOAT_EQ (parameter ("band1_freq").getNormalisableRange().interval, 0.0f);
}

TEST (ParameterTextFunctions, FormatFrequencyGainAndQ)
{
    using TextFunction = juce::String (*) (float);
    // Below 1000 the frequency shows whole hertz and from 1000 it shows kHz with one decimal;
    // 999.6 rounds to "1000 Hz" without switching to kHz. Halves go to the even neighbour: 20.5
    // gives 20 and 21.5 gives 22. Gain shows one decimal and Q shows two.
    const std::tuple<TextFunction, float, std::string> cases[] {
        { talven::frequencyText, 120.0f, "120 Hz" },
        { talven::frequencyText, 999.6f, "1000 Hz" },
        { talven::frequencyText, 1000.0f, "1.0 kHz" },
        { talven::frequencyText, 20000.0f, "20.0 kHz" },
        { talven::frequencyText, 12000.0f, "12.0 kHz" },
        { talven::frequencyText, 20.5f, "20 Hz" },
        { talven::frequencyText, 21.5f, "22 Hz" },
        { talven::gainText, 0.0f, "0.0 dB" },
        { talven::gainText, -1.5f, "-1.5 dB" },
        { talven::gainText, 2.5f, "2.5 dB" },
        { talven::qText, 1.0f, "1.00" },
        { talven::qText, 0.7f, "0.70" },
    };

    for (const auto& [toText, value, text] : cases)
        EXPECT_EQ (toText (value).toStdString(), text) << value;
}

TEST_F (ParameterText, ParametersUseTheirTextFunctionsWithoutALengthLimit)
{
    const std::tuple<const char*, float, std::string> cases[] {
        { "band1_freq", 120.0f, "120 Hz" }, { "lpf_freq", 12000.0f, "12.0 kHz" }, { "hpf_freq", 100.0f, "100 Hz" },
        { "band2_gain", -1.5f, "-1.5 dB" }, { "output_gain", 6.0f, "6.0 dB" },    { "band3_q", 0.9f, "0.90" },
    };

    for (const auto& [id, value, text] : cases)
    {
        auto& p = parameter (id);
        // JUCE asks with a maximum length of 0, meaning "no limit"; any length is ignored.
        EXPECT_EQ (p.getText (p.convertTo0to1 (value), 0).toStdString(), text) << id;
        // A limit of 3 is shorter than "120 Hz", yet the full text comes back.
        EXPECT_EQ (p.getText (p.convertTo0to1 (value), 3).toStdString(), text) << id;
    }
}

/** Half a step of the last digit the display text shows, in the parameter's plain units ("1.2 kHz": 50 Hz). */
static float displayPrecision (const juce::String& text)
{
    // The number is the text before the first space. For "1.2 kHz" it has 1 decimal, so the
    // tolerance is 0.501 × 0.1 × 1000 = 50.1 Hz; for "120 Hz" it is 0.501 Hz.
    const auto number = text.upToFirstOccurrenceOf (" ", false, false);
    const auto decimals = number.containsChar ('.') ? number.fromFirstOccurrenceOf (".", false, false).length() : 0;
    // A little more than half a step: a value exactly between two texts may round either way.
    return 0.501f * std::pow (10.0f, (float) -decimals) * (text.endsWith ("kHz") ? 1000.0f : 1.0f);
}

TEST_F (ParameterText, EveryDisplayedTextTypedBackGivesItsValue)
{
    for (auto* p : processor.getParameters())
    {
        auto& ranged = *dynamic_cast<juce::RangedAudioParameter*> (p);
        // A discrete parameter is walked at each of its steps; a slope with 4 steps is sampled at
        // 0, 1/3, 2/3 and 1. A continuous parameter is sampled at 41 even points.
        const auto steps = ranged.isDiscrete() ? ranged.getNumSteps() - 1 : 40;

        for (int i = 0; i <= steps; ++i)
        {
            const auto normalised = (float) i / (float) steps;
            const auto plain = ranged.convertFrom0to1 (normalised);
            const auto text = ranged.getText (normalised, 0);
            // Text that names no value leaves the parameter where it was, so the value is reset
            // first to keep each parse independent of the sample before it.
            ranged.setValue (ranged.getDefaultValue());
            const auto readBack = ranged.convertFrom0to1 (ranged.getValueForText (text));

            // Discrete values must come back exactly; continuous ones only within half a step of
            // the last digit shown.
            EXPECT_NEAR (readBack, plain, ranged.isDiscrete() ? 0.0f : displayPrecision (text))
                << ranged.getParameterID() << " \"" << text << "\"";
        }
    }
}

TEST_F (ParameterText, TypedVariantsOutOfRangeValuesAndTypos)
{
    // -1000 lies outside every expected plain value. It marks the cases where getValueForText must
    // return the current normalised value.
    constexpr float unchanged = -1000.0f;
    // Typed values outside the range are clamped: "5 Hz" gives 20, "30 kHz" gives 20000, "40"
    // gives 18 dB and "100" gives a Q of 10. A slope accepts its dB/oct figure or a bare index, so
    // "24" is index 2 and "3" is index 3, but "4" and "36 dB/oct" name no choice. The Unicode
    // minus sign is read as a minus.
    const struct
    {
        const char* id;
        juce::String text;
        float expected;
    } cases[] {
        { "band1_freq", "1.2 kHz", 1200.0f },
        { "band1_freq", "1200", 1200.0f },
        { "band1_freq", "1200 Hz", 1200.0f },
        { "band1_freq", "1.2k", 1200.0f },
        { "band1_freq", "1.2KHZ", 1200.0f },
        { "band1_freq", " 440hz ", 440.0f },
        { "band1_freq", "5 Hz", 20.0f },
        { "band1_freq", "30 kHz", 20000.0f },
        { "band2_gain", "-3 dB", -3.0f },
        { "band2_gain", "-3", -3.0f },
        { "band2_gain", "+4.5dB", 4.5f },
        { "band2_gain",
          juce::CharPointer_UTF8 ("\xe2\x88\x92"
                                  "6 dB"),
          -6.0f },
        { "band2_gain", "40", 18.0f },
        { "band3_q", "0.7", 0.7f },
        { "band3_q", "0.3", 0.3f },
        { "band3_q", "100", 10.0f },
        { "hpf_slope", "24 dB/oct", 2.0f },
        { "hpf_slope", "24", 2.0f },
        { "hpf_slope", "48db/oct", 3.0f },
        { "hpf_slope", "6 dB", 0.0f },
        { "hpf_slope", "3", 3.0f },
        { "hpf_enable", "On", 1.0f },
        { "band1_enable", "Off", 0.0f },
        { "lpf_enable", "yes", 1.0f },
        // Text that names no value leaves the parameter where it was, never at its minimum.
        { "band1_freq", "loud", unchanged },
        { "band1_freq", "1.2 dB", unchanged },
        { "band1_freq", "", unchanged },
        { "band2_gain", "nan", unchanged },
        { "band2_gain", "3 Hz", unchanged },
        { "band3_q", "1..2", unchanged },
        { "hpf_slope", "36 dB/oct", unchanged },
        { "hpf_slope", "4", unchanged },
        { "hpf_enable", "maybe", unchanged },
        { "hpf_enable", "2", unchanged },
    };

    for (const auto& c : cases)
    {
        auto& p = parameter (c.id);
        // setValue snaps discrete parameters, so the starting value is read back with getValue
        // instead of assuming 0.37.
        p.setValue (0.37f);
        const auto before = p.getValue();
        const auto read = p.getValueForText (c.text);

        // Unchanged cases compare normalised values directly; all other cases compare plain values
        // within 1e-3.
        if (c.expected == unchanged)
            EXPECT_EQ (read, before) << c.id << " \"" << c.text << "\"";
        else
            EXPECT_NEAR (p.convertFrom0to1 (read), c.expected, 1.0e-3f) << c.id << " \"" << c.text << "\"";
    }
}

TEST_F (SnappedParameters, BoolSnapsAndReadsText)
{
    auto& enable = parameter ("band1_enable");
    EXPECT_TRUE (enable.isBoolean());
    EXPECT_TRUE (enable.isDiscrete());
    EXPECT_EQ (enable.getNumSteps(), 2);

    // The switch flips at 0.5: 0.49 gives Off and 0.5 gives On.
    enable.setValue (0.49f);
    EXPECT_EQ (enable.getValue(), 0.0f);
    EXPECT_EQ (enable.getCurrentValueAsText(), "Off");
    enable.setValue (0.5f);
    EXPECT_EQ (enable.getValue(), 1.0f);
    EXPECT_EQ (enable.getCurrentValueAsText(), "On");
    EXPECT_EQ (enable.getText (0.0f, 0), "Off");

    // Bool text is matched without regard to case.
    const std::pair<const char*, float> texts[] {
        { "YES", 1.0f }, { "on", 1.0f },  { "True", 1.0f },  { "1", 1.0f },
        { "no", 0.0f },  { "off", 0.0f }, { "false", 0.0f }, { "0", 0.0f },
    };

    for (const auto& [text, value] : texts)
        EXPECT_EQ (enable.getValueForText (text), value) << text;
}

TEST_F (SnappedParameters, BoolUsesAttributeTextWhenGiven)
{
    // The attribute's text function replaces On and Off. getText(0.7) rounds to true and so gives
    // "yes".
    talven::SnappedBool custom ({ "x", 1 }, "X", false,
                                juce::AudioParameterBoolAttributes().withStringFromValueFunction (
                                    [] (bool on, int) { return on ? "yes" : "no"; }));
    EXPECT_EQ (custom.getDefaultValue(), 0.0f);
    EXPECT_EQ (custom.getText (0.7f, 0), "yes");
}

TEST_F (SnappedParameters, ChoiceSnapsToWholeIndices)
{
    auto& slope = parameter ("hpf_slope");
    EXPECT_TRUE (slope.isDiscrete());
    EXPECT_FALSE (slope.isBoolean());
    EXPECT_EQ (slope.getNumSteps(), 4);
    EXPECT_EQ (slope.getAllValueStrings(), talven::slopeChoices());
    // The default is index 1 of 4 choices, which is 1/3 normalised.
    EXPECT_FLOAT_EQ (slope.getDefaultValue(), 1.0f / 3.0f);

    // Each value snaps to the nearest of four indices: 0.2 × 3 = 0.6 gives index 1 (1/3), and 0.1
    // × 3 = 0.3 gives 0. Values outside 0 to 1 are clamped, and 0.5 × 3 = 1.5 rounds up to index
    // 2.
    const std::pair<float, float> cases[] {
        { 0.2f, 1.0f / 3.0f }, { 0.1f, 0.0f }, { -5.0f, 0.0f }, { 7.0f, 1.0f }, { 0.5f, 2.0f / 3.0f }
    };

    for (const auto& [sent, readBack] : cases)
    {
        slope.setValue (sent);
        EXPECT_FLOAT_EQ (slope.getValue(), readBack) << sent;
    }

    // The host path snaps as well, and the state stores the plain index 1.
    slope.setValueNotifyingHost (0.2f);
    EXPECT_EQ (processor.getParameterState().getRawParameterValue ("hpf_slope")->load(), 1.0f);
    EXPECT_EQ (slope.getCurrentValueAsText(), "12 dB/oct");
}

TEST_F (SnappedParameters, ChoiceTextsAndLookups)
{
    auto& slope = parameter ("lpf_slope");
    const char* texts[] { "6 dB/oct", "12 dB/oct", "24 dB/oct", "48 dB/oct" };

    for (int i = 0; i < 4; ++i)
    {
        // Choice i sits at i/3 normalised, and its text leads back to the same position.
        EXPECT_EQ (slope.getText ((float) i / 3.0f, 0), texts[i]);
        EXPECT_FLOAT_EQ (slope.getValueForText (texts[i]), (float) i / 3.0f);
    }

    // Choice lookup ignores case.
    EXPECT_FLOAT_EQ (slope.getValueForText ("24 db/oct"), 2.0f / 3.0f);
}

TEST_F (SnappedParameters, SingleChoiceKeepsAUsableRange)
{
    // With a single choice the index range runs from 0 to 0, but the normalised range still ends
    // at 1, and setting 1 snaps to "only".
    talven::SnappedChoice single ({ "one", 1 }, "One", juce::StringArray { "only" }, 0);
    EXPECT_EQ (single.getNormalisableRange().end, 1.0f);
    single.setValue (1.0f);
    EXPECT_EQ (single.getText (single.getValue(), 0), "only");
}
} // namespace talven
