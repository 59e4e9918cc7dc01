#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "dsp/MeterSource.h"
#include "editor/LiveDisplay.h"
#include "editor/OnScreenTimer.h"

#include <array>
#include <optional>

namespace talven
{
/** The IN/OUT meter: two groups of left/right bars on a +6 … −48 dB scale, with peak-hold lines and a
    held numeric peak per group. It polls its MeterSource every LiveDisplay tick (33 ms): levels rise at
    once and fall by 20 % of their distance per tick; peaks hold for 30 ticks, then fall. A tick repaints
    only the bars, peak lines and readouts whose picture changed.

    Message thread only. It takes no mouse input.
*/
class LevelMeter : public juce::Component
{
public:
    /** A peak readout that jumps up at once, keeps a new maximum for 30 ticks and afterwards shows the
        largest value of each 8-tick window. */
    struct LevelReadout
    {
        bool hasValue = false;
        float value = -100.0f;
        float windowMax = -100.0f;
        int hold = 0;
        int tickCount = 0;

        void update (float levelDb) noexcept;

        /** "-inf" without a value or at −48 dB and below, otherwise the value with one decimal ("-12.3", "2.5"). */
        juce::String getText() const;
    };

    /** Channels in tick and drawing order. */
    enum Channel
    {
        inputLeft,
        inputRight,
        outputLeft,
        outputRight,
        numChannels
    };

    static constexpr float topDb = 6.0f;
    static constexpr float silenceDb = -48.0f;

    explicit LevelMeter (const MeterSource& source);
    ~LevelMeter() override;

    /** One poll of the source: smooths the levels, advances the peak holds and readouts, and repaints what
        shows differently; every LiveDisplay tick once the meter is on the screen. */
    void tick();

    void paint (juce::Graphics&) override;

    float getLevelDb (int channel) const noexcept { return level[(size_t) channel]; }
    float getPeakDb (int channel) const noexcept { return peak[(size_t) channel]; }
    const LevelReadout& getReadout (bool isOutput) const noexcept { return isOutput ? outReadout : inReadout; }

    /** Where paint puts things, for a component of the given size. */
    struct Layout
    {
        juce::Rectangle<float> content, titleRow, readoutRow, meterArea, scaleColumn, inColumn, outColumn, inGroup,
            outGroup;
        std::array<juce::Rectangle<float>, numChannels> bars;
    };

    static Layout computeLayout (float width, float height);

    /** Fraction of a bar's height, from its top, at which a level in dB is drawn. */
    static float levelToProportion (float levelDb) noexcept;

private:
    /** What the meter shows, at the resolution it is drawn: per channel the top of the bar's fill and the row
        of its peak line (none at silence), and the readouts' texts. */
    struct Picture
    {
        std::array<std::optional<float>, numChannels> barTops;
        std::array<std::optional<float>, numChannels> peakRows;
        std::array<juce::String, 2> readouts;
    };

    Picture readPicture (const Layout&) const;
    void repaintChanges();
    void repaintRow (const juce::Rectangle<float>& bar, std::optional<float> row);
    static juce::Rectangle<float> readoutArea (const Layout&, bool isOutput);

    void paintScale (juce::Graphics&, const Layout&) const;
    void paintBars (juce::Graphics&, const Layout&, const Picture&) const;
    void paintPeakLines (juce::Graphics&, const Layout&, const Picture&) const;
    void paintTexts (juce::Graphics&, const Layout&, const Picture&) const;

    const MeterSource& source;
    std::array<float, numChannels> level;
    std::array<float, numChannels> peak;
    std::array<int, numChannels> hold {};
    LevelReadout inReadout, outReadout;
    Picture shown;
    OnScreenTimer timer { *this, LiveDisplay::tickMilliseconds, [this] { tick(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelMeter)
};
} // namespace talven
