# The browser tests: the web build (make web) played in Debian's headless chromium by tools/web-run,
# with real input events. Skipped (not failed) where there is no web build.
set(BW_WEB_SITE ${CMAKE_BINARY_DIR}/web/site CACHE PATH "The web build's site, for the browser tests")
set(BW_WEB_TESTS ${CMAKE_SOURCE_DIR}/tests/web)
set(BW_SCRIPTS ${CMAKE_SOURCE_DIR}/tests/scripts)
# The whole normal run (the shake, upside-down and face-down questions among them, solved by motion
# readings sent through the browser), the browser killed as it ends, then a second visit. Both whole
# runs load as a player's page does, over a link the browser slows (16 Mbit/s down, 8 up, 20 ms): a
# screen reached before its pictures waits for them, and a missing picture fails the run.
set(BW_WEB_TEST_LINK 16,8,20)
add_test(NAME web.WholeRunNormalThenSecondVisit
         COMMAND ${BW_WEB_TESTS}/whole_run_and_second_visit.sh ${BW_WEB_SITE} --link ${BW_WEB_TEST_LINK})
# The whole runs at the shapes of real devices (tests/web/shapes.js), over the same link, by the
# player's own controls on a touch screen without motion readings (the motion questions on the page's
# motion buttons): the mirror run on a notched 19.5:9 phone (web.WholeRunMirror; the recorded mirror run
# at 480x320, strict and with the same seed, is played by web.Storage.tabs), the normal run on a 16:9
# phone, the mirror run on a 4:3 tablet. Each fails on a missing picture, a touch that lands on a
# motion button or off the game, and a package waited for longer than a second.
add_test(NAME web.WholeRunMirror COMMAND node ${BW_WEB_TESTS}/shapes.js ${BW_WEB_SITE} notched)
foreach(case wide tablet)
  add_test(NAME web.WholeRunAtShape.${case} COMMAND node ${BW_WEB_TESTS}/shapes.js ${BW_WEB_SITE} ${case})
  list(APPEND BW_PHONE_TESTS web.WholeRunAtShape.${case})
endforeach()
# The same whole runs in the game binary, headless, at those shapes and at 3:2: a script that no longer
# plays at a shape shows here in a second, without a browser.
foreach(mode normal mirror)
  foreach(shape "3x2:480x320" "16x9:1920x1080" "19x9notched:2532x1170:141,0,141,63" "4x3:2048x1536")
    string(REPLACE ":" ";" parts "${shape}")
    list(GET parts 0 name)
    list(GET parts 1 size)
    set(insets)
    list(LENGTH parts n)
    if(n GREATER 2)
      list(GET parts 2 inset)
      set(insets --insets ${inset})
    endif()
    add_test(NAME WholeRunAtShape.native.${mode}.${name}
             COMMAND $<TARGET_FILE:brainwarp3> --seed 4242 --script ${BW_SCRIPTS}/whole_run_any_shape_${mode}.txt
                     --screen ${size} ${insets})
  endforeach()
endforeach()
# A phone (tests/web/phone.js): touch screen, turning, refused storage, the text field of question 34
# in the whole mirror run played by touch, the maker's promotion over the browser's fetch.
foreach(case touch turn storage field promotions)
  add_test(NAME web.Phone.${case} COMMAND node ${BW_WEB_TESTS}/phone.js ${BW_WEB_SITE} ${case})
  list(APPEND BW_PHONE_TESTS web.Phone.${case})
endforeach()
# The page from make serve's own server (tools/web-serve): it runs under the server's policy, takes
# the compressed twins, and its service worker keeps the build.
add_test(NAME web.PageRunsFromMakeServe COMMAND node ${BW_WEB_TESTS}/serve_page.js ${BW_WEB_SITE})
# A notched 19.5:9 phone (tests/web/notch.js): the page's safe-area insets in the game's layout, and the
# motion buttons only while a question waits for motion, clear of the game.
foreach(case insets motion)
  add_test(NAME web.Notch.${case} COMMAND node ${BW_WEB_TESTS}/notch.js ${BW_WEB_SITE} ${case})
  list(APPEND BW_PHONE_TESTS web.Notch.${case})
endforeach()
# The saved games (tests/web/storage.js): two tabs of one profile (with Web Locks and without), damaged
# IndexedDB entries, a refused save, export and import of the progress.
foreach(case tabs tabs-without-locks damaged retry backup)
  add_test(NAME web.Storage.${case} COMMAND node ${BW_WEB_TESTS}/storage.js ${BW_WEB_SITE} ${case})
  list(APPEND BW_STORAGE_TESTS web.Storage.${case})
endforeach()
# Loading by need (tests/web/loading.js): the first questions faster than slow 4G, the sounds only
# when turned on, a visit that had everything played again offline, the page's own first screen
# answered before the program is there.
foreach(case slow-link sounds offline first-screen)
  add_test(NAME web.Loading.${case} COMMAND node ${BW_WEB_TESTS}/loading.js ${BW_WEB_SITE} ${case})
  list(APPEND BW_PHONE_TESTS web.Loading.${case})
endforeach()
# Two builds of the site, one after the other from one origin, and a device whose picture scale
# changes between the visits: no page loads a file of another build, the worker keeps none.
add_test(NAME web.TwoBuildsAndAChangeOfScale COMMAND node ${BW_WEB_TESTS}/two_builds.js ${BW_WEB_SITE})
# A replay recorded in the browser played natively and in the browser, one recorded natively played in
# the browser: the same run each time (tests/web/replay_across_builds.sh, docs/replays.md).
add_test(NAME web.ReplaysPlayTheSameRunInTheBrowserAndNatively
         COMMAND ${BW_WEB_TESTS}/replay_across_builds.sh ${BW_WEB_SITE} $<TARGET_FILE:brainwarp3> ${BW_SCRIPTS}
                 ${CMAKE_BINARY_DIR}/replay-across-builds)
# Sharing a replay (tests/web/share.js): a replay link opened in a fresh profile watches the replay after
# a tap, damaged, cut and oversized links and other builds' replays are refused while the game starts;
# the page's Share copies a link that holds the replay, or hands the share sheet the replay's file.
foreach(case link button)
  add_test(NAME web.Share.${case} COMMAND node ${BW_WEB_TESTS}/share.js ${BW_WEB_SITE} $<TARGET_FILE:brainwarp3> ${case})
  list(APPEND BW_SHARE_TESTS web.Share.${case})
endforeach()
# The online game from one process (tests/web/online.js): brainwarp3-server serving the web build; two
# profiles' whole runs ranked on their result screens and both on a third's leaderboard view. Skipped
# without the service, or with a site built not to ask for it (BW_ONLINE_SERVER empty).
add_test(NAME web.OnlineTwoPlayersRankedOnAThirdsBoard
         COMMAND node ${BW_WEB_TESTS}/online.js ${BW_WEB_SITE} ${CMAKE_BINARY_DIR}/brainwarp3-server $<TARGET_FILE:brainwarp3>)
set_tests_properties(web.WholeRunNormalThenSecondVisit web.WholeRunMirror web.ReplaysPlayTheSameRunInTheBrowserAndNatively ${BW_PHONE_TESTS} ${BW_STORAGE_TESTS} ${BW_SHARE_TESTS} web.PageRunsFromMakeServe
                     web.TwoBuildsAndAChangeOfScale web.OnlineTwoPlayersRankedOnAThirdsBoard PROPERTIES
                     LABELS web SKIP_RETURN_CODE 77 TIMEOUT 600)
