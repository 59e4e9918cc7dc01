/*
 * Loads plug-in bundles through a format manager that always holds VST3 and, when built with LV2
 * hosting, LV2 too, and reports what a host sees of an instance. load checks that the bundle
 * exists, asks findDescriptions for the plug-in types it contains and instantiates the first one,
 * passing failures back through the error string. describe builds one text report from the
 * instance's description, its buses, three main-bus layout probes made through acceptsLayout, its
 * parameters and its programs. A format missing from the manager yields no descriptions, not an
 * error.
 */
#include "PluginHost.h"

namespace
{
// Linear search by the name each registered format reports; null when that format was never added,
// as LV2 is when LV2 hosting is compiled out.
juce::AudioPluginFormat* findFormat (juce::AudioPluginFormatManager& formats, const juce::String& name)
{
    for (auto* format : formats.getFormats())
        if (format->getName() == name)
            return format;

    return nullptr;
}

/** JUCE 7.0.5's Windows VST3 hosting loads the module file itself, not the bundle folder the
    VST3 format wraps it in, so a bundle is resolved to its 64-bit module here. */
juce::File vst3Module (const juce::File& bundle)
{
#if JUCE_WINDOWS
    // On Windows a folder bundle "X.vst3" becomes X.vst3/Contents/x86_64-win/X.vst3; a plain file,
    // or any path on other platforms, passes through unchanged.
    if (bundle.isDirectory())
        return bundle.getChildFile ("Contents").getChildFile ("x86_64-win").getChildFile (bundle.getFileName());
#endif

    return bundle;
}

// The set's own description, followed by its channel count, for instance " (2 ch)" for a
// two-channel set.
juce::String describeLayout (const juce::AudioChannelSet& set)
{
    return set.getDescription() + " (" + juce::String (set.size()) + " ch)";
}
} // namespace

PluginHost::PluginHost()
{
    // The manager takes ownership of each format added here.
    formats.addFormat (new juce::VST3PluginFormat());
#if JUCE_PLUGINHOST_LV2
    formats.addFormat (new juce::LV2PluginFormat());
#endif
}

juce::OwnedArray<juce::PluginDescription> PluginHost::findDescriptions (const juce::File& bundle)
{
    juce::OwnedArray<juce::PluginDescription> found;

    // The extension alone picks the route: ".vst3" goes to VST3, and every other bundle is treated
    // as LV2.
    if (bundle.hasFileExtension ("vst3"))
    {
        if (auto* vst3 = findFormat (formats, "VST3"))
            vst3->findAllTypesForFile (found, vst3Module (bundle).getFullPathName());

        return found;
    }

    if (auto* lv2 = findFormat (formats, "LV2"))
    {
        // LV2 plug-ins are known by URI: take those the bundle's manifest declares.
        const auto manifest = bundle.getChildFile ("manifest.ttl").loadFileAsString();
        // Scanning the bundle's parent folder can also report plug-ins from sibling bundles, so
        // the manifest check below keeps only this bundle's URIs.
        const auto uris = lv2->searchPathsForPlugins (
            juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), false, false);

        // Matching "<uri>" with its angle brackets means a URI that is only the prefix of a longer
        // declared one does not match.
        for (const auto& uri : uris)
            if (manifest.contains ("<" + uri + ">"))
                lv2->findAllTypesForFile (found, uri);
    }

    return found;
}

std::unique_ptr<juce::AudioPluginInstance> PluginHost::load (const juce::File& bundle, double sampleRate, int blockSize,
                                                             juce::String& error)
{
    // Caught before any format scan, so a mistyped path gets its own message rather than "no
    // plug-in found".
    if (! bundle.exists())
    {
        error = "no such plug-in bundle: " + bundle.getFullPathName();
        return nullptr;
    }

    const auto descriptions = findDescriptions (bundle);

    if (descriptions.isEmpty())
    {
        error = "no plug-in found in " + bundle.getFullPathName();
        return nullptr;
    }

    // When a bundle declares several types, only the first is loaded; on failure
    // createPluginInstance returns null and fills error.
    return formats.createPluginInstance (*descriptions.getFirst(), sampleRate, blockSize, error);
}

bool PluginHost::acceptsLayout (juce::AudioPluginInstance& instance, const juce::AudioChannelSet& input,
                                const juce::AudioChannelSet& output)
{
    // A copy of the current layout: only the first input and output buses are changed, the others
    // keep their current sets, and the instance is asked rather than reconfigured.
    auto layout = instance.getBusesLayout();

    // An instance without a main input or output bus, such as one with no inputs, is reported as
    // not accepting any layout.
    if (layout.inputBuses.isEmpty() || layout.outputBuses.isEmpty())
        return false;

    layout.inputBuses.getReference (0) = input;
    layout.outputBuses.getReference (0) = output;
    return instance.checkBusesLayoutSupported (layout);
}

juce::String PluginHost::describe (juce::AudioPluginInstance& instance)
{
    const auto description = instance.getPluginDescription();
    juce::String text;

    text << "Name:    " << instance.getName() << "\n"
         << "Vendor:  " << description.manufacturerName << "\n"
         << "Version: " << description.version << "\n"
         << "Format:  " << description.pluginFormatName << " (" << description.category << ")\n"
         << "Latency: " << instance.getLatencySamples() << " samples\n";

    // Inputs are listed before outputs; an index for which getBus returns null is skipped.
    for (auto isInput : { true, false })
        for (int i = 0; i < instance.getBusCount (isInput); ++i)
            if (auto* bus = instance.getBus (isInput, i))
                text << (isInput ? "Input bus:  \"" : "Output bus: \"") << bus->getName() << "\" "
                     << describeLayout (bus->getCurrentLayout()) << "\n";

    using Set = juce::AudioChannelSet;
    text << "Layouts:  stereo->stereo " << (acceptsLayout (instance, Set::stereo(), Set::stereo()) ? "yes" : "no")
         << ", mono->mono " << (acceptsLayout (instance, Set::mono(), Set::mono()) ? "yes" : "no") << ", mono->stereo "
         << (acceptsLayout (instance, Set::mono(), Set::stereo()) ? "yes" : "no") << "\n";

    const auto parameters = instance.getParameters();
    text << "Parameters (" << parameters.size() << "):\n";

    // Names and value texts are limited to 64 characters; indices are padded to two columns and
    // names to fourteen so the values line up.
    for (auto* parameter : parameters)
        text << "  " << juce::String (parameter->getParameterIndex()).paddedLeft (' ', 2) << "  "
             << parameter->getName (64).paddedRight (' ', 14) << " = " << parameter->getText (parameter->getValue(), 64)
             << "  (default " << parameter->getText (parameter->getDefaultValue(), 64) << ", "
             << parameter->getNumSteps() << " steps)\n";

    text << "Programs (" << instance.getNumPrograms() << "):\n";

    for (int i = 0; i < instance.getNumPrograms(); ++i)
        text << "  " << i << "  " << instance.getProgramName (i) << "\n";

    return text;
}
