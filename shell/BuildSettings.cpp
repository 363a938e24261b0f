/*
 * Hands out the values compiled in from the generated header as strings, so a changed setting
 * takes effect only after a rebuild. Where a function takes `android`, both platforms' values are
 * in the build and the caller picks one at run time.
 */
#include "shell/BuildSettings.h"

// The values, written by the build from its settings (cmake/build_settings.cmake).
#include "BuildSettingsValues.h"

namespace bw::build {

std::string analyticsKey(bool android) { return android ? BW_ANALYTICS_KEY_ANDROID : BW_ANALYTICS_KEY; }
std::string pushAppId() { return BW_PUSH_APP_ID; }
std::string pushSenderId() { return BW_PUSH_SENDER_ID; }
std::string storePageLink() { return BW_STORE_PAGE; }
std::string reviewAddressIos() { return BW_REVIEW_IOS; }
std::string storeAddressAndroid() { return BW_STORE_ANDROID; }
std::string facebookPage() { return BW_FACEBOOK_PAGE; }
std::string twitterPage() { return BW_TWITTER_PAGE; }
std::string gameNetworkIdPrefix() { return BW_GAME_NETWORK_PREFIX; }
std::string primaryVideoAppId(bool android) {
    return android ? BW_PRIMARY_VIDEO_APP_ID_ANDROID : BW_PRIMARY_VIDEO_APP_ID;
}
// Chosen by the same flag as primaryVideoAppId: pass both the same value, or the id and signature
// come from different platforms.
std::string primaryVideoAppSignature(bool android) {
    return android ? BW_PRIMARY_VIDEO_SIGNATURE_ANDROID : BW_PRIMARY_VIDEO_SIGNATURE;
}
std::string fallbackVideoAppId(bool android) {
    return android ? BW_FALLBACK_VIDEO_APP_ID_ANDROID : BW_FALLBACK_VIDEO_APP_ID;
}
std::string promoServerBase() { return BW_PROMO_SERVER; }
std::string moreGamesPage() { return BW_MORE_GAMES_PAGE; }
// Returned as configured, so the caller must tell "" and "page" from an address.
std::string onlineServer() { return BW_ONLINE_SERVER; }

}  // namespace bw::build
