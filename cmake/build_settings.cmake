# The identifiers and addresses of outside services are settings of the build. Each is a cache
# variable that can be set when configuring, for example
#   cmake -S . -B build -DBW_STORE_PAGE=https://example.org/brainwarp3
# Each value is checked against its form here (a clear message, no build with a malformed key), and
# written as a string literal into build/generated/BuildSettingsValues.h, which shell/BuildSettings.cpp
# reads; so a value reaches the code whatever characters it holds.
#
# Each entry: NAME|FORM|DEFAULT. Forms: key20 (20 upper-case letters and digits), uuid, digits12,
# hex24, hex40, domain (reverse-domain identifier), address (scheme://...), service (empty, "page", or
# the root of an http or https server: scheme://host[:port], no path).
set(BW_BUILD_SETTINGS
  "BW_ANALYTICS_KEY|key20|BW3APPK3Y00000000001"
  "BW_ANALYTICS_KEY_ANDROID|key20|BW3ANDROIDK3Y0000001"
  "BW_PUSH_APP_ID|uuid|3f6a2c1e-8b4d-4e7a-9c21-5d0b7e9f1a36"
  "BW_PUSH_SENDER_ID|digits12|480320480320"
  "BW_STORE_PAGE|address|https://norvanegames.example/brainwarp3"
  "BW_REVIEW_IOS|address|itms-apps://itunes.apple.com/app/id480320480?action=write-review"
  "BW_STORE_ANDROID|address|market://details?id=com.norvanegames.brainwarp3"
  "BW_FACEBOOK_PAGE|address|https://www.facebook.com/norvanegames"
  "BW_TWITTER_PAGE|address|https://twitter.com/norvanegames"
  "BW_GAME_NETWORK_PREFIX|domain|com.norvanegamestudio.brainwarpthree"
  "BW_PRIMARY_VIDEO_APP_ID|hex24|0f1e2d3c4b5a69788796a5b4"
  "BW_PRIMARY_VIDEO_APP_ID_ANDROID|hex24|a1b2c3d4e5f60718293a4b5c"
  "BW_PRIMARY_VIDEO_SIGNATURE|hex40|ffeeddccbbaa99887766554433221100ffeeddcc"
  "BW_PRIMARY_VIDEO_SIGNATURE_ANDROID|hex40|00112233445566778899aabbccddeeff00112233"
  "BW_FALLBACK_VIDEO_APP_ID|hex24|9a8b7c6d5e4f30211203f4e5"
  "BW_FALLBACK_VIDEO_APP_ID_ANDROID|hex24|5c4b3a29180f6e5d4c3b2a19"
  "BW_PROMO_SERVER|address|https://norvanegames.example/promos"
  "BW_MORE_GAMES_PAGE|address|https://norvanegames.example/MoreGames.html"
  # The game's own online service (server/): set, the game's leaderboards are the service's. "page" (the
  # web build's default): a page whose files the service served (their X-Brainwarp3-Service header)
  # confirms it (GET /api/info) and goes online; on any other host nothing is asked.
  "BW_ONLINE_SERVER|service|"
  # The store pages of the other editions (services/Editions.cpp).
  "BW_EDITION_CLASSIC_STORE|address|itms-apps://itunes.apple.com/app/id480320101"
  "BW_EDITION_CLASSIC_STORE_ANDROID|address|market://details?id=com.norvanegames.brainwarp"
  "BW_EDITION_HALLOWEEN_STORE|address|itms-apps://itunes.apple.com/app/id480320102"
  "BW_EDITION_HALLOWEEN_STORE_ANDROID|address|market://details?id=com.norvanegames.brainwarp.halloween"
  "BW_EDITION_CHRISTMAS_STORE|address|itms-apps://itunes.apple.com/app/id480320103"
  "BW_EDITION_CHRISTMAS_STORE_ANDROID|address|market://details?id=com.norvanegames.brainwarp.christmas"
  "BW_EDITION_SPACE_STORE|address|itms-apps://itunes.apple.com/app/id480320104"
  "BW_EDITION_SPACE_STORE_ANDROID|address|market://details?id=com.norvanegames.brainwarp.space"
  "BW_EDITION_OCEAN_STORE|address|itms-apps://itunes.apple.com/app/id480320105"
  "BW_EDITION_OCEAN_STORE_ANDROID|address|market://details?id=com.norvanegames.brainwarp.ocean"
  "BW_EDITION_JUNGLE_STORE|address|itms-apps://itunes.apple.com/app/id480320106"
  "BW_EDITION_JUNGLE_STORE_ANDROID|address|market://details?id=com.norvanegames.brainwarp.jungle"
  "BW_EDITION_ROBOTS_STORE|address|itms-apps://itunes.apple.com/app/id480320107"
  "BW_EDITION_ROBOTS_STORE_ANDROID|address|market://details?id=com.norvanegames.brainwarp.robots"
)

function(bw_check_setting name form value)
  string(LENGTH "${value}" len)
  set(ok FALSE)
  if(form STREQUAL "key20")
    if(value MATCHES "^[A-Z0-9]+$" AND len EQUAL 20)
      set(ok TRUE)
    endif()
    set(what "20 upper-case letters and digits")
  elseif(form STREQUAL "uuid")
    set(h "[0-9a-fA-F]")
    if(value MATCHES "^${h}${h}${h}${h}${h}${h}${h}${h}-${h}${h}${h}${h}-${h}${h}${h}${h}-${h}${h}${h}${h}-${h}${h}${h}${h}${h}${h}${h}${h}${h}${h}${h}${h}$")
      set(ok TRUE)
    endif()
    set(what "a UUID (8-4-4-4-12 hexadecimal digits)")
  elseif(form STREQUAL "digits12")
    if(value MATCHES "^[0-9]+$" AND len EQUAL 12)
      set(ok TRUE)
    endif()
    set(what "12 decimal digits")
  elseif(form STREQUAL "hex24" OR form STREQUAL "hex40")
    string(SUBSTRING "${form}" 3 -1 want)
    if(value MATCHES "^[0-9a-f]+$" AND len EQUAL want)
      set(ok TRUE)
    endif()
    set(what "${want} lower-case hexadecimal digits")
  elseif(form STREQUAL "domain")
    if(value MATCHES "^[a-z0-9]+(\\.[a-z0-9]+)+$")
      set(ok TRUE)
    endif()
    set(what "a reverse-domain identifier such as com.example.game")
  elseif(form STREQUAL "address")
    if(value MATCHES "^[a-z][a-z0-9+.-]*://[^ \t\r\n]+$" AND len LESS 1000)
      set(ok TRUE)
    endif()
    set(what "an address such as https://example.org/page, without spaces")
  elseif(form STREQUAL "service")
    if(value STREQUAL "" OR value STREQUAL "page" OR (value MATCHES "^https?://[^ \t\r\n/?#]+/?$" AND len LESS 200))
      set(ok TRUE)
    endif()
    set(what "empty, page, or a server's root such as https://play.example.org:8443")
  endif()
  if(NOT ok)
    message(FATAL_ERROR "Build setting ${name}=\"${value}\" is not ${what}.")
  endif()
endfunction()

set(BW_SETTINGS_DEFINES "")
foreach(entry IN LISTS BW_BUILD_SETTINGS)
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 name)
  list(GET parts 1 form)
  list(GET parts 2 default)
  set(${name} "${default}" CACHE STRING "Build setting (${form})")
  bw_check_setting(${name} ${form} "${${name}}")
  # A C string literal of the value: backslashes and quotes escaped (the forms allow neither, but a
  # checked value is still written safely).
  string(REPLACE "\\" "\\\\" literal "${${name}}")
  string(REPLACE "\"" "\\\"" literal "${literal}")
  string(APPEND BW_SETTINGS_DEFINES "#define ${name} \"${literal}\"\n")
endforeach()

set(BW_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
file(CONFIGURE OUTPUT ${BW_GENERATED_DIR}/BuildSettingsValues.h
     CONTENT "#pragma once\n// Written by cmake/build_settings.cmake from the build's settings; do not edit.\n@BW_SETTINGS_DEFINES@"
     @ONLY)
