#pragma once

namespace talven
{
/** Every web address of the product, in one place. All are fixed https:// addresses. The maker's site
    comes from the build (TALVEN_MAKER_SITE in cmake/TalvenPlugin.cmake), which gives it to the plug-in
    formats too. */
namespace links
{
/** The maker's web site, ending in "/". */
inline constexpr const char* makerSite = JucePlugin_ManufacturerWebsite;

/** The full edition's product page, on the maker's site. */
inline constexpr const char* fullEditionPage = JucePlugin_ManufacturerWebsite "products/eq/";

/** The shop page offered by the update notice's test mode. */
inline constexpr const char* shopPage = JucePlugin_ManufacturerWebsite "shop/";

/** The update manifest on the maker's static file host. */
inline constexpr const char* updateManifest = "https://files.orvex.audio/orvexworks/talven-updates/main/latest.json";
} // namespace links
} // namespace talven
