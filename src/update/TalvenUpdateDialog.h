#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace talven
{
/** The notice that a newer version exists: it darkens the whole editor window and shows a card with the
    versions, the change notes and the Update, Skip This Version and Later buttons. What the buttons do is
    supplied through the three callbacks, and its colours by its owner, from the editor's palette.
    Message thread only. */
class TalvenUpdateDialog : public juce::Component
{
public:
    using AddressOpener = std::function<void (const juce::URL&)>;

    /** What the dialog draws in: the window's dimming, the card's shadow, fill and outline (also the
        separator), the notes field's background, the title and notes text, the version line and caption,
        and the buttons' fills and text. */
    struct Colours
    {
        juce::Colour dim, shadow, card, outline, notesBackground, text, secondaryText, updateButton, otherButton,
            buttonText;
    };

    std::function<void()> onUpdate;
    std::function<void()> onSkip;
    std::function<void()> onLater; ///< also the Escape key

    explicit TalvenUpdateDialog (const Colours& colours);
    ~TalvenUpdateDialog() override;

    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

    /** Shows "<product>   v<running> → v<new>" and the notes (trimmed; the no-change-log text when empty). */
    void setVersionInfo (const juce::String& productName, const juce::String& runningVersion,
                         const juce::String& newVersion, const juce::String& notes);

    /** English text followed by the Japanese text in full-width brackets. */
    static juce::String makeBilingualText (const juce::String& english, const juce::String& japanese);

    /** The card's bounds inside a dialog of the given size. */
    static juce::Rectangle<int> cardBounds (int width, int height);

    /** True for an address the Update action may open: an https:// address with a host, made only of
        characters that need no quoting. The address comes from the network and the platform's opener
        hands it to a shell or the system's file association, so anything else (other schemes, local
        files, quotes or "$" that would escape the quoting) is refused. */
    static bool isOpenableDownloadAddress (const juce::String& address);

    /** The Update action for a download address: opens it with the opener (the default browser unless a
        test injects another) only when isOpenableDownloadAddress allows it; otherwise it does nothing. */
    static std::function<void()> makeOpenDownloadAction (const juce::String& address,
                                                         AddressOpener opener = openInDefaultBrowser);

    static void openInDefaultBrowser (const juce::URL& address);

private:
    const Colours colours;
    juce::Label title;
    juce::Label versionLine;
    juce::Label changeLogCaption;
    juce::TextEditor notes;
    juce::TextButton updateButton;
    juce::TextButton skipButton;
    juce::TextButton laterButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TalvenUpdateDialog)
};
} // namespace talven
