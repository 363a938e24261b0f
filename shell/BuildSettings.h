#pragma once
// Identifiers and addresses of outside services. They are settings of the build: each can be set when
// configuring (cmake -DBW_<NAME>=...; the names, forms and defaults are in cmake/build_settings.cmake).
#include <string>

namespace bw::build {

std::string analyticsKey(bool android);     // 20 upper-case letters and digits
std::string pushAppId();                    // a UUID
std::string pushSenderId();                 // 12 digits
std::string storePageLink();                // used in share messages
std::string reviewAddressIos();
std::string storeAddressAndroid();
std::string facebookPage();
std::string twitterPage();
std::string gameNetworkIdPrefix();          // reverse-domain, 36 characters
std::string primaryVideoAppId(bool android);         // 24 hex digits
std::string primaryVideoAppSignature(bool android);  // 40 hex digits
std::string fallbackVideoAppId(bool android);        // 24 hex digits
std::string promoServerBase();
std::string moreGamesPage();
std::string onlineServer();                 // "" (no service), "page" (the page's own origin, if it is
                                            // the service), or "https://host[:port]"


}  // namespace bw::build
