#include "platform/JapaneseFont.h"

namespace talven
{
#if JUCE_LINUX || JUCE_BSD
#    include <fontconfig/fontconfig.h>
#endif

namespace platform
{
namespace
{
#if JUCE_LINUX || JUCE_BSD
/** Families covering Japanese in fontconfig's order of preference for a Japanese sans-serif text,
    proportional ones first: a fixed-pitch face sets the Latin half of a bilingual text like a typewriter. */
juce::StringArray familiesForJapanese()
{
    juce::StringArray families, fixedPitchFamilies;
    auto* pattern = FcNameParse (reinterpret_cast<const FcChar8*> ("sans-serif:lang=ja"));

    if (pattern == nullptr)
        return families;

    FcConfigSubstitute (nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute (pattern);
    FcResult result;

    if (auto* fonts = FcFontSort (nullptr, pattern, FcFalse, nullptr, &result))
    {
        for (int i = 0; i < fonts->nfont; ++i)
        {
            auto* font = fonts->fonts[i];
            FcLangSet* languages = nullptr;
            FcChar8* family = nullptr;
            int spacing = FC_PROPORTIONAL;

            // The sorted list goes on to fonts without the glyphs; only those that cover the language count.
            if (FcPatternGetLangSet (font, FC_LANG, 0, &languages) != FcResultMatch
                || FcLangSetHasLang (languages, reinterpret_cast<const FcChar8*> ("ja")) != FcLangEqual
                || FcPatternGetString (font, FC_FAMILY, 0, &family) != FcResultMatch)
                continue;

            FcPatternGetInteger (font, FC_SPACING, 0, &spacing);
            (spacing == FC_PROPORTIONAL ? families : fixedPitchFamilies)
                .addIfNotAlreadyThere (juce::String::fromUTF8 (reinterpret_cast<const char*> (family)));
        }

        FcFontSetDestroy (fonts);
    }

    FcPatternDestroy (pattern);
    families.addArray (fixedPitchFamilies);
    return families;
}
#else
juce::StringArray familiesForJapanese()
{
    return { "Yu Gothic UI", "Meiryo UI", "MS UI Gothic", "Yu Gothic", "Meiryo", "MS Gothic" };
}
#endif

juce::String findJapaneseTypeface()
{
    // JUCE draws only the typefaces it has found itself (on Linux: TrueType and OpenType files, not collections).
    const auto known = juce::Font::findAllTypefaceNames();

    for (const auto& family : familiesForJapanese())
        if (known.contains (family))
            return family;

    return {};
}

/** Characters from the CJK radicals on (U+2E80: kana, kanji, full-width forms) lie outside the Latin,
    Greek, Cyrillic and symbol ranges that the default typeface covers. */
bool needsJapaneseGlyphs (const juce::String& text)
{
    for (auto c : text)
        if (c >= 0x2e80)
            return true;

    return false;
}
} // namespace

juce::String japaneseTypefaceName()
{
    static const auto name = findJapaneseTypeface();
    return name;
}

juce::Font fontWithGlyphsFor (const juce::Font& font, const juce::String& text)
{
    if (! needsJapaneseGlyphs (text) || japaneseTypefaceName().isEmpty())
        return font;

    auto japanese = font;
    japanese.setTypefaceName (japaneseTypefaceName());
    return japanese;
}
} // namespace platform
} // namespace talven
