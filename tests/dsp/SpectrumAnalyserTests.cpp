/*
 * Drives SpectrumAnalyser through its public calls: pushBlock fills the pre or post ring,
 * computeFrame (bool) turns the chosen ring into smoothed dB levels read with getSmoothedDb, and
 * getWriteIndex and reset expose and clear the ring positions. The expected numbers follow the
 * smoothing the tests assume: from the -90 dB floor a level moves 60 % of the way up per frame and
 * 25 % of the way down.
 */
#include "dsp/DspTestSupport.h"
#include "dsp/SpectrumAnalyser.h"

#include <gtest/gtest.h>

#include <thread>

namespace talven
{
namespace
{
// The same samples go in as both left and right.
void pushMono (SpectrumAnalyser& analyser, int ring, const std::vector<float>& samples)
{
    analyser.pushBlock (ring, samples.data(), samples.data(), (int) samples.size());
}
} // namespace

TEST (SpectrumAnalyser, SilenceStaysAtTheFloor)
{
    SpectrumAnalyser analyser;
    pushMono (analyser, SpectrumAnalyser::postRing, std::vector<float> (5000, 0.0f));

    for (int frame = 0; frame < 5; ++frame)
        analyser.computeFrame (true);

    // Exact equality: silence must land on the floor itself, not merely near it.
    for (const auto level : analyser.getSmoothedDb())
        ASSERT_EQ (level, -90.0f);
}

TEST (SpectrumAnalyser, BinCentredSineRisesAndFallsWithTheSmoothing)
{
    SpectrumAnalyser analyser;
    pushMono (analyser, SpectrumAnalyser::preRing, test::binCentredSine (SpectrumAnalyser::fftSize));

    analyser.computeFrame (false);
    // Starting at -90 and rising 60 % of the way to 0 gives -90 + 54 = -36 dB, which is -90 × 0.4.
    EXPECT_NEAR (analyser.getSmoothedDb()[test::analyserSineBin], -90.0f * 0.4f, 0.05f)
        << "60 % of the way up in one frame";

    for (int frame = 0; frame < 30; ++frame)
        analyser.computeFrame (false);

    EXPECT_NEAR (analyser.getSmoothedDb()[test::analyserSineBin], 0.0f, 0.05f);
    // Ten bins away the sine's leakage must stay below -60 dB.
    EXPECT_LT (analyser.getSmoothedDb()[test::analyserSineBin + 10], -60.0f);

    // The POST ring is separate; switching to it continues from the current values, falling 25 % per frame.
    const auto before = analyser.getSmoothedDb()[test::analyserSineBin];
    analyser.computeFrame (true);
    // The post ring holds no samples, so the level falls toward -90: from about 0 dB one frame
    // gives about -22.5 dB.
    EXPECT_NEAR (analyser.getSmoothedDb()[test::analyserSineBin], before + (-90.0f - before) * 0.25f, 0.01f);
}

TEST (SpectrumAnalyser, FewerSamplesThanTheTransformIncludeTheClearedZeros)
{
    SpectrumAnalyser analyser;
    // Only half of the transform's length is filled; the rest of the ring is still cleared.
    pushMono (analyser, SpectrumAnalyser::preRing, test::binCentredSine (SpectrumAnalyser::fftSize / 2));

    for (int frame = 0; frame < 30; ++frame)
        analyser.computeFrame (false);

    // Half the window holds the sine: about -6 dB, spread by the cut.
    EXPECT_NEAR (analyser.getSmoothedDb()[test::analyserSineBin], -6.0f, 1.0f);
}

TEST (SpectrumAnalyser, WriteIndexWrapsAfterTheRing)
{
    SpectrumAnalyser analyser;
    const std::vector<float> block (1000, 0.5f);

    for (int i = 0; i < 4; ++i)
        pushMono (analyser, SpectrumAnalyser::postRing, block);

    // Four blocks of 1000 leave the index at 4000, 96 more wrap it to 0, so the ring is 4096
    // samples long.
    EXPECT_EQ (analyser.getWriteIndex (SpectrumAnalyser::postRing), 4000);
    pushMono (analyser, SpectrumAnalyser::postRing, std::vector<float> (96, 0.5f));
    EXPECT_EQ (analyser.getWriteIndex (SpectrumAnalyser::postRing), 0);
    pushMono (analyser, SpectrumAnalyser::postRing, std::vector<float> (5, 0.5f));
    EXPECT_EQ (analyser.getWriteIndex (SpectrumAnalyser::postRing), 5);
    // Pushing to one ring leaves the other's index alone.
    EXPECT_EQ (analyser.getWriteIndex (SpectrumAnalyser::preRing), 0);
}

TEST (SpectrumAnalyser, AFrameAfterAWholeRingOfNewSamplesShowsThem)
{
    // A settled frame with nothing new is skipped; a whole ring's worth of new samples between two frames
    // leaves the ring's position where it was, and must still be shown.
    SpectrumAnalyser analyser;
    pushMono (analyser, SpectrumAnalyser::preRing, std::vector<float> (SpectrumAnalyser::ringSize, 0.0f));

    for (int frame = 0; frame < 3; ++frame)
        analyser.computeFrame (false);

    // After three frames of silence the levels are settled and nothing new is waiting.
    const auto position = analyser.getWriteIndex (SpectrumAnalyser::preRing);
    pushMono (analyser, SpectrumAnalyser::preRing, test::binCentredSine (SpectrumAnalyser::ringSize));
    // A full ring's worth of samples brings the index back to where it started.
    ASSERT_EQ (analyser.getWriteIndex (SpectrumAnalyser::preRing), position);
    analyser.computeFrame (false);
    // The sine must show one frame in, at the first 60 % step (-36 dB).
    EXPECT_NEAR (analyser.getSmoothedDb()[test::analyserSineBin], -90.0f * 0.4f, 0.05f);
}

TEST (SpectrumAnalyser, ResetClearsRingsAndReturnsTheSpectrumToTheFloor)
{
    SpectrumAnalyser analyser;
    pushMono (analyser, SpectrumAnalyser::preRing, test::binCentredSine (4096));

    for (int frame = 0; frame < 10; ++frame)
        analyser.computeFrame (false);

    analyser.reset();
    // reset returns the write index to the start.
    EXPECT_EQ (analyser.getWriteIndex (SpectrumAnalyser::preRing), 0);
    analyser.computeFrame (false);

    // One frame after reset the whole spectrum is back at the floor, with no decay from the
    // earlier sine.
    for (const auto level : analyser.getSmoothedDb())
        ASSERT_EQ (level, -90.0f);
}

//==============================================================================
// Run under ThreadSanitizer by the test script: a reset on the host's thread must never race a frame.
TEST (AnalyserConcurrency, ResetAndPushOverlapFramesWithoutRaces)
{
    SpectrumAnalyser analyser;
    std::atomic<bool> done { false };
    const auto sine = test::binCentredSine (512);

    // The host thread keeps resetting and pushing both rings while this thread computes frames.
    std::thread host ([&] {
        for (int round = 0; round < 400; ++round)
        {
            analyser.reset();

            for (int block = 0; block < 4; ++block)
            {
                pushMono (analyser, SpectrumAnalyser::preRing, sine);
                pushMono (analyser, SpectrumAnalyser::postRing, sine);
            }
        }

        done = true;
    });

    int frames = 0;

    // Runs at least 50 frames, and on until the host thread has finished all its rounds.
    while (! done || frames < 50)
    {
        // Alternates the post ring (even frames) and the pre ring (odd frames).
        analyser.computeFrame (frames % 2 == 0);
        ++frames;

        for (const auto level : analyser.getSmoothedDb())
            ASSERT_TRUE (level >= -90.0f && level <= 0.0f) << level;
    }

    // Joins before the analyser and the flag go out of scope.
    host.join();
}
} // namespace talven
