#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "dsp/EqSettings.h"
#include "dsp/SpectrumAnalyser.h"

namespace talven
{
/** What the response graph reads of the plug-in: its parameters (the band handles and the analyser switch
    attach to them), the settings snapshot the audio path filters with, the sample rate, the analyser the
    audio thread feeds, and which side of the equaliser the analyser shows. Message thread only. */
class GraphSource
{
public:
    virtual ~GraphSource() = default;

    virtual juce::AudioProcessorValueTreeState& getParameterState() = 0;
    virtual EqSettings readSettings() const noexcept = 0;
    /** The rate the audio path runs at; 0 before the host has prepared it. */
    virtual double getPlaybackSampleRate() const = 0;
    virtual SpectrumAnalyser& getAnalyser() noexcept = 0;

    /** True when the analyser shows the signal after the equaliser ("POST"), false before it ("PRE"). */
    virtual bool isAnalyserShowingPost() const = 0;
    /** Remembers the choice with the session; not an undo step. */
    virtual void setAnalyserShowingPost (bool showPost) = 0;
};
} // namespace talven
