#pragma once

#include "update/TalvenUpdateDialog.h"
#include "update/UpdateChecker.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace talven
{
/** The update notice of one editor window: it runs the update check and, while the check's answer is due,
    shows the update dialog over the whole window. Later keeps the dialog away for the rest of this
    notice's life; Skip This Version keeps that version away for good, in the settings tree. Without a
    valid settings tree the check may run but nothing is shown.

    Message thread only; the dialog is a direct child of the window, which must outlive the notice. */
class UpdateNotice
{
public:
    /** Starts nothing. settings gives the per-instance settings tree whenever it is needed. */
    UpdateNotice (juce::Component& window, const juce::String& productName, std::function<juce::ValueTree()> settings);

    /** Starts the check unless the settings switch it off. */
    void start();

    /** Shows the dialog when the answer is due and none is shown; removes it when it is no longer due. */
    void poll();

    /** The dialog while it is shown; null otherwise. */
    juce::Component* getDialog() const noexcept { return dialog.get(); }

private:
    void showDialog (const UpdateResult& latest);

    juce::Component& window;
    const juce::String productName;
    const std::function<juce::ValueTree()> settingsTree;
    UpdateChecker checker;
    // Declared after the checker, so the dialog goes first.
    std::unique_ptr<TalvenUpdateDialog> dialog;
    bool laterChosen = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateNotice)
};
} // namespace talven
