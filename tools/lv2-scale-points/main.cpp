// talven_lv2_scale_points DSP_TTL: rewrites, in place, the scale points of the LV2 description that JUCE
// 7.0.5's LV2 helper writes. It gives each point the normalised value 0 … 1 of its step, while hosts send
// a point's value as the parameter's plain value in lv2:minimum … lv2:maximum: a host that offered
// "24 dB/oct" (0.67) would select the index 0.67, that is "12 dB/oct". Each point gets the plain value of
// its step instead, evenly spaced over the range; points of a 0 … 1 range (the switches) stay as they are.
//
// Run as a build step after JUCE's helper. Exits non-zero when the file cannot be read or written.

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace
{
const std::string valueKey = "rdf:value ";

double numberAfter (const std::string& block, const std::string& key)
{
    const auto at = block.find (key);
    return at == std::string::npos ? 0.0 : std::stod (block.substr (at + key.size()));
}

std::string formatted (double value)
{
    std::ostringstream text;
    text << value;
    return text.str();
}

/** One parameter's description with its scale points, if any, at the plain values of their steps. */
std::string withPlainScalePoints (std::string block)
{
    if (block.find ("lv2:scalePoint") == std::string::npos)
        return block;

    const auto minimum = numberAfter (block, "lv2:minimum ");
    const auto maximum = numberAfter (block, "lv2:maximum ");
    int points = 0;

    for (auto at = block.find (valueKey); at != std::string::npos; at = block.find (valueKey, at + 1))
        ++points;

    auto at = block.find (valueKey);

    for (int i = 0; i < points && points > 1; ++i, at = block.find (valueKey, at + 1))
    {
        const auto start = at + valueKey.size();
        const auto end = block.find_first_of (" ;\n", start);
        block.replace (start, end - start, formatted (minimum + (maximum - minimum) * i / (points - 1)));
    }

    return block;
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: talven_lv2_scale_points DSP_TTL\n";
        return 2;
    }

    std::ifstream in (argv[1]);
    std::stringstream whole;
    whole << in.rdbuf();

    if (! in)
    {
        std::cerr << "talven_lv2_scale_points: cannot read " << argv[1] << "\n";
        return 1;
    }

    // JUCE's helper ends every subject's description with a blank line.
    const auto text = whole.str();
    std::string result;

    for (std::size_t start = 0; start < text.size();)
    {
        const auto end = text.find ("\n\n", start);
        const auto next = end == std::string::npos ? text.size() : end + 2;
        result += withPlainScalePoints (text.substr (start, next - start));
        start = next;
    }

    std::ofstream out (argv[1], std::ios::trunc);
    out << result;

    if (! out.flush())
    {
        std::cerr << "talven_lv2_scale_points: cannot write " << argv[1] << "\n";
        return 1;
    }

    return 0;
}
