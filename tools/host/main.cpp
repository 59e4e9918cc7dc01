// talven-host: loads a plug-in bundle the way a DAW does and prints what the host sees.
#include "PluginHost.h"

#include <iostream>

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: talven-host <bundle.vst3|bundle.lv2>...\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    PluginHost host;
    int failures = 0;

    for (int i = 1; i < argc; ++i)
    {
        juce::String error;
        auto instance =
            host.load (juce::File::getCurrentWorkingDirectory().getChildFile (argv[i]), 48000.0, 512, error);

        if (instance == nullptr)
        {
            std::cerr << "talven-host: " << error << "\n";
            ++failures;
            continue;
        }

        std::cout << "== " << argv[i] << "\n" << PluginHost::describe (*instance) << std::endl;
    }

    return failures == 0 ? 0 : 1;
}
