/*
 * Draws the response graph and keeps it current. Grid, labels and band tint are drawn once into a
 * device-resolution image, keyed by settings, sample rate, bounds and pixel scale, and redrawn
 * only when that key changes. Each paint copies that image with the analyser trace added, then
 * strokes the curve over it. refreshStaticLayer rebuilds curvePath and curveY, which paint,
 * curveYAt and areaUnderCurve read. Each tick places the nodes on the curve through a private
 * EqEngine, moves the analyser on a frame, and repaints only when the picture read from the source
 * differs from the one last shown.
 */
#include "editor/GraphComponent.h"

#include "core/ParameterLayout.h"
#include "editor/Palette.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace talven
{
namespace
{
// Stands in for the playback rate while the host reports 0, so the curve and bin frequencies can
// still be computed before playback is prepared.
constexpr double fallbackSampleRate = 48000.0;
// Passed to prepare only: this engine is asked for magnitudes, never fed audio.
constexpr int engineBlockSize = 512;
// Nodes are square and centred on their point on the curve.
constexpr int nodeSize = 22;
constexpr float labelFontHeight = 13.0f;
constexpr float cornerSize = 8.0f;
constexpr float analyserLineThickness = 1.2f;

// The axis is linear in log10 of frequency: log10 (20) is about 1.301 and the span is 3 decades,
// so 632 Hz, the geometric middle, lands halfway across.
const float logMinFrequency = std::log10 (GraphComponent::minFrequency);
const float logFrequencySpan = std::log10 (GraphComponent::maxFrequency) - logMinFrequency;
// 18 − (−24) = 42 dB from top to bottom of the plot.
constexpr float responseSpanDb = GraphComponent::topDb - GraphComponent::bottomDb;

struct FrequencyLabel
{
    float frequency;
    const char* text;
};

// 20 Hz has a label but no line: it sits on the plot's left edge.
constexpr float gridFrequencies[] { 30, 50, 100, 200, 300, 500, 1000, 2000, 3000, 5000, 10000, 20000 };
constexpr FrequencyLabel frequencyLabels[] { { 20, "20" },     { 50, "50" },    { 100, "100" }, { 200, "200" },
                                             { 500, "500" },   { 1000, "1k" },  { 2000, "2k" }, { 5000, "5k" },
                                             { 10000, "10k" }, { 20000, "20k" } };
constexpr int levelLines[] { 12, 6, 0, -6, -12, -18 };

// Truncates toward zero, which snaps lines, labels and nodes to whole pixels.
int toInt (float value)
{
    return (int) value;
}

const juce::String& analyserSwitchId()
{
    return parameterId (ParamIndex::analyzerEnable);
}
} // namespace

GraphComponent::GraphComponent (GraphSource& sourceToShow)
    : source (sourceToShow)
{
    auto& parameters = source.getParameterState();

    // Bands are numbered from 1 for the nodes and parameter IDs, while colours are indexed from 0.
    for (int band = 1; band <= (int) bandNodes.size(); ++band)
    {
        auto& node = bandNodes[(size_t) (band - 1)];
        node = std::make_unique<BandNode> (parameters, *this, *this, band, Palette::bandColour (band - 1));
        addAndMakeVisible (*node);
    }

    analyserToggle.setColour (juce::ToggleButton::tickColourId, Palette::neutralAccent);
    addAndMakeVisible (analyserToggle);
    // The attachment keeps the toggle and the analyser switch parameter in step both ways.
    analyserAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
        parameters, analyserSwitchId(), analyserToggle);

    // Starts from the choice remembered with the session rather than the member's default.
    usePost = source.isAnalyserShowingPost();
    sourceButton.setButtonText (usePost ? "POST" : "PRE");
    sourceButton.setColour (juce::TextButton::buttonColourId, Palette::comboFill);
    sourceButton.setColour (juce::TextButton::textColourOffId, Palette::caption);
    sourceButton.onClick = [this] { toggleSource(); };
    addAndMakeVisible (sourceButton);
    repaint();
}

GraphComponent::~GraphComponent() = default;

//==============================================================================
float GraphComponent::frequencyToX (float frequency) const noexcept
{
    // With the plot at x 10 and 600 wide, 1 kHz gives (3 − 1.301) / 3 × 600 + 10 ≈ 349.8.
    return (std::log10 (frequency) - logMinFrequency) / logFrequencySpan * plotArea.getWidth() + plotArea.getX();
}

float GraphComponent::xToFrequency (float x) const noexcept
{
    // The width is floored at 1 so an unlaid-out plot (width 0) does not divide by zero.
    return std::pow (10.0f, logMinFrequency
                                + logFrequencySpan * (x - plotArea.getX()) / juce::jmax (plotArea.getWidth(), 1.0f));
}

float GraphComponent::responseDbToY (float decibels) const noexcept
{
    const auto pinned = juce::jlimit (bottomDb, topDb, decibels);
    // With a 420-pixel plot, 0 dB lands (18 − 0) / 42 × 420 = 180 pixels below the top.
    return (topDb - pinned) / responseSpanDb * plotArea.getHeight() + plotArea.getY();
}

float GraphComponent::yToResponseDb (float y) const noexcept
{
    // Not clamped: a y outside the plot yields a level beyond +18 or −24 dB.
    return topDb - (y - plotArea.getY()) / juce::jmax (plotArea.getHeight(), 1.0f) * responseSpanDb;
}

float GraphComponent::analyserDbToY (float decibels) const noexcept
{
    // 0 dB maps to the plot's top and −90 dB to its bottom, so −45 dB is the middle; levels
    // outside that range are not clamped and fall outside the plot.
    return (0.0f - decibels) / -analyserFloorDb * plotArea.getHeight() + plotArea.getY();
}

juce::Range<int> GraphComponent::visibleAnalyserBins (double sampleRate, int fftSize) noexcept
{
    juce::Range<int> bins;

    // Bin 0 and the Nyquist bin are skipped; since bin frequency rises with k, the visible bins
    // form one run.
    for (int k = 1; k < fftSize / 2; ++k)
    {
        // At 48 kHz with fftSize 2048 a bin is 23.4375 Hz wide, so bins 1 … 853 fall inside 20 Hz
        // … 20 kHz and the range is [1, 854).
        const auto frequency = (double) k * sampleRate / (double) fftSize;

        if (frequency >= minFrequency && frequency <= maxFrequency)
            bins = bins.isEmpty() ? juce::Range<int> (k, k + 1) : bins.withEnd (k + 1);
    }

    return bins;
}

//==============================================================================
double GraphComponent::currentSampleRate() const
{
    const auto rate = source.getPlaybackSampleRate();
    return rate > 0.0 ? rate : fallbackSampleRate;
}

void GraphComponent::syncEngine (const EqSettings& settings)
{
    const auto rate = currentSampleRate();

    // lastSampleRate starts at 0 and the rate never is, so the first call always prepares; later
    // calls prepare again only on a rate change.
    if (rate != lastSampleRate)
    {
        responseEngine.prepare ({ rate, (juce::uint32) engineBlockSize, 2 });
        lastSampleRate = rate;
    }

    responseEngine.setSettings (settings);
}

bool GraphComponent::parameterIsOn (const juce::String& parameterID) const
{
    // Switch parameters count as on above their midpoint.
    return source.getParameterState().getRawParameterValue (parameterID)->load() > 0.5f;
}

void GraphComponent::layoutNodes()
{
    // Synced first so magnitudeDbAt below reflects the settings the audio path uses now.
    syncEngine (source.readSettings());

    for (int band = 1; band <= (int) bandNodes.size(); ++band)
    {
        auto& node = *bandNodes[(size_t) (band - 1)];
        const auto enabled = parameterIsOn (bandParameterId (band, BandSuffix::enable));
        node.setVisible (enabled);

        if (! enabled)
            continue;

        // The node rides the combined curve, not its own band's gain.
        const auto frequencyId = bandParameterId (band, BandSuffix::frequency);
        const auto frequency = source.getParameterState().getRawParameterValue (frequencyId)->load();
        const auto x = frequencyToX (frequency);
        // Because responseDbToY pins, a node whose curve point is beyond the axis range sits on
        // the plot's edge.
        const auto y = responseDbToY ((float) responseEngine.magnitudeDbAt (frequency));
        // At x 349.8 the node's left edge is 349 − 11 = 338.
        node.setBounds (toInt (x) - nodeSize / 2, toInt (y) - nodeSize / 2, nodeSize, nodeSize);
    }
}

void GraphComponent::toggleSource()
{
    usePost = ! usePost;
    // Stored in the source as well, so the analyser and the session follow the button.
    source.setAnalyserShowingPost (usePost);
    sourceButton.setButtonText (usePost ? "POST" : "PRE");
    repaint();
}

void GraphComponent::resized()
{
    // A 10-pixel margin on every side; the sizes are floored at 0 for a component smaller than 20
    // pixels.
    plotArea = { 10.0f, 10.0f, (float) juce::jmax (getWidth() - 20, 0), (float) juce::jmax (getHeight() - 20, 0) };

    const auto right = toInt (plotArea.getRight());
    const auto top = toInt (plotArea.getY()) + 6;
    // The PRE/POST button ends 6 pixels inside the plot's right edge, and the 18-pixel toggle sits
    // 4 pixels to its left.
    sourceButton.setBounds (right - 54, top, 48, 18);
    analyserToggle.setBounds (right - 76, top, 18, 18);

    // Node positions depend on plotArea, so they are placed only after it is set.
    layoutNodes();
}

// The analyser's frame is computed here, once a tick, so its rise and fall keep to the tick rate however
// often the graph is painted.
void GraphComponent::tick()
{
    layoutNodes();

    // While the switch is off the spectrum is left as it was and not read into the picture.
    if (parameterIsOn (analyserSwitchId()))
        source.getAnalyser().computeFrame (usePost);

    repaintIfPictureChanged();
}

bool GraphComponent::Picture::operator== (const Picture& other) const noexcept
{
    return settings == other.settings && sampleRate == other.sampleRate && analyserOn == other.analyserOn
           && spectrum == other.spectrum;
}

void GraphComponent::readPicture (Picture& picture) const
{
    // Assigning into a kept Picture reuses its vector's capacity; clear below keeps it too.
    picture.settings = source.readSettings();
    picture.sampleRate = currentSampleRate();
    picture.analyserOn = parameterIsOn (analyserSwitchId());

    if (picture.analyserOn)
    {
        const auto& levels = source.getAnalyser().getSmoothedDb();
        picture.spectrum.assign (levels.begin(), levels.end());
    }
    else
    {
        picture.spectrum.clear();
    }
}

// A frame equal to the one shown (the analyser off, silence after the fall, a bypassed plug-in) repaints
// nothing: the pixels would be the same.
void GraphComponent::repaintIfPictureChanged()
{
    readPicture (latestPicture);

    // An empty shownPicture never equals a value, so after a reset the next tick always repaints.
    if (shownPicture == latestPicture)
        return;

    // Swapping rather than copying hands the old spectrum's storage back to latestPicture for the
    // next read.
    if (shownPicture.has_value())
        std::swap (*shownPicture, latestPicture);
    else
        shownPicture = latestPicture;

    repaint();
}

// Part of the graph may be painted between two ticks (a node moving, a button beside it), with settings that
// have changed since the last tick. Should they change back before the next one, the tick would see nothing
// new while that part shows the other settings: so the next tick repaints the whole graph.
void GraphComponent::forgetShownPictureIfPaintedAnother (const EqSettings& painted, bool analyserPainted)
{
    // Dropping the shown picture makes the next tick repaint the whole graph.
    if (shownPicture.has_value() && (shownPicture->settings != painted || shownPicture->analyserOn != analyserPainted))
        shownPicture.reset();
}

//==============================================================================
void GraphComponent::paint (juce::Graphics& g)
{
    // On a display scaled 2×, the layer holds two device pixels per logical pixel in each
    // direction.
    refreshStaticLayer (g.getInternalContext().getPhysicalPixelScaleFactor());
    const auto* layer = &staticLayer;
    const auto analyserOn = parameterIsOn (analyserSwitchId());
    // refreshStaticLayer sets staticLayerKey before any early return, so it holds a value here.
    forgetShownPictureIfPaintedAnother (staticLayerKey->settings, analyserOn);

    // A zero-sized component has no static layer to copy, so no trace is drawn.
    if (analyserOn && staticLayer.isValid())
    {
        drawAnalyserOverStaticLayer();
        layer = &analyserFrame;
    }

    drawLayer (g, *layer);

    g.setColour (Palette::text);
    // The curve is stroked at paint time over the layer, not baked into it.
    g.strokePath (curvePath, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));

    g.setColour (Palette::frame);
    // The 0.5 offset centres the 1-pixel frame on pixel rows and columns.
    g.drawRoundedRectangle (0.5f, 0.5f, (float) juce::jmax (getWidth() - 1, 0), (float) juce::jmax (getHeight() - 1, 0),
                            cornerSize, 1.0f);
}

bool GraphComponent::StaticLayerKey::operator== (const StaticLayerKey& other) const noexcept
{
    return settings == other.settings && sampleRate == other.sampleRate && bounds == other.bounds
           && scale == other.scale;
}

// Everything under the analyser changes only with the settings, so it is drawn once into an image and the
// 30 frames a second pay for one copy of it instead of the grid, labels and gradient fills.
void GraphComponent::refreshStaticLayer (float scale)
{
    // Bounds and scale belong to the key, so resizing or moving to a display of another scale
    // redraws the layer.
    const StaticLayerKey key { source.readSettings(), currentSampleRate(), getLocalBounds(), scale };

    if (staticLayerKey == key)
        return;

    staticLayerKey = key;
    // Rebuilt even when the layer will be empty, so curvePath and curveY always match the key's
    // settings.
    buildCurve (key.settings);

    // Rounded up so partial device pixels are covered: 301 logical pixels at 1.25 give 377.
    const auto width = (int) std::ceil ((float) getWidth() * scale);
    const auto height = (int) std::ceil ((float) getHeight() * scale);

    if (width <= 0 || height <= 0)
    {
        // An invalid image makes drawLayer and the analyser step do nothing.
        staticLayer = {};
        return;
    }

    // The background is opaque inside the rounded corners, which drawLayer clips to, so an RGB image
    // holds every pixel that is shown and copies faster than one with alpha.
    staticLayer = juce::Image (juce::Image::RGB, width, height, false);
    juce::Graphics layer (staticLayer);
    // Drawing in logical coordinates through this transform lands on the image's device pixels.
    layer.addTransform (juce::AffineTransform::scale (scale));
    layer.fillAll (Palette::graphBackground);
    paintGrid (layer);
    paintBandTint (layer, key.settings);
}

void GraphComponent::drawLayer (juce::Graphics& g, const juce::Image& layer) const
{
    if (! layer.isValid())
        return;

    juce::Graphics::ScopedSaveState saved (g);
    juce::Path rounded;
    rounded.addRoundedRectangle (getLocalBounds().toFloat(), cornerSize);
    // The rounded clip hides the image's square corners.
    g.reduceClipRegion (rounded);

    // The image has one pixel per device pixel: low quality rounds a fractional offset instead of resampling.
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.setOpacity (1.0f);
    // The inverse scale maps the image's device pixels back onto logical coordinates.
    g.drawImageTransformed (layer, juce::AffineTransform::scale (1.0f / staticLayerKey->scale));
}

void GraphComponent::paintGrid (juce::Graphics& g) const
{
    const auto& area = plotArea;

    g.setColour (Palette::frequencyGrid);

    if (area.getHeight() > 0.0f)
        for (const auto frequency : gridFrequencies)
            g.fillRect ((float) toInt (frequencyToX (frequency)), area.getY(), 1.0f, area.getHeight());

    g.setColour (Palette::caption);
    g.setFont (juce::Font (labelFontHeight));

    for (const auto& label : frequencyLabels)
    {
        auto lx = toInt (frequencyToX (label.frequency)) - 20;
        // Each label is 40 pixels wide, centred on its frequency and clamped into the plot: 20 Hz,
        // which would start at 10 − 20 = −10, starts at the plot's left edge instead.
        lx = lx < toInt (area.getX()) ? toInt (area.getX()) : juce::jmin (lx, toInt (area.getRight()) - 40);
        g.drawText (label.text, juce::Rectangle<int> (lx, toInt (area.getBottom()) - 16, 40, 14),
                    juce::Justification::centred, true);
    }

    for (const auto decibels : levelLines)
    {
        // Each level's label sits just above its line at the plot's left.
        const auto ly = toInt (responseDbToY ((float) decibels));

        g.setColour (decibels == 0 ? Palette::zeroDbLine : Palette::levelGrid);

        if (area.getWidth() > 0.0f)
            g.fillRect (area.getX(), (float) ly, area.getWidth(), 1.0f);

        g.setColour (Palette::caption);
        g.drawText (juce::String (decibels), juce::Rectangle<int> (toInt (area.getX()) + 2, ly - 14, 30, 14),
                    juce::Justification::centredLeft, true);
    }
}

void GraphComponent::buildCurve (const EqSettings& settings)
{
    syncEngine (settings);
    curvePath.clear();
    // One sample per whole column plus one for the right edge: a 600-pixel plot gives 601, and a
    // zero-width plot still gives 1, which curveYAt and areaUnderCurve rely on.
    curveY.resize ((size_t) toInt (plotArea.getWidth()) + 1);

    for (size_t j = 0; j < curveY.size(); ++j)
    {
        const auto x = plotArea.getX() + (float) j;
        const auto y = responseDbToY ((float) responseEngine.magnitudeDbAt (xToFrequency (x)));
        curveY[j] = y;

        if (j == 0)
            curvePath.startNewSubPath (x, y);
        else
            curvePath.lineTo (x, y);
    }
}

float GraphComponent::curveYAt (float x) const noexcept
{
    // Interpolates linearly between the two nearest columns, clamped to the ends: x = plotX +
    // 10.25 gives curveY[10] + 0.25 × (curveY[11] − curveY[10]).
    const auto position = juce::jlimit (0.0f, (float) (curveY.size() - 1), x - plotArea.getX());
    const auto left = (size_t) position;
    const auto right = juce::jmin (left + 1, curveY.size() - 1);
    return curveY[left] + (curveY[right] - curveY[left]) * (position - (float) left);
}

juce::Path GraphComponent::areaUnderCurve (float left, float right) const
{
    juce::Path area;
    const auto bottom = plotArea.getBottom();
    area.startNewSubPath (left, bottom);
    area.lineTo (left, curveYAt (left));

    // The interior follows the curve's own whole-column samples between the interpolated end
    // points.
    for (auto column = std::floor (left - plotArea.getX()) + 1.0f; plotArea.getX() + column < right; ++column)
        area.lineTo (plotArea.getX() + column, curveY[(size_t) column]);

    area.lineTo (right, curveYAt (right));
    area.lineTo (right, bottom);
    area.closeSubPath();
    return area;
}

void GraphComponent::paintBandTint (juce::Graphics& g, const EqSettings& settings) const
{
    struct Entry
    {
        float frequency;
        juce::Colour colour;
    };

    std::vector<Entry> entries;

    // Only enabled bands tint, each keeping the colour of its own band index.
    for (size_t band = 0; band < settings.bands.size(); ++band)
        if (settings.bands[band].enabled)
            entries.push_back ({ settings.bands[band].frequency, Palette::bandColour ((int) band) });

    // Sorted by frequency so neighbours on the axis are adjacent whatever their band numbers.
    std::sort (entries.begin(), entries.end(),
               [] (const Entry& a, const Entry& b) { return a.frequency < b.frequency; });

    // Each band tints the area under the curve between the geometric midpoints to its enabled neighbours,
    // whole columns wide, so the column on a boundary belongs to both. The area is cut out of the curve's own
    // vertices, which gives the same pixels as clipping the whole area to the band's columns at a fraction
    // of the cost.
    for (size_t j = 0; j < entries.size(); ++j)
    {
        // The geometric midpoint is the halfway point on the log axis: bands at 100 and 400 Hz
        // meet at 200 Hz. The lowest band reaches 20 Hz and the highest 20 kHz, so a single
        // enabled band tints the whole width.
        const auto leftFrequency = j == 0 ? minFrequency : std::sqrt (entries[j - 1].frequency * entries[j].frequency);
        const auto rightFrequency =
            j + 1 == entries.size() ? maxFrequency : std::sqrt (entries[j].frequency * entries[j + 1].frequency);
        const auto left = juce::jmax (plotArea.getX(), std::floor (frequencyToX (leftFrequency)));
        const auto right = juce::jmin (plotArea.getRight(), std::ceil (frequencyToX (rightFrequency)) + 1.0f);

        // A band whose span lies wholly beyond the plot's edge is skipped.
        if (right <= left)
            continue;

        const auto& colour = entries[j].colour;
        // A vertical gradient, alpha 140 at the plot's top fading to 8 at its bottom.
        g.setGradientFill (juce::ColourGradient (colour.withAlpha ((juce::uint8) 140), 0.0f, plotArea.getY(),
                                                 colour.withAlpha ((juce::uint8) 8), 0.0f, plotArea.getBottom(),
                                                 false));
        g.fillPath (areaUnderCurve (left, right));
    }
}

void GraphComponent::traceThroughColumns (const std::vector<juce::Point<float>>& points, juce::Path& trace)
{
    trace.clear();
    auto started = false;
    const auto add = [&trace, &started] (juce::Point<float> point) {
        if (started)
            trace.lineTo (point);
        else
            trace.startNewSubPath (point);

        started = true;
    };

    for (size_t first = 0; first < points.size();)
    {
        const auto column = std::floor (points[first].x);
        // Points must arrive in rising x; each pass gathers the run sharing one pixel column.
        // Smaller y is higher on screen.
        auto highest = first, lowest = first, end = first + 1;

        for (; end < points.size() && std::floor (points[end].x) == column; ++end)
        {
            highest = points[end].y < points[highest].y ? end : highest;
            lowest = points[end].y > points[lowest].y ? end : lowest;
        }

        // The two extremes are added in their original order: for y values 50, 40, 60 in one
        // column, 40 then 60. A lone point is added once.
        add (points[std::min (highest, lowest)]);

        if (highest != lowest)
            add (points[std::max (highest, lowest)]);

        first = end;
    }
}

// The trace is drawn into a copy of the static layer at device resolution, through one point per pixel column
// where the top octaves crowd several bins into one.
void GraphComponent::drawAnalyserOverStaticLayer()
{
    const auto& analyser = source.getAnalyser();
    const auto sampleRate = currentSampleRate();
    const auto fftSize = analyser.getFftSize();
    const auto bins = visibleAnalyserBins (sampleRate, fftSize);
    const auto& levels = analyser.getSmoothedDb();
    // The points are scaled to device pixels to match the layer they are drawn into.
    const auto scale = staticLayerKey->scale;

    analyserPoints.clear();

    for (auto k = bins.getStart(); k < bins.getEnd(); ++k)
    {
        const auto x = frequencyToX ((float) ((double) k * sampleRate / (double) fftSize));
        analyserPoints.push_back ({ x * scale, analyserDbToY (levels[(size_t) k]) * scale });
    }

    // Reallocated only when the static layer's size changes.
    if (analyserFrame.getBounds() != staticLayer.getBounds())
        analyserFrame = juce::Image (juce::Image::RGB, staticLayer.getWidth(), staticLayer.getHeight(), false);

    juce::Graphics g (analyserFrame);
    // The static layer is copied in fresh each frame, erasing the previous trace.
    g.drawImageAt (staticLayer, 0, 0);

    // With no bins in range the frame is just the static layer.
    if (analyserPoints.empty())
        return;

    traceThroughColumns (analyserPoints, analyserLine);
    const auto bottom = plotArea.getBottom() * scale;
    analyserArea = analyserLine;
    // The fill closes the trace down to the plot's bottom under its first and last points.
    analyserArea.lineTo (analyserPoints.back().x, bottom);
    analyserArea.lineTo (analyserPoints.front().x, bottom);
    analyserArea.closeSubPath();

    g.setColour (Palette::analyserFill);
    g.fillPath (analyserArea);
    g.setColour (Palette::analyserLine);
    // The thickness is scaled too: 1.2 logical pixels are 2.4 device pixels at scale 2.
    g.strokePath (analyserLine, juce::PathStrokeType (analyserLineThickness * scale, juce::PathStrokeType::mitered,
                                                      juce::PathStrokeType::butt));
}
} // namespace talven
