// talven_response_plot: measures the processor's gain for sines across the band, once with the bilinear
// designs and once analogue-matched, and draws both over the analogue prototype of the same settings.
//
//   talven_response_plot --out plot.png [--rate HZ] [--from HZ] [--set id=value ...]
//
// Parameter values are plain values ("--set band3_gain=12"). The prototype is the analogue bells and
// Butterworth cuts of the settings; the picture spans --from (default 1000 Hz) to Nyquist.

#include "core/AnalogMatchedState.h"
#include "core/ParameterValues.h"
#include "plugin/TalvenEQAudioProcessor.h"

#include "RenderOptions.h"

#include <complex>
#include <iostream>

namespace talven
{
namespace
{
// Settings read from argv; parameters are kept as text keyed by id, so a repeated --set keeps the
// last value.
struct Options
{
    juce::File output;
    double sampleRate = 44100.0;
    double from = 1000.0;
    juce::StringPairArray parameters;
};

bool parse (const juce::StringArray& args, Options& options)
{
    // Arguments come in name/value pairs from index 1, since argv[0] is the program name; an
    // unknown name, a --rate below 8000 or a --from of zero or less fails the whole parse.
    for (int i = 1; i + 1 < args.size(); i += 2)
    {
        const auto& name = args[i];
        const auto& value = args[i + 1];

        if (name == "--out")
            options.output = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        else if (name == "--rate" && value.getDoubleValue() >= 8000.0)
            options.sampleRate = value.getDoubleValue();
        else if (name == "--from" && value.getDoubleValue() > 0.0)
            options.from = value.getDoubleValue();
        else if (const auto setting = RenderOptions::parseSetting (value); name == "--set" && setting)
            options.parameters.set (setting->first, setting->second);
        else
            return false;
    }

    // An even argument count means a name was given without a value; --out is required.
    return args.size() % 2 == 1 && options.output != juce::File();
}

/** The analogue prototype of the settings in dB: bells, Butterworth cuts and the output gain. */
double prototypeDb (const EqSettings& settings, double frequency)
{
    auto db = (double) settings.outputGainDb;

    for (const auto& band : settings.bands)
    {
        if (! band.enabled)
            continue;

        // a is the square root of the linear gain: a bell at 12 dB has a ≈ 1.995. At w = 1 the
        // ratio is a², the full gain, and far from the centre it tends to 1 (0 dB).
        const auto a = std::pow (10.0, band.gainDb / 40.0), w = frequency / band.frequency;
        const std::complex<double> numerator (1.0 - w * w, w * a / band.q), denominator (1.0 - w * w, w / (a * band.q));
        db += 20.0 * std::log10 (std::abs (numerator / denominator));
    }

    // Slope indices 0 to 3 map to Butterworth orders 1, 2, 4 and 8; an order-n cut is -10 log10(1
    // + r^(2n)), so each cut is -3 dB at its corner.
    const int orders[] { 1, 2, 4, 8 };
    const auto cutDb = [&] (bool enabled, int slope, double ratio) {
        return enabled ? -10.0 * std::log10 (1.0 + std::pow (ratio, 2.0 * orders[juce::jlimit (0, 3, slope)])) : 0.0;
    };

    // The ratio is corner over frequency for the high-pass and frequency over corner for the
    // low-pass, so in both cases it is large on the side being cut.
    return db + cutDb (settings.highPassEnabled, settings.highPassSlope, settings.highPassFrequency / frequency)
           + cutDb (settings.lowPassEnabled, settings.lowPassSlope, frequency / settings.lowPassFrequency);
}

/** The gain in dB of a sine through processBlock, from the output's and the input's levels once settled. */
double measureDb (TalvenEQAudioProcessor& processor, double sampleRate, double frequency)
{
    // The first 40 blocks let the output settle; only the next 20 are measured.
    constexpr int blockSize = 512, settleBlocks = 40, measureBlocks = 20;
    processor.prepareToPlay (sampleRate, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    const auto step = juce::MathConstants<double>::twoPi * frequency / sampleRate;
    double in = 0.0, out = 0.0;

    for (int block = 0; block < settleBlocks + measureBlocks; ++block)
    {
        // The phase uses the absolute sample index, so the sine runs on unbroken across blocks, at
        // amplitude 0.25.
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (0, i, (float) (0.25 * std::sin (step * (block * blockSize + i))));

        // The input level is read before processBlock overwrites the buffer in place; channel 1
        // gets a copy so both channels carry the sine.
        const auto inputPower = buffer.getRMSLevel (0, 0, blockSize);
        buffer.copyFrom (1, 0, buffer, 0, 0, blockSize);
        processor.processBlock (buffer, midi);

        if (block >= settleBlocks)
        {
            in += inputPower * inputPower;
            out += buffer.getRMSLevel (0, 0, blockSize) * buffer.getRMSLevel (0, 0, blockSize);
        }
    }

    // Summing squared RMS over equal-length blocks gives mean power, so this ratio in dB is the
    // gain; only channel 0 is measured.
    return 10.0 * std::log10 (out / in);
}

struct Curve
{
    juce::String label;
    juce::Colour colour;
    std::vector<double> db;
};

void draw (const std::vector<double>& frequencies, const std::vector<Curve>& curves, const juce::File& output,
           double sampleRate)
{
    constexpr int width = 900, height = 480, left = 60, right = 20, top = 20, bottom = 40;
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::white);

    auto lowest = 0.0, highest = 0.0;

    for (const auto& curve : curves)
        for (const auto db : curve.db)
            lowest = std::min (lowest, db), highest = std::max (highest, db);

    // Grid lines every 3 dB, or every 6, 12 or 24 dB when that keeps them to a dozen.
    auto spacing = 3.0;

    // A 40 dB span gives 40/3 ≈ 13.3 lines, so the spacing doubles to 6, which gives about 6.7
    // lines.
    while ((highest - lowest) / spacing > 12.0)
        spacing *= 2.0;

    lowest = spacing * std::floor (lowest / spacing);
    // The 0.01 nudge adds a grid step when the top value lies exactly on a grid line: a 6 dB peak
    // with 3 dB spacing gets a top of 9.
    highest = spacing * std::ceil (highest / spacing + 0.01);
    // x is logarithmic between the first and last measured frequency and y is linear in dB, both
    // inside the margins.
    const auto x = [&] (double f) {
        return (float) (left
                        + (width - left - right) * std::log (f / frequencies.front())
                              / std::log (frequencies.back() / frequencies.front()));
    };
    const auto y = [&] (double db) {
        return (float) (top + (height - top - bottom) * (highest - db) / (highest - lowest));
    };

    g.setFont (13.0f);

    for (auto db = lowest; db <= highest + 0.001; db += spacing)
    {
        g.setColour (juce::Colours::lightgrey);
        g.drawHorizontalLine ((int) y (db), (float) left, (float) (width - right));
        g.setColour (juce::Colours::black);
        g.drawText (juce::String ((int) db) + " dB", 0, (int) y (db) - 8, left - 6, 16,
                    juce::Justification::centredRight);
    }

    for (const auto f : { 1000.0, 2000.0, 5000.0, 10000.0, 15000.0, 20000.0 })
    {
        if (f < frequencies.front() || f > frequencies.back())
            continue;

        g.setColour (juce::Colours::lightgrey);
        g.drawVerticalLine ((int) x (f), (float) top, (float) (height - bottom));
        g.setColour (juce::Colours::black);
        g.drawText (juce::String (f / 1000.0) + " kHz", (int) x (f) - 30, height - bottom + 4, 60, 16,
                    juce::Justification::centred);
    }

    g.drawText ("at " + juce::String (sampleRate / 1000.0) + " kHz", width - right - 200, height - 18, 200, 16,
                juce::Justification::centredRight);

    for (size_t c = 0; c < curves.size(); ++c)
    {
        juce::Path path;

        for (size_t i = 0; i < frequencies.size(); ++i)
            i == 0 ? path.startNewSubPath (x (frequencies[i]), y (curves[c].db[i]))
                   : path.lineTo (x (frequencies[i]), y (curves[c].db[i]));

        g.setColour (curves[c].colour);
        g.strokePath (path, juce::PathStrokeType (2.0f));
        g.fillRect (left + 20, top + 10 + 20 * (int) c, 24, 3);
        g.drawText (curves[c].label, left + 50, top + 2 + 20 * (int) c, 400, 18, juce::Justification::centredLeft);
    }

    // The old file is deleted first because FileOutputStream appends to an existing file.
    output.deleteFile();
    juce::FileOutputStream stream (output);
    juce::PNGImageFormat().writeImageToStream (image, stream);
}

int run (const Options& options)
{
    TalvenEQAudioProcessor processor;

    // An unknown id stops the run with exit code 2 before anything is measured.
    for (const auto& id : options.parameters.getAllKeys())
    {
        auto* parameter = processor.getParameterState().getParameter (id);

        if (parameter == nullptr)
        {
            std::cerr << "no parameter " << id << "\n";
            return 2;
        }

        // The text is read with getFloatValue, so values must be plain numbers; a word such as
        // "On" reads as 0.
        setPlainValue (*parameter, options.parameters[id].getFloatValue());
    }

    std::vector<double> frequencies;
    // Measuring ends just under Nyquist, at 0.4995 of the rate: 22027.95 Hz at 44.1 kHz.
    const auto top = 0.4995 * options.sampleRate;

    // These are 240 points spaced evenly in log frequency from --from to that top, both ends
    // included, since i / 239 runs from 0 to 1.
    for (int i = 0; i < 240; ++i)
        frequencies.push_back (options.from * std::pow (top / options.from, i / 239.0));

    std::vector<Curve> curves { { "Analogue prototype", juce::Colours::black, {} },
                                { "Bilinear (default)", juce::Colour (0xffe07020), {} },
                                { "Analogue-matched response", juce::Colour (0xff2060d0), {} } };

    // The prototype depends only on the settings, so the same curve serves as the reference for
    // both measured curves.
    for (const auto f : frequencies)
        curves[0].db.push_back (prototypeDb (processor.readSettings(), f));

    for (const auto matched : { false, true })
    {
        // The mode is switched through the state tree, and the same processor is measured twice,
        // bilinear first.
        analogMatched::setOn (processor.getParameterState().state, matched);

        for (const auto f : frequencies)
            curves[matched ? 2 : 1].db.push_back (measureDb (processor, options.sampleRate, f));
    }

    draw (frequencies, curves, options.output, options.sampleRate);
    return 0;
}
} // namespace
} // namespace talven

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    talven::Options options;

    if (! talven::parse (juce::StringArray (argv, argc), options))
    {
        std::cerr << "usage: talven_response_plot --out plot.png [--rate HZ] [--from HZ] [--set id=value ...]\n";
        return 2;
    }

    return talven::run (options);
}
