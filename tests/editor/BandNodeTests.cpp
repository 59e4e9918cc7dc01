/*
 * Exercises band 2's node on the fixture's graph: its round hit area, drags that set frequency and
 * gain, wheel steps on Q, double-click and menu toggles and resets, right-click handling inside
 * the editor shell, and painting. Each test calls the node's mouse handlers directly with
 * synthetic events, then checks parameter values and the ordered begin/end pairs that the
 * GestureRecorder saw on band 2's four parameters. The fixture clears recorded events after its
 * own setup, so setup changes never count.
 */
#include "editor/GraphTestFixture.h"
#include "editor/TalvenScaledEditor.h"

#include "support/MessagePump.h"

namespace talven
{
namespace
{
using talven::test::GestureRecorder;
using talven::test::mouseEvent;

/** Band 2 at 1000 Hz, +3 dB, Q 1, its node placed on the curve of a 938 × 362 graph. */
struct BandNodeTest : talven::test::GraphTest
{
    BandNode& node;
    // Records each gesture begin (true) or end (false) on these four parameter IDs, in order.
    GestureRecorder gestures { processor.getParameterState(),
                               { "band2_freq", "band2_gain", "band2_q", "band2_enable" } };

    BandNodeTest()
        : node (graph->getBandNode (2))
    {
        setBand (2, 1000.0f, 3.0f, true);
        setParameter ("band2_q", 1.0f);
        // Lets the graph take up the new settings before the node is used.
        graph->tick();
        // Drops what the setup itself recorded.
        gestures.events.clear();
    }

    /** A position in the node's coordinates for a point given in the graph's. */
    juce::Point<float> fromGraph (juce::Point<float> graphPoint) const
    {
        // Subtracts the node's top-left corner within the graph.
        return graphPoint - node.getPosition().toFloat();
    }

    void press (juce::Point<float> at, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        node.mouseDown (mouseEvent (node, at, mods, 1, at));
    }

    void dragTo (juce::Point<float> from, juce::Point<float> to)
    {
        // The original press position is passed along with the current one.
        node.mouseDrag (mouseEvent (node, to, juce::ModifierKeys::leftButtonModifier, 1, from, true));
    }

    void release (juce::Point<float> from, juce::Point<float> at)
    {
        node.mouseUp (mouseEvent (node, at, juce::ModifierKeys(), 1, from, true));
    }

    using Events = std::vector<std::pair<juce::String, bool>>;
};

TEST_F (BandNodeTest, TakesClicksOnlyInsideItsCircle)
{
    // 22 px wide, a circle of radius 11 about (11, 11): (21, 11) lies 10 away and (11, 0) exactly
    // 11, both in; (0, 0) is 15.6, (2, 3) 12.0 and (21, 21) 14.1 away, all out.
    EXPECT_EQ (node.getWidth(), 22);
    EXPECT_TRUE (node.hitTest (11, 11));
    EXPECT_TRUE (node.hitTest (21, 11));
    EXPECT_TRUE (node.hitTest (11, 0));
    EXPECT_FALSE (node.hitTest (0, 0));
    EXPECT_FALSE (node.hitTest (2, 3));
    EXPECT_FALSE (node.hitTest (21, 21));
}

struct DragCase
{
    juce::Point<float> target; // in graph coordinates
    float frequency, gainDb;
};

TEST_F (BandNodeTest, DragSetsFrequencyFromXAndGainByDistanceWithClampsAndOneGesturePair)
{
    const auto plot = graph->getPlotArea();
    const auto pressY = 100.0f;
    // Six dB above the press point, taking the plot height as a 42 dB span.
    const auto sixDbUp = pressY - plot.getHeight() * 6.0f / 42.0f;

    // From 1000 Hz and +3 dB, 6 dB up gives +9; far outside the plot, frequency clamps to 20 Hz or
    // 20 kHz and gain to ±18 dB.
    const DragCase cases[] {
        { { graph->frequencyToX (2000.0f), sixDbUp }, 2000.0f, 9.0f },
        { { -200.0f, -2000.0f }, 20.0f, 18.0f }, // left of the plot and far up
        { { 2000.0f, 4000.0f }, 20000.0f, -18.0f }, // right of the plot and far down
    };

    for (const auto& c : cases)
    {
        // Each case starts from the same band settings and an empty record.
        setBand (2, 1000.0f, 3.0f, true);
        graph->tick();
        gestures.events.clear();

        // The press sits at the node's centre x but at y = 100, off the node, so the gain follows
        // the vertical distance moved rather than an absolute position.
        const auto start = fromGraph ({ node.getBounds().toFloat().getCentreX(), pressY });
        const auto end = fromGraph (c.target);
        press (start);
        EXPECT_TRUE (node.isDragging());
        dragTo (start, end);
        release (start, end);

        EXPECT_NEAR (parameterValue ("band2_freq"), c.frequency, c.frequency * 0.002f);
        EXPECT_NEAR (parameterValue ("band2_gain"), c.gainDb, 0.02f);
        EXPECT_FALSE (node.isDragging());
        // The press opens one gesture each for frequency and gain; the release closes both in the
        // same order.
        EXPECT_EQ (
            gestures.events,
            (Events {
                { "band2_freq", true }, { "band2_gain", true }, { "band2_freq", false }, { "band2_gain", false } }));
    }
}

TEST_F (BandNodeTest, PressAndReleaseWithoutMovementChangesNothing)
{
    const juce::Point<float> centre (11.0f, 11.0f);
    press (centre);
    release (centre, centre);

    EXPECT_FLOAT_EQ (parameterValue ("band2_freq"), 1000.0f);
    EXPECT_FLOAT_EQ (parameterValue ("band2_gain"), 3.0f);
    // Four events: the press opens two gestures and the release closes them, even with no change.
    EXPECT_EQ (gestures.events.size(), 4u);

    // A release with no press before it ends nothing.
    release (centre, centre);
    EXPECT_EQ (gestures.events.size(), 4u);
}

TEST_F (BandNodeTest, ClosingTheGraphMidDragEndsTheOpenGestures)
{
    press ({ 11.0f, 11.0f });
    // Only the first press is recorded: two begins.
    press ({ 11.0f, 11.0f }); // a second press without a release opens nothing more
    EXPECT_EQ (gestures.events.size(), 2u);

    // Destroying the graph mid-drag must end both open gestures.
    graph.reset();
    EXPECT_EQ (
        gestures.events,
        (Events { { "band2_freq", true }, { "band2_gain", true }, { "band2_freq", false }, { "band2_gain", false } }));
    // A new graph, since the fixture's teardown expects one.
    graph = std::make_unique<GraphComponent> (processor); // for the fixture's teardown
}

TEST_F (BandNodeTest, WheelScalesQAsOneGesturePerStepWithinItsRange)
{
    // Starting at 10 or at 0.35 checks that Q stays within 0.3 to 10.
    const std::tuple<float, float, float> cases[] {
        // start Q, deltaY, expected Q
        { 1.0f, 0.2f, 1.1f },
        { 10.0f, 0.2f, 10.0f },
        { 1.0f, -0.4f, 0.8f },
        { 0.35f, -1.0f, 0.3f },
    };

    for (const auto& [startQ, deltaY, expectedQ] : cases)
    {
        setParameter ("band2_q", startQ);
        gestures.events.clear();
        juce::MouseWheelDetails wheel {};
        wheel.deltaY = deltaY;
        node.mouseWheelMove (mouseEvent (node, { 11.0f, 11.0f }, {}), wheel);

        EXPECT_NEAR (parameterValue ("band2_q"), expectedQ, 0.005f) << startQ << " " << deltaY;
        // Each step is one begin/end pair, even where Q is already at its limit and does not
        // change.
        EXPECT_EQ (gestures.events, (Events { { "band2_q", true }, { "band2_q", false } }));
    }
}

TEST_F (BandNodeTest, DoubleClickTogglesTheBandAndTheGraphThenHidesTheNode)
{
    // A click count of 2 makes this a double-click.
    node.mouseDoubleClick (mouseEvent (node, { 11.0f, 11.0f }, juce::ModifierKeys::leftButtonModifier, 2));
    EXPECT_FALSE (node.isBandEnabled());
    EXPECT_EQ (gestures.events, (Events { { "band2_enable", true }, { "band2_enable", false } }));

    graph->tick();
    // After a tick, a disabled band's node is hidden.
    EXPECT_FALSE (node.isVisible());

    node.mouseDoubleClick (mouseEvent (node, { 11.0f, 11.0f }, juce::ModifierKeys::leftButtonModifier, 2));
    EXPECT_TRUE (node.isBandEnabled());
}

TEST_F (BandNodeTest, MenuTogglesOrResetsTheBand)
{
    const auto itemText = [] (const juce::PopupMenu& menu, int index) {
        juce::PopupMenu::MenuItemIterator items (menu);
        for (int i = 0; items.next(); ++i)
            if (i == index)
                return items.getItem().text;
        return juce::String();
    };

    auto menu = node.createMenu();
    EXPECT_EQ (menu.getNumItems(), 2);
    EXPECT_EQ (itemText (menu, 0), "Disable band");
    EXPECT_EQ (itemText (menu, 1), "Reset band");

    node.menuItemChosen (BandNode::toggleItem);
    EXPECT_FALSE (node.isBandEnabled());
    EXPECT_EQ (itemText (node.createMenu(), 0), "Enable band");

    setParameter ("band2_freq", 3000.0f);
    setParameter ("band2_gain", -7.0f);
    setParameter ("band2_q", 4.0f);
    gestures.events.clear();
    // Reset returns 1000 Hz, 0 dB and Q 1 without any gestures being recorded.
    node.menuItemChosen (BandNode::resetItem);

    EXPECT_FLOAT_EQ (parameterValue ("band2_freq"), 1000.0f);
    EXPECT_FLOAT_EQ (parameterValue ("band2_gain"), 0.0f);
    EXPECT_NEAR (parameterValue ("band2_q"), 1.0f, 1.0e-4f);
    EXPECT_FALSE (node.isBandEnabled()) << "reset leaves the band's switch alone";
    EXPECT_TRUE (gestures.events.empty());

    // Id 0 is a dismissed menu and changes nothing.
    node.menuItemChosen (0); // dismissed
    EXPECT_FALSE (node.isBandEnabled());
}

TEST_F (BandNodeTest, RightClickOpensTheNodesOwnMenuAndStartsNoDrag)
{
    // The node marks itself with this property as handling its own right-clicks.
    EXPECT_TRUE ((bool) node.getProperties()["talvenHandlesRightClick"]);

    press ({ 11.0f, 11.0f }, juce::ModifierKeys::rightButtonModifier);
    EXPECT_FALSE (node.isDragging());
    EXPECT_TRUE (gestures.events.empty()) << "no gesture is open while the menu shows";
    // dismissAllActiveMenus returns true only if some menu was open.
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus()) << "the node's menu was showing";
    // Lets the messages queued by the dismissal run before the next check.
    talven::test::dispatchPendingMessages();
    EXPECT_TRUE (node.isBandEnabled()) << "dismissing the menu does nothing";
}

TEST_F (BandNodeTest, PaintsBodyRimAndNumberDimmedWhenDisabled)
{
    const auto bandColour = talven::Palette::bandColour (1);
    node.setBounds (0, 0, 22, 22);

    for (const auto enabled : { true, false })
    {
        setParameter ("band2_enable", enabled ? 1.0f : 0.0f);
        // A cleared ARGB image, so any alpha left in a corner would come from the paint.
        juce::Image image (juce::Image::ARGB, 22, 22, true);
        {
            juce::Graphics g (image);
            node.paintEntireComponent (g, true);
        }

        // Body at (5, 11): inside the ellipse, clear of the rim and the digit.
        const auto shadow = talven::Palette::handleShadow;
        const auto body =
            enabled ? shadow.overlaidWith (bandColour) : shadow.overlaidWith (bandColour.withAlpha ((juce::uint8) 89));
        EXPECT_TRUE (talven::test::pixelIs (image, 5, 11, body, 4)) << "enabled " << enabled;
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << "corners stay clear";

        // The digit's strokes are white, or half-transparent white over the dimmed body.
        int brightestBlue = 0;
        // The digit's area; the brightest blue channel picks out its white strokes.
        for (int y = 6; y < 16; ++y)
            for (int x = 8; x < 14; ++x)
                brightestBlue = juce::jmax (brightestBlue, (int) image.getPixelAt (x, y).getBlue());

        if (enabled)
        {
            EXPECT_GT (brightestBlue, 245);
        }
        else
        {
            EXPECT_GT (brightestBlue, 120);
            EXPECT_LT (brightestBlue, 230);
        }
    }
}
/** The editor shell around the fixture's graph, with the settings tree that enables its own menu. */
struct ShellAroundGraph : TalvenScaledEditor
{
    ShellAroundGraph (TalvenEQAudioProcessor& p, GraphComponent& graph)
        : TalvenScaledEditor (p),
          plugin (p)
    {
        addAndMakeVisible (graph);
        setSize (1000, 400);
    }

    // Detaches the graph before the shell is destroyed, since the fixture still owns it.
    ~ShellAroundGraph() override { removeAllChildren(); }

    // The parameter state's tree, which enables the shell's own menu.
    juce::ValueTree getSettingsTree() override { return plugin.getParameterState().state; }
    void layoutCanvas() override {}
    void paintCanvas (juce::Graphics&) override {}

    TalvenEQAudioProcessor& plugin;
};

TEST_F (BandNodeTest, RightClickOnANodeInsideTheEditorShowsOnlyTheNodesMenu)
{
    ShellAroundGraph shell (processor, *graph);
    // On the desktop, an opened menu shows up as an extra desktop component and can be counted.
    shell.addToDesktop (0);
    shell.setVisible (true);
    auto& desktop = juce::Desktop::getInstance();

    // The node and the shell (listening to its nested children) both see the same press.
    const auto before = desktop.getNumComponents();
    const auto onNode = mouseEvent (node, { 11.0f, 11.0f }, juce::ModifierKeys::rightButtonModifier);
    node.mouseDown (onNode);
    shell.mouseDown (onNode);
    // Exactly one new menu: the shell must not add its own on top of the node's.
    EXPECT_EQ (desktop.getNumComponents() - before, 1) << "the node's menu, not the shell's as well";
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    talven::test::dispatchPendingMessages();

    // The graph around the node leaves right-clicks to the shell.
    shell.mouseDown (mouseEvent (*graph, { 300.0f, 100.0f }, juce::ModifierKeys::rightButtonModifier));
    // A right-click on the graph itself opens the shell's menu.
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus()) << "the shell's menu opened on the graph";
    talven::test::dispatchPendingMessages();
}
} // namespace
} // namespace talven
