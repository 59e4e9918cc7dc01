// Hosts save and restore state from threads of their own (autosave, undo snapshots, a validator's
// worker) while the user works in the editor. These run under ThreadSanitizer too.
#include <gtest/gtest.h>

#include "core/ParameterValues.h"
#include "plugin/ProcessorTestSupport.h"
#include "support/MessagePump.h"
#include "support/ScopedUserDataFolder.h"

#include <atomic>
#include <thread>

namespace talven
{
namespace
{
juce::MemoryBlock saveOf (TalvenEQAudioProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob;
}

/** The XML text inside a state container. */
juce::String textOf (const juce::MemoryBlock& blob)
{
    return juce::String::fromUTF8 (static_cast<const char*> (blob.getData()) + 8, (int) blob.getSize() - 9);
}

/** Runs the work on a thread of its own, as a host's worker, and waits for it. */
template <typename Work>
void onHostThread (Work&& work)
{
    std::thread host (std::forward<Work> (work));
    host.join();
}
} // namespace

TEST (SessionConcurrency, AHostThreadSavesWithoutTouchingTheTreeOrTheUndoHistory)
{
    talven::test::ScopedUserDataFolder userData;
    TalvenEQAudioProcessor processor;
    test::setParameter (processor, "band1_gain", 6.0f); // the tree has not caught up with it yet

    juce::MemoryBlock blob;
    onHostThread ([&] { processor.getStateInformation (blob); });

    EXPECT_FALSE (processor.canUndo()) << "nothing recorded from the host's thread";
    EXPECT_TRUE (textOf (blob).contains (R"(<PARAM id="band1_gain" value="6.0"/>)")) << textOf (blob);
}

TEST (SessionConcurrency, ARestoreFromAHostThreadHoldsAtOnceAndLandsInTheTreeWithNothingToUndo)
{
    talven::test::ScopedUserDataFolder userData;
    TalvenEQAudioProcessor source, processor;
    source.selectSlot (1 - source.getActiveSlot());
    test::setParameter (source, "band2_gain", -7.5f);
    const auto blob = saveOf (source);

    auto& gain = *processor.getParameterState().getParameter ("band2_gain");
    gain.beginChangeGesture();
    test::setParameter (processor, "band2_gain", 4.0f);
    gain.endChangeGesture();

    onHostThread ([&] { processor.setStateInformation (blob.getData(), (int) blob.getSize()); });

    EXPECT_FLOAT_EQ (currentValue (gain), -7.5f) << "the parameter holds the restored value at once";
    EXPECT_EQ (textOf (saveOf (processor)), textOf (blob)) << "and so does a save";

    talven::test::dispatchPendingMessages(); // the restore's own message
    // A fixed time: proves the value-tree state's timer records nothing afterwards.
    talven::test::pumpMessages (talven::test::valueTreeStateTimerTurnMs);
    EXPECT_FLOAT_EQ (currentValue (gain), -7.5f);
    EXPECT_FLOAT_EQ ((float) findParamChild (processor.getParameterState().state, "band2_gain")["value"], -7.5f);
    EXPECT_FALSE (processor.canUndo());
    EXPECT_EQ (processor.getActiveSlot(), 1);
}

TEST (SessionConcurrency, HostThreadSavesRestoresAndProgramChangesWhileTheUserWorks)
{
    talven::test::ScopedUserDataFolder userData;
    TalvenEQAudioProcessor processor;
    ASSERT_TRUE (processor.getUserPresets().savePreset ("Mine"));
    std::atomic<bool> hostDone { false };

    std::thread host ([&] {
        juce::MemoryBlock saved;

        for (int i = 0; i < 150; ++i)
        {
            juce::MemoryBlock blob;
            processor.getStateInformation (blob);

            if (i % 3 == 0)
                saved = blob;

            if (i % 5 == 4)
                processor.setStateInformation (saved.getData(), (int) saved.getSize());

            if (i % 7 == 6)
                processor.setCurrentProgram (i % 10);

            std::this_thread::sleep_for (
                std::chrono::milliseconds (2)); // a host's pace, so the user's steps come between
        }

        hostDone = true;
    });

    juce::Random random (21);

    for (int step = 0; ! hostDone; ++step)
    {
        switch (step % 6)
        {
            case 0:
                processor.undo();
                break;
            case 1:
                processor.selectSlot (1 - processor.getActiveSlot());
                break;
            case 2:
                processor.loadUserPreset ("Mine");
                break;
            case 3:
                processor.loadFactoryPreset (random.nextInt (10));
                break;
            case 4:
                processor.redo();
                break;
            default:
            {
                auto* parameter = processor.getParameterState().getParameter ("band3_gain");
                parameter->beginChangeGesture();
                parameter->setValueNotifyingHost (random.nextFloat());
                parameter->endChangeGesture();
                break;
            }
        }

        talven::test::dispatchPendingMessages();
    }

    host.join();
    talven::test::dispatchPendingMessages();

    // Whatever won, the instance still saves what it holds, and that restores into a fresh one.
    const auto blob = saveOf (processor);
    TalvenEQAudioProcessor fresh;
    fresh.setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_EQ (textOf (saveOf (fresh)), textOf (blob));
}
} // namespace talven
