/*
 * Tests how the processor feeds its spectrum analyser. A bin-centred sine in mono reads 0 dB in
 * its bin. In stereo, with the sine on one channel only, it reads about -6 dB, since the channels
 * are averaged. A concurrency test has a second thread repeatedly preparing and processing, while
 * the main thread computes analyser frames, reads levels, evaluates a curve and writes a
 * parameter.
 */
#include "dsp/DspTestSupport.h"
#include "plugin/ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace talven
{
namespace
{
constexpr double sampleRate = 48000.0;
} // namespace

// The processor's feed of the analyser, and its audio thread against the editor's reads.
TEST (SpectrumAnalyser, ProcessorFeedsMonoUnhalvedAndStereoAsTheMean)
{
    TalvenEQAudioProcessor processor;
    // One input and one output channel are set before preparing, so the block is handled as mono.
    processor.setPlayConfigDetails (1, 1, sampleRate, SpectrumAnalyser::fftSize);
    processor.prepareToPlay (sampleRate, SpectrumAnalyser::fftSize);
    juce::MidiBuffer midi;

    const auto sine = test::binCentredSine (SpectrumAnalyser::fftSize);
    juce::AudioBuffer<float> mono (1, SpectrumAnalyser::fftSize);
    mono.copyFrom (0, 0, sine.data(), (int) sine.size());
    processor.processBlock (mono, midi);

    auto& analyser = processor.getAnalyser();

    // Thirty frames give the smoothed reading time to settle on the sine's steady level.
    for (int frame = 0; frame < 30; ++frame)
        analyser.computeFrame (false);

    EXPECT_NEAR (analyser.getSmoothedDb()[test::analyserSineBin], 0.0f, 0.05f);

    // Stereo with the sine on one side only reads half: -6 dB.
    processor.setPlayConfigDetails (2, 2, sampleRate, SpectrumAnalyser::fftSize);
    processor.prepareToPlay (sampleRate, SpectrumAnalyser::fftSize);
    juce::AudioBuffer<float> stereo (2, SpectrumAnalyser::fftSize);
    stereo.clear();
    stereo.copyFrom (1, 0, sine.data(), (int) sine.size());
    processor.processBlock (stereo, midi);

    for (int frame = 0; frame < 30; ++frame)
        analyser.computeFrame (true);

    // Averaging a silent channel with the sine halves the amplitude: 20 × log10(0.5) ≈ -6.02 dB.
    EXPECT_NEAR (analyser.getSmoothedDb()[test::analyserSineBin], -6.02f, 0.05f);
}

// Run under ThreadSanitizer by the test script.
TEST (AnalyserConcurrency, AudioThreadRunsWhileTheEditorReads)
{
    TalvenEQAudioProcessor processor;
    std::atomic<bool> done { false };

    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        juce::Random random (3);

        for (int round = 0; round < 20; ++round)
        {
            // Alternating rates, so each of the 20 rounds re-prepares at a different rate while
            // the reader keeps going.
            processor.prepareToPlay (round % 2 == 0 ? 44100.0 : 96000.0, 256);

            for (int block = 0; block < 40; ++block)
            {
                talven::test::fillNoise (buffer, random, 0.5f);
                processor.processBlock (buffer, midi);
            }
        }

        // Set only after all 800 blocks; it ends the reader loop, and join then waits for the
        // thread.
        done = true;
    });

    // What the graph and the meters do on their timers, plus automation from the editor.
    for (int tick = 0; ! done; ++tick)
    {
        // The flag alternates each tick, so both computeFrame modes run against the live audio
        // thread.
        processor.getAnalyser().computeFrame (tick % 2 == 1);
        EXPECT_TRUE (std::isfinite (processor.getLevel (true, tick)));
        EqEngine curve;
        curve.prepare ({ 48000.0, 512, 2 });
        curve.setSettings (processor.readSettings());
        EXPECT_TRUE (std::isfinite (curve.magnitudeDbAt (1000.0)));
        // Band 2 gain cycles from -18 to +17 dB in 1 dB steps: tick 0 gives -18, and tick 35 gives
        // 17.
        talven::test::setParameter (processor, "band2_gain", (float) (tick % 36) - 18.0f);
    }

    audio.join();
}
} // namespace talven
