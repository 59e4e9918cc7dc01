#pragma once

namespace talven
{
/** Every web address of the product, in one place. All are fixed https:// addresses. */
namespace links
{
/** The maker's web site. */
inline constexpr const char* makerSite = "https://www.orvex.audio/orvexaudio/";

/** The full edition's product page, on the maker's site. */
inline constexpr const char* fullEditionPage = "https://www.orvex.audio/orvexaudio/products/eq/";

/** The shop page offered by the update notice's test mode. */
inline constexpr const char* shopPage = "https://www.orvex.audio/orvexaudio/shop/";

/** The update manifest on the maker's static file host. */
inline constexpr const char* updateManifest = "https://files.orvex.audio/orvexworks/talven-updates/main/latest.json";
} // namespace links
} // namespace talven
