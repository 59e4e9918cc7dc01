#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace talven
{
/** A parameter of the plug-in that reads typed text in its own way: a number in its unit, a switch as
    on/off, a choice by its name or number. */
class ParameterTextReader
{
public:
    virtual ~ParameterTextReader() = default;

    /** The plain value the text names, before any clamping to the range; nullopt when it names none. */
    virtual std::optional<float> plainValueFromText (const juce::String& text) const = 0;
};
} // namespace talven
