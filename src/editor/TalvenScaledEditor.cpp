#include "editor/TalvenScaledEditor.h"

#include "core/UntrustedXml.h"
#include "platform/AtomicFile.h"
#include "platform/UserDataFolder.h"

namespace
{
const juce::Identifier updateCheckOffId { "updateCheckOff" };
const juce::Identifier updateDismissedId { "updateDismissed" };
const juce::Identifier scaleAttribute { "scale" };

constexpr int timerIntervalMs = 66;
constexpr int settleTickCount = 5;
constexpr int minimumWidth = TalvenScaledEditor::designWidth / 2;
constexpr double minimumScale = 0.5;
constexpr double maximumScale = 1.3;
constexpr int updateMenuItem = 1;

/** "Window.xml" holds one short element; anything much larger is not ours and is not read. */
constexpr juce::int64 maxWindowFileBytes = 4096;

/** Shares of the display's user area a window may take: generous once the user has chosen a size. */
std::pair<double, double> screenShares (bool generous)
{
    return generous ? std::pair { 0.96, 0.9 } : std::pair { 0.7, 0.65 };
}

int heightForWidth (double width)
{
    return juce::roundToInt (TalvenScaledEditor::designHeight * width / TalvenScaledEditor::designWidth);
}

std::optional<juce::Rectangle<int>> primaryUserArea()
{
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return display->userArea;

    return std::nullopt;
}
} // namespace

TalvenScaledEditor::TalvenScaledEditor (juce::AudioProcessor& owner) : juce::AudioProcessorEditor (owner)
{
}

TalvenScaledEditor::~TalvenScaledEditor()
{
    timer.reset();

    if (initialised && userResized && getWidth() > 0 && getWidth() != lastOwnWidth)
        writeSavedScale();

    updateDialog.reset();
}

juce::ValueTree TalvenScaledEditor::getSettingsTree() { return {}; }
juce::Component* TalvenScaledEditor::getOverlayComponent() { return nullptr; }
void TalvenScaledEditor::editorTimerTick() {}

void TalvenScaledEditor::initialiseScaling (double defaultScale)
{
    canvas.paintCallback = [this] (juce::Graphics& g) { paintCanvas (g); };

    addAndMakeVisible (canvas);

    for (auto* child : juce::Array<juce::Component*> (getChildren()))
    {
        if (child != &canvas)
        {
            child->setVisible (true);
            canvas.addAndMakeVisible (child);
        }
    }

    canvas.setBounds (0, 0, designWidth, designHeight);
    addMouseListener (this, true);

    initialised = true;
    layoutCanvas();

    constrainer.setSizeLimits (minimumWidth, designHeight / 2, designWidth * 13 / 10, designHeight * 13 / 10);
    constrainer.setFixedAspectRatio ((double) designWidth / designHeight);
    setConstrainer (&constrainer);
    setResizable (true, true);

    const auto savedScale = readSavedScale();
    restoredScale = savedScale.has_value();
    const auto size = initialWindowSize (savedScale.value_or (defaultScale), restoredScale, primaryUserArea());
    setOwnSize (size.getWidth(), size.getHeight());
    lastOwnWidth = getWidth();

    setWantsKeyboardFocus (true);

    if (! (bool) getSettingsTree().getProperty (updateCheckOffId, false))
        checker.startCheck();

    timer = std::make_unique<talven::OnScreenTimer> (*this, timerIntervalMs, [this] { timerTick(); });
}

juce::Rectangle<int> TalvenScaledEditor::initialWindowSize (double scale, bool restored,
                                                            std::optional<juce::Rectangle<int>> userArea)
{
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
    const auto maxWidth = userArea->getWidth() * shareW / hostRatio;
    const auto maxHeight = userArea->getHeight() * shareH / hostRatio;
    const auto width = size.getWidth();
    const auto height = size.getHeight();

    if (width <= maxWidth && height <= maxHeight)
        return size;

    const auto fitted = juce::jmax (minimumWidth,
                                    juce::roundToInt (juce::jmin (maxHeight / height, maxWidth / width) * width));
    return { fitted, heightForWidth (fitted) };
}

void TalvenScaledEditor::timerTick()
{
    if (settleTicks < settleTickCount)
    {
        if (++settleTicks == 1)
            fitToScreen();

        applyCanvasScale();
    }

    pollUpdateResult();
    editorTimerTick();
}

void TalvenScaledEditor::setCanvasScale()
{
    // A zero scale has no inverse, and an empty window has nothing to show anyway.
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    const auto k = juce::jmin ((float) getHeight() / (float) designHeight, (float) getWidth() / (float) designWidth);
    canvas.setTransform (juce::AffineTransform::scale (k));

    for (auto* fullWindow : { getOverlayComponent(), static_cast<juce::Component*> (updateDialog.get()) })
        if (fullWindow != nullptr)
            fullWindow->setBounds (getLocalBounds());
}

void TalvenScaledEditor::applyCanvasScale()
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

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
    const auto hostRatio = screenBounds.getWidth() > 0 ? screenBounds.getWidth() / (double) getWidth() : 1.0;

    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint (screenBounds.getCentre());
    const auto size = fittedWindowSize (getLocalBounds(), hostRatio, restoredScale || userResized,
                                        display != nullptr ? std::optional (display->userArea) : std::nullopt);

    // Passing through a different height makes the host and the window see a change even when the size stays.
    setOwnSize (size.getWidth(), size.getHeight() + 1);
    setOwnSize (size.getWidth(), size.getHeight());

    if (! restoredScale && ! userResized)
        lastOwnWidth = getWidth();
}

void TalvenScaledEditor::setOwnSize (int width, int height)
{
    const juce::ScopedValueSetter<bool> ownSizing (settingBounds, true);
    setSize (width, height);
}

void TalvenScaledEditor::resized()
{
    if (! initialised)
        return;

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
        settleTicks = 0;
        applyCanvasScale();
    }
}

void TalvenScaledEditor::setScaleFactor (float newScale)
{
    juce::AudioProcessorEditor::setScaleFactor (newScale);

    if (initialised)
        settleTicks = 0;
}

void TalvenScaledEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void TalvenScaledEditor::mouseDown (const juce::MouseEvent& event)
{
    if (! event.mods.isRightButtonDown() || event.eventTime == lastRightClickTime)
        return;

    lastRightClickTime = event.eventTime;

    for (auto* c = event.eventComponent; c != nullptr && c != this; c = c->getParentComponent())
        if ((bool) c->getProperties().getWithDefault (handlesRightClickProperty, false))
            return;

    auto* target = event.eventComponent != nullptr ? event.eventComponent : this;
    showUpdateMenu (*target, event.getScreenPosition());
}

juce::PopupMenu TalvenScaledEditor::createUpdateMenu (const juce::ValueTree& settings)
{
    juce::PopupMenu menu;
    menu.addItem (updateMenuItem, TalvenUpdateDialog::makeBilingualText ("Check for updates",
                                                                         juce::String::fromUTF8 (u8"更新を確認する")),
                  true, ! (bool) settings.getProperty (updateCheckOffId, false));
    return menu;
}

void TalvenScaledEditor::applyUpdateMenuResult (juce::ValueTree settings, int result)
{
    if (result == updateMenuItem)
        settings.setProperty (updateCheckOffId, ! (bool) settings.getProperty (updateCheckOffId, false), nullptr);
}

void TalvenScaledEditor::showUpdateMenu (juce::Component& target, juce::Point<int> screenPosition)
{
    const auto settings = getSettingsTree();

    if (! settings.isValid())
        return;

    // The editor's look-and-feel draws the bilingual item in a typeface that has its glyphs.
    auto menu = createUpdateMenu (settings);
    menu.setLookAndFeel (&target.getLookAndFeel());

    // The callback holds the tree itself, not the editor, so a menu outliving the editor stays harmless.
    menu.showMenuAsync (juce::PopupMenu::Options()
                            .withTargetComponent (&target)
                            .withTargetScreenArea ({ screenPosition.x, screenPosition.y, 1, 1 }),
                        [settings] (int result) { applyUpdateMenuResult (settings, result); });
}

void TalvenScaledEditor::pollUpdateResult()
{
    const auto settings = getSettingsTree();

    if (! settings.isValid())
        return;

    const auto latest = checker.getResult();
    const auto dismissed = settings.getProperty (updateDismissedId).toString();
    const bool due = latest.hasUpdate && latest.version.isNotEmpty() && ! laterChosen && latest.version != dismissed;

    if (! due)
        updateDialog.reset();
    else if (updateDialog == nullptr)
        showUpdateDialog (latest);
}

void TalvenScaledEditor::showUpdateDialog (const UpdateResult& latest)
{
    updateDialog = std::make_unique<TalvenUpdateDialog>();
    updateDialog->setVersionInfo (processor.getName(), UpdateChecker::runningVersion, latest.version, latest.notes);

    // The address came from the network: the action opens only https:// addresses with a host.
    updateDialog->onUpdate = TalvenUpdateDialog::makeOpenDownloadAction (latest.url);

    updateDialog->onSkip = [this, version = latest.version]
    {
        getSettingsTree().setProperty (updateDismissedId, version, nullptr);
        updateDialog.reset();
    };

    updateDialog->onLater = [this]
    {
        laterChosen = true;
        updateDialog.reset();
    };

    addAndMakeVisible (*updateDialog);
    updateDialog->setBounds (getLocalBounds());
    updateDialog->toFront (false);
}

juce::File TalvenScaledEditor::getWindowSettingsFile() const
{
    const auto folder = talven::platform::userDataFolder();
    return folder == juce::File() ? juce::File() : folder.getChildFile ("Window.xml");
}

std::optional<double> TalvenScaledEditor::readSavedScale() const
{
    const auto file = getWindowSettingsFile();
    juce::MemoryBlock bytes;

    if (file == juce::File() || file.getSize() > maxWindowFileBytes || ! file.loadFileAsData (bytes))
        return std::nullopt;

    // The file may have been edited by hand: parsed with the depth and encoding checks.
    const auto root = talven::parseUntrustedXml (bytes.getData(), bytes.getSize());

    if (root == nullptr || ! root->hasAttribute (scaleAttribute))
        return std::nullopt;

    const auto scale = root->getDoubleAttribute (scaleAttribute);

    // Written so that a "nan" read from the file fails the range check too.
    if (! (scale >= minimumScale && scale <= maximumScale))
        return std::nullopt;

    return scale;
}

void TalvenScaledEditor::writeSavedScale() const
{
    const auto file = getWindowSettingsFile();

    if (file == juce::File() || ! file.getParentDirectory().createDirectory())
        return;

    juce::XmlElement root ("TalvenWindow");
    root.setAttribute (scaleAttribute, getWidth() / (double) designWidth);
    talven::platform::replaceFileWithXml (file, root);
}
