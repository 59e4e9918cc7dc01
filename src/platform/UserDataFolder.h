#pragma once

#include <juce_core/juce_core.h>

namespace talven::platform
{
/** The per-user folder for presets and window settings: the roaming application-data folder on
    Windows, the XDG configuration folder elsewhere, then the maker's name and the product's ("Orvex/TALVEN EQ Free").

    Returns an empty juce::File when no base folder can be determined (no absolute XDG_CONFIG_HOME
    and no absolute HOME); callers then neither read nor write per-user files. Any thread.
*/
juce::File userDataFolder();
} // namespace talven::platform
