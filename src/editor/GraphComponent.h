#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "dsp/EqEngine.h"
#include "editor/BandNode.h"
#include "editor/GraphScale.h"
#include "editor/GraphSource.h"
#include "editor/LiveDisplay.h"
#include "editor/OnScreenTimer.h"

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace talven
{
/** The response graph: a 20 Hz … 20 kHz log axis against +18 … −24 dB, with grid and labels, the whole
    chain's response as a white curve (evaluated by an EqEngine of its own, so it shows exactly what the
    audio path computes), the area under it tinted per band, the PRE or POST spectrum behind it, one
    draggable node per enabled band, and the analyser switch and PRE/POST button in its top-right corner.

    Message thread only. It reads the plug-in's parameters, settings snapshot, analyser and sample rate
    through its GraphSource, and writes only the analyser's spectrum and the PRE/POST choice.
*/
class GraphComponent : public juce::Component, public GraphScale
{
public:
    /** The axes are the graph's own design, not parameter ranges: the frequency axis ends at 20 kHz though the
        low-pass reaches 22 kHz, and the level axis spans neither gain range. */
    static constexpr float minFrequency = 20.0f;
    static constexpr float maxFrequency = 20000.0f;
    static constexpr float topDb = 18.0f;
    static constexpr float bottomDb = -24.0f;
    static constexpr float analyserFloorDb = -90.0f;

    explicit GraphComponent (GraphSource& source);
    ~GraphComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Places the nodes on the current curve, moves the analyser's spectrum one frame on while it is switched on,
        and repaints when what the graph shows changed: the settings, the sample rate, the analyser switch or
        the analyser's frame. Every LiveDisplay tick once the graph is on the screen. */
    void tick();

    juce::Rectangle<float> getPlotArea() const noexcept { return plotArea; }
    float frequencyToX (float frequency) const noexcept;
    float xToFrequency (float x) const noexcept override;
    /** Levels beyond +18 or −24 dB are pinned to the plot's top or bottom edge. */
    float responseDbToY (float decibels) const noexcept;
    float yToResponseDb (float y) const noexcept override;
    float analyserDbToY (float decibels) const noexcept;

    /** The bins 1 … fftSize/2 − 1 of a transform whose frequency lies in 20 Hz … 20 kHz, as a half-open range;
        empty when none does. */
    static juce::Range<int> visibleAnalyserBins (double sampleRate, int fftSize) noexcept;

    /** Replaces trace with a line through points of rising x, in device pixels: a point per pixel column, or the
        highest and lowest of the points that share a column, in their order. Drawn, it looks like the line
        through every point at a fraction of the vertices where the analyser's bins crowd together. */
    static void traceThroughColumns (const std::vector<juce::Point<float>>& points, juce::Path& trace);

    BandNode& getBandNode (int bandNumber) noexcept { return *bandNodes[(size_t) (bandNumber - 1)]; }
    juce::ToggleButton& getAnalyserToggle() noexcept { return analyserToggle; }
    juce::TextButton& getSourceButton() noexcept { return sourceButton; }
    bool isShowingPost() const noexcept { return usePost; }

private:
    void syncEngine (const EqSettings&);
    double currentSampleRate() const;
    void layoutNodes();
    bool parameterIsOn (const juce::String& parameterID) const;
    void toggleSource();

    /** What the static layer was drawn for: it is redrawn only when one of these changes. */
    struct StaticLayerKey
    {
        EqSettings settings;
        double sampleRate = 0.0;
        juce::Rectangle<int> bounds;
        float scale = 0.0f;

        bool operator== (const StaticLayerKey& other) const noexcept;
    };

    /** What the picture shows besides its size and scale (which repaint the graph themselves when they change). */
    struct Picture
    {
        EqSettings settings;
        double sampleRate = 0.0;
        bool analyserOn = false;
        std::vector<float> spectrum; // the analyser's smoothed levels while it is on, else empty

        bool operator== (const Picture& other) const noexcept;
        bool operator!= (const Picture& other) const noexcept { return ! operator== (other); }
    };

    void readPicture (Picture&) const;
    void repaintIfPictureChanged();
    void forgetShownPictureIfPaintedAnother (const EqSettings& painted, bool analyserPainted);
    void refreshStaticLayer (float scale);
    void drawLayer (juce::Graphics&, const juce::Image&) const;
    void paintGrid (juce::Graphics&) const;
    void buildCurve (const EqSettings&);
    float curveYAt (float x) const noexcept;
    juce::Path areaUnderCurve (float left, float right) const;
    void paintBandTint (juce::Graphics&, const EqSettings&) const;
    void drawAnalyserOverStaticLayer();

    GraphSource& source;
    EqEngine responseEngine;
    double lastSampleRate = 0.0;
    std::array<std::unique_ptr<BandNode>, EqSettings::numBands> bandNodes;
    juce::ToggleButton analyserToggle;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> analyserAttachment;
    juce::TextButton sourceButton;
    bool usePost = true;
    juce::Rectangle<float> plotArea;
    juce::Path curvePath;
    juce::Image staticLayer; // background, grids, labels and band tint at device resolution, opaque
    std::optional<StaticLayerKey> staticLayerKey;
    juce::Image analyserFrame; // the static layer with this frame's analyser trace drawn into it
    std::vector<juce::Point<float>> analyserPoints; // per visible bin, in device pixels
    juce::Path analyserLine, analyserArea;
    std::vector<float> curveY; // the curve's y at each whole column of the plot, from its left edge
    std::optional<Picture> shownPicture; // what the last repaint of the whole graph was asked for
    Picture latestPicture; // kept between ticks so that reading it allocates nothing
    OnScreenTimer timer { *this, LiveDisplay::tickMilliseconds, [this] { tick(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GraphComponent)
};
} // namespace talven
