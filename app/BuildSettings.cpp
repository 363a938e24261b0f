/*
 * Hands the rest of the program its identifiers and addresses as strings. Those that come from a
 * macro have a default here that holds only while the build has not defined the macro first, so a
 * compiler define replaces one value without touching the others. The video ids and signatures
 * have no macro and can be changed only in their functions.
 */
#include "app/BuildSettings.h"

namespace bw::build {

#ifndef BW_ANALYTICS_KEY_ANDROID
// A define that replaces this must expand to a quoted string literal, since the functions below
// return it as a std::string.
#define BW_ANALYTICS_KEY_ANDROID "BW3ANDROIDK3Y0000001"
#endif
#ifndef BW_ANALYTICS_KEY
#define BW_ANALYTICS_KEY "BW3APPK3Y00000000001"
#endif
#ifndef BW_PUSH_APP_ID
#define BW_PUSH_APP_ID "3f6a2c1e-8b4d-4e7a-9c21-5d0b7e9f1a36"
#endif
#ifndef BW_PUSH_SENDER_ID
#define BW_PUSH_SENDER_ID "480320480320"
#endif
#ifndef BW_STORE_PAGE
#define BW_STORE_PAGE "https://norvanegames.example/brainwarp3"
#endif
#ifndef BW_REVIEW_IOS
#define BW_REVIEW_IOS "itms-apps://itunes.apple.com/app/id480320480?action=write-review"
#endif
#ifndef BW_STORE_ANDROID
#define BW_STORE_ANDROID "market://details?id=com.norvanegames.brainwarp3"
#endif
#ifndef BW_FACEBOOK_PAGE
#define BW_FACEBOOK_PAGE "https://www.facebook.com/norvanegames"
#endif
#ifndef BW_TWITTER_PAGE
#define BW_TWITTER_PAGE "https://twitter.com/norvanegames"
#endif
#ifndef BW_GAME_NETWORK_PREFIX
#define BW_GAME_NETWORK_PREFIX "com.norvanegamestudio.brainwarpthree"
#endif
#ifndef BW_PROMO_SERVER
#define BW_PROMO_SERVER "https://norvanegames.example/promos"
#endif
#ifndef BW_MORE_GAMES_PAGE
#define BW_MORE_GAMES_PAGE "https://norvanegames.example/MoreGames.html"
#endif

// Both keys are compiled into the program and the flag picks one at run time, so the caller must
// know the platform first: startApp sets ANDROID before it asks.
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
    return android ? "a1b2c3d4e5f60718293a4b5c" : "0f1e2d3c4b5a69788796a5b4";
}
// The id and the signature are chosen separately by the same flag; pass both calls the same value
// or the pair mixes two platforms.
std::string primaryVideoAppSignature(bool android) {
    return android ? "00112233445566778899aabbccddeeff00112233" : "ffeeddccbbaa99887766554433221100ffeeddcc";
}
std::string fallbackVideoAppId(bool android) {
    return android ? "5c4b3a29180f6e5d4c3b2a19" : "9a8b7c6d5e4f30211203f4e5";
}
std::string promoServerBase() { return BW_PROMO_SERVER; }
std::string moreGamesPage() { return BW_MORE_GAMES_PAGE; }

}  // namespace bw::build
