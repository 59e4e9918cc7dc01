/*
 * Scales a fixed 1080 x 600 design canvas, which carries all of the derived editor's controls, to
 * whatever size the window has, and sizes the window itself. initialiseScaling moves the controls
 * onto the canvas, picks the first size from the saved or default scale and starts the timer. A
 * resize, becoming visible or gaining a peer re-applies the canvas transform. A new peer or host
 * scale also restarts a five-tick settling phase, and the first tick of that phase fits the window
 * to its display. Sizes set here pass through setOwnSize, so resized can tell the user's resizes
 * apart, and only those are saved on close.
 */
#include "editor/TalvenScaledEditor.h"

#include "editor/Palette.h"

namespace talven
{
namespace
{
// After a settling restart, the first five ticks (about a third of a second) re-apply the canvas
// scale.
constexpr int timerIntervalMs = 66;
constexpr int settleTickCount = 5;

int designScaled (int designSize, double scale)
{
    return juce::roundToInt (designSize * scale);
}

// 540 px, the floor for every width computed here.
const int minimumWidth = designScaled (TalvenScaledEditor::designWidth, TalvenScaledEditor::minimumScale);

/** Shares of the display's user area a window may take: generous once the user has chosen a size. */
std::pair<double, double> screenShares (bool generous)
{
    // The generous shares apply when the size came from the user; a 1920-wide area caps a default
    // window at 1344 px but a chosen one at about 1843.
    return generous ? std::pair { 0.96, 0.9 } : std::pair { 0.7, 0.65 };
}

int heightForWidth (double width)
{
    // Height at the design ratio of 1.8: 540 gives 300, and 851 gives 473 (472.8 rounded).
    return juce::roundToInt (TalvenScaledEditor::designHeight * width / TalvenScaledEditor::designWidth);
}

std::optional<juce::Rectangle<int>> primaryUserArea()
{
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return display->userArea;

    return std::nullopt;
}
} // namespace

TalvenScaledEditor::TalvenScaledEditor (juce::AudioProcessor& owner)
    : juce::AudioProcessorEditor (owner),
      updateNotice (*this, owner.getName(), [this] { return getSettingsTree(); }),
      updateMenu (*this, [this] { return getSettingsTree(); })
{}

TalvenScaledEditor::~TalvenScaledEditor()
{
    // The timer is destroyed before anything else, so no tick can arrive during the rest of
    // destruction.
    timer.reset();

    // Saves only a hand-set width that differs from the one this shell last set; a width of 1404
    // is stored as scale 1.3.
    if (initialised && userResized && getWidth() > 0 && getWidth() != lastOwnWidth)
        windowSizeStore.writeScale (getWidth() / (double) designWidth);
}

juce::ValueTree TalvenScaledEditor::getSettingsTree()
{
    return {};
}
juce::Component* TalvenScaledEditor::getOverlayComponent()
{
    return nullptr;
}
void TalvenScaledEditor::editorTimerTick() {}

void TalvenScaledEditor::initialiseScaling (double defaultScale)
{
    canvas.paintCallback = [this] (juce::Graphics& g) { paintCanvas (g); };

    addAndMakeVisible (canvas);

    // Iterates a copy, since reparenting each child onto the canvas removes it from the editor's
    // own child list.
    for (auto* child : juce::Array<juce::Component*> (getChildren()))
    {
        if (child != &canvas)
        {
            child->setVisible (true);
            canvas.addAndMakeVisible (child);
        }
    }

    canvas.setBounds (0, 0, designWidth, designHeight);
    // Listening to nested children routes right-clicks anywhere on the canvas to mouseDown, and so
    // to the update menu.
    addMouseListener (this, true);

    // Set before the first sizing, so the resized call from setOwnSize below already scales the
    // canvas.
    initialised = true;
    layoutCanvas();

    // The limits run from 540 x 300 to 1404 x 780, at a fixed ratio of 1.8.
    constrainer.setSizeLimits (minimumWidth, designScaled (designHeight, minimumScale),
                               designScaled (designWidth, maximumScale), designScaled (designHeight, maximumScale));
    constrainer.setFixedAspectRatio ((double) designWidth / designHeight);
    setConstrainer (&constrainer);
    setResizable (true, true);

    const auto savedScale = windowSizeStore.readScale (minimumScale, maximumScale);
    restoredScale = savedScale.has_value();
    const auto size = initialWindowSize (savedScale.value_or (defaultScale), restoredScale, primaryUserArea());
    setOwnSize (size.getWidth(), size.getHeight());
    // The width this shell chose; resized compares against it to spot a user's resize.
    lastOwnWidth = getWidth();

    setWantsKeyboardFocus (true);

    updateNotice.start();

    timer = std::make_unique<OnScreenTimer> (*this, timerIntervalMs, [this] { timerTick(); });
}

juce::Rectangle<int> TalvenScaledEditor::initialWindowSize (double scale, bool restored,
                                                            std::optional<juce::Rectangle<int>> userArea)
{
    // For scale 1.0 on a 1366 x 728 area that was not restored, the caps are 956 x 473. Then 1080
    // becomes 956 x 531, and 531 > 473 gives 473 x 1.8 = 851, so the size is 851 x 473.
    auto width = juce::roundToInt (designWidth * scale);
    auto height = heightForWidth (width);

    if (userArea.has_value())
    {
        const auto [shareW, shareH] = screenShares (restored);
        const auto capWidth = juce::roundToInt (userArea->getWidth() * shareW);
        const auto capHeight = juce::roundToInt (userArea->getHeight() * shareH);

        if (width > capWidth)
        {
            width = capWidth;
            height = heightForWidth (capWidth);
        }

        // Only the width is set here; the final height is recomputed from it below.
        if (height > capHeight)
            width = juce::roundToInt (capHeight * (double) designWidth / designHeight);
    }

    width = juce::jmax (minimumWidth, width);
    return { width, heightForWidth (width) };
}

juce::Rectangle<int> TalvenScaledEditor::fittedWindowSize (juce::Rectangle<int> size, double hostRatio,
                                                           bool generousShare,
                                                           std::optional<juce::Rectangle<int>> userArea)
{
    if (! userArea.has_value())
        return size;

    const auto [shareW, shareH] = screenShares (generousShare);
    // The caps shrink by the host ratio: at 2.0, 70 % of a 1920-wide area allows 672 window
    // pixels.
    const auto maxWidth = userArea->getWidth() * shareW / hostRatio;
    const auto maxHeight = userArea->getHeight() * shareH / hostRatio;
    const auto width = size.getWidth();
    const auto height = size.getHeight();

    if (width <= maxWidth && height <= maxHeight)
        return size;

    // Shrinks by the tighter factor: 1080 x 600 against 672 x 351 gives 0.585, so the size becomes
    // 632 x 351.
    const auto fitted =
        juce::jmax (minimumWidth, juce::roundToInt (juce::jmin (maxHeight / height, maxWidth / width) * width));
    return { fitted, heightForWidth (fitted) };
}

void TalvenScaledEditor::timerTick()
{
    if (settleTicks < settleTickCount)
    {
        // Only the first tick after a restart fits the window to the screen; all five re-apply the
        // scale.
        if (++settleTicks == 1)
            fitToScreen();

        applyCanvasScale();
    }

    updateNotice.poll();
    editorTimerTick();
}

void TalvenScaledEditor::setCanvasScale()
{
    // A zero scale has no inverse, and an empty window has nothing to show anyway.
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    // The smaller ratio keeps the whole canvas inside the window, so 540 x 300 gives 0.5.
    const auto k = juce::jmin ((float) getHeight() / (float) designHeight, (float) getWidth() / (float) designWidth);
    canvas.setTransform (juce::AffineTransform::scale (k));

    // These are direct children of the editor, not of the canvas, so they take the window's bounds
    // unscaled.
    for (auto* fullWindow : { getOverlayComponent(), updateNotice.getDialog() })
        if (fullWindow != nullptr)
            fullWindow->setBounds (getLocalBounds());
}

void TalvenScaledEditor::applyCanvasScale()
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    // Clearing the transform first means setting the same scale again still counts as a change.
    canvas.setTransform ({});
    setCanvasScale();
    canvas.repaint();
    repaint();
}

void TalvenScaledEditor::fitToScreen()
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    const auto screenBounds = getScreenBounds();
    // The ratio of screen to window pixels: 2160 / 1080 = 2.0 under a host scale of 200 %, and 1.0
    // when the screen bounds are empty.
    const auto hostRatio = screenBounds.getWidth() > 0 ? screenBounds.getWidth() / (double) getWidth() : 1.0;

    // The display under the window's centre, which need not be the primary one used for the first
    // size.
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint (screenBounds.getCentre());
    const auto size = fittedWindowSize (getLocalBounds(), hostRatio, restoredScale || userResized,
                                        display != nullptr ? std::optional (display->userArea) : std::nullopt);

    // Passing through a different height makes the host and the window see a change even when the size stays.
    setOwnSize (size.getWidth(), size.getHeight() + 1);
    setOwnSize (size.getWidth(), size.getHeight());

    // The fitted width becomes the reference, so the host reporting it back is not taken as a user
    // resize.
    if (! restoredScale && ! userResized)
        lastOwnWidth = getWidth();
}

void TalvenScaledEditor::setOwnSize (int width, int height)
{
    // resized runs inside setSize and sees the flag set; the setter restores the flag afterwards.
    const juce::ScopedValueSetter<bool> ownSizing (settingBounds, true);
    setSize (width, height);
}

void TalvenScaledEditor::resized()
{
    if (! initialised)
        return;

    // Only a change made with a peer, not made by setOwnSize and away from the last own width,
    // counts as the user's.
    if (! settingBounds && getPeer() != nullptr && getWidth() != lastOwnWidth)
        userResized = true;

    setCanvasScale();
}

void TalvenScaledEditor::visibilityChanged()
{
    if (initialised && isVisible())
        applyCanvasScale();
}

void TalvenScaledEditor::parentHierarchyChanged()
{
    if (initialised && getPeer() != nullptr)
    {
        // A new peer restarts settling, so the next tick fits the window to its screen.
        settleTicks = 0;
        applyCanvasScale();
    }
}

void TalvenScaledEditor::setScaleFactor (float newScale)
{
    juce::AudioProcessorEditor::setScaleFactor (newScale);

    // The next tick refits the window under the new host scale.
    if (initialised)
        settleTicks = 0;
}

void TalvenScaledEditor::paint (juce::Graphics& g)
{
    // Fills the band that the letterboxed canvas leaves uncovered.
    g.fillAll (Palette::outsideCanvas);
}

void TalvenScaledEditor::mouseDown (const juce::MouseEvent& event)
{
    updateMenu.handleMouseDown (event);
}
} // namespace talven
