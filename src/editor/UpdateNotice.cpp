/*
 * Starts the update check and, polled from the editor's timer, shows or removes the update dialog
 * over the window. The choice depends on the check's latest result, the skipped version stored in
 * the tree and whether Later was chosen.
 */
#include "editor/UpdateNotice.h"

#include "core/SessionKeys.h"
#include "editor/Palette.h"

namespace talven
{
UpdateNotice::UpdateNotice (juce::Component& windowToCover, const juce::String& name,
                            std::function<juce::ValueTree()> settings)
    : window (windowToCover),
      productName (name),
      settingsTree (std::move (settings))
{}

void UpdateNotice::start()
{
    // An invalid tree lacks the property, which reads as false, so the check still starts.
    if (! (bool) settingsTree().getProperty (sessionKeys::updateCheckOff, false))
        checker.startCheck();
}

void UpdateNotice::poll()
{
    const auto settings = settingsTree();

    if (! settings.isValid())
        return;

    const auto latest = checker.getResult();
    const auto dismissed = settings.getProperty (sessionKeys::updateDismissed).toString();
    // Due only for a non-empty latest version that differs from the skipped one, while Later has
    // not been chosen.
    const bool due = latest.hasUpdate && latest.version.isNotEmpty() && ! laterChosen && latest.version != dismissed;

    if (! due)
        dialog.reset();
    else if (dialog == nullptr)
        showDialog (latest);
}

void UpdateNotice::showDialog (const UpdateResult& latest)
{
    dialog = std::make_unique<TalvenUpdateDialog> (Palette::updateDialog);
    dialog->setVersionInfo (productName, UpdateChecker::runningVersion, latest.version, latest.notes);

    // The address came from the network: the action opens only https:// addresses with a host.
    dialog->onUpdate = TalvenUpdateDialog::makeOpenDownloadAction (latest.url);

    dialog->onSkip = [this, version = latest.version] {
        settingsTree().setProperty (sessionKeys::updateDismissed, version, nullptr);
        dialog.reset();
    };

    dialog->onLater = [this] {
        laterChosen = true;
        dialog.reset();
    };

    window.addAndMakeVisible (*dialog);
    // The dialog covers the whole window and is raised above the canvas.
    dialog->setBounds (window.getLocalBounds());
    dialog->toFront (false);
}
} // namespace talven
