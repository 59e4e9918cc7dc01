#pragma once

#include "editor/OnScreenTimer.h"
#include "editor/UpdateMenu.h"
#include "editor/UpdateNotice.h"
#include "editor/WindowSizeStore.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <optional>

namespace talven
{
/** The base of the plug-in's editor window. The derived editor places its controls on one fixed design
    canvas of 1080 x 600 pixels; this shell scales the canvas to the window and keeps the window between
    half and 13/10 of the design size at the design aspect ratio. It owns the pieces that do the window's
    other jobs: the store of the user's last size ("Window.xml"), the right-click menu with the
    update-check switch, and the update notice, which runs the check and its dialog.

    Everything here runs on the message thread, driven by the editor's own 66 ms timer, which starts
    ticking only once the host has put the editor on the screen. */
class TalvenScaledEditor : public juce::AudioProcessorEditor
{
public:
    /** The design canvas, in design pixels. */
    static constexpr int designWidth = 1080;
    static constexpr int designHeight = 600;

    /** The window's scale of the design size stays within these. */
    static constexpr double minimumScale = 0.5;
    static constexpr double maximumScale = 1.3;

    /** Carries every control of the derived editor at design size; only its transform changes. */
    struct Canvas : public juce::Component
    {
        std::function<void (juce::Graphics&)> paintCallback;

        void paint (juce::Graphics& g) override
        {
            if (paintCallback)
                paintCallback (g);
        }
    };

    /** Sets up the members and nothing else; the derived editor calls initialiseScaling when its controls exist. */
    explicit TalvenScaledEditor (juce::AudioProcessor& owner);
    ~TalvenScaledEditor() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void setScaleFactor (float newScale) override;

    /** The per-instance settings tree holding "updateCheckOff" and "updateDismissed"; invalid by default,
        which disables the right-click menu and the update notice. */
    virtual juce::ValueTree getSettingsTree();

    /** Places the derived editor's controls on the canvas in design coordinates; called once. */
    virtual void layoutCanvas() = 0;

    /** Paints the canvas background in design coordinates. */
    virtual void paintCanvas (juce::Graphics& g) = 0;

    /** A direct child of the editor that always covers the whole window, unscaled; none by default. */
    virtual juce::Component* getOverlayComponent();

    /** Called at the end of every timer tick. */
    virtual void editorTimerTick();

    /** Moves every child onto the canvas, sizes the window from the saved or default scale, starts the
        update check unless it is switched off, and sets up the timer, whose first tick (and with it the
        fit to the screen and the update notice) comes once the editor is on the screen. Every child is
        made visible. */
    void initialiseScaling (double defaultScale);

    /** Re-applies the canvas transform and the full-window bounds of the overlay and the dialog. */
    void applyCanvasScale();

    /** "Window.xml" in the per-user data folder; an empty file when that folder cannot be determined. */
    juce::File getWindowSettingsFile() const { return windowSizeStore.getFile(); }

    /** The window size for a scale of the design size, capped to a share of the primary display's user
        area (96 % x 90 % for a restored scale, else 70 % x 65 %; uncapped without a display), never below
        half the design width, at the design aspect ratio. */
    static juce::Rectangle<int> initialWindowSize (double scale, bool restoredScale,
                                                   std::optional<juce::Rectangle<int>> primaryUserArea);

    /** The size that fits the window onto the display's user area at the given share, seen through the
        host's scale; unchanged when it already fits or there is no display. */
    static juce::Rectangle<int> fittedWindowSize (juce::Rectangle<int> size, double hostRatio, bool generousShare,
                                                  std::optional<juce::Rectangle<int>> userArea);

private:
    void timerTick();
    void fitToScreen();
    void setOwnSize (int width, int height);
    void setCanvasScale();

    Canvas canvas;
    WindowSizeStore windowSizeStore;
    UpdateNotice updateNotice;
    UpdateMenu updateMenu;
    bool restoredScale = false;
    bool settingBounds = false;
    bool userResized = false;
    int lastOwnWidth = 0;
    juce::ComponentBoundsConstrainer constrainer;
    int settleTicks = 0;
    bool initialised = false;
    std::unique_ptr<OnScreenTimer> timer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TalvenScaledEditor)
};
} // namespace talven
