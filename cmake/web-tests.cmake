# The browser tests: the web build (make web) played in Debian's headless chromium by tools/web-run,
# with real input events. Skipped (not failed) where there is no web build.
set(BW_WEB_SITE ${CMAKE_BINARY_DIR}/web/site CACHE PATH "The web build's site, for the browser tests")
set(BW_WEB_TESTS ${CMAKE_SOURCE_DIR}/tests/web)
set(BW_SCRIPTS ${CMAKE_SOURCE_DIR}/tests/scripts)
# The whole normal run (the shake, upside-down and face-down questions among them, solved by motion
# readings sent through the browser), the browser killed as it ends, then a second visit.
add_test(NAME web.WholeRunNormalThenSecondVisit
         COMMAND ${BW_WEB_TESTS}/whole_run_and_second_visit.sh ${BW_WEB_SITE})
add_test(NAME web.WholeRunMirror
         COMMAND ${BW_WEB_TESTS}/run_script.sh ${BW_WEB_SITE} ${BW_SCRIPTS}/whole_run_mirror.txt --seed 4242)
# A phone (tests/web/phone.js): touch screen, turning, refused storage, the text field of question 34
# in the whole mirror run played by touch, the maker's promotion over the browser's fetch.
foreach(case touch turn storage field promotions)
  add_test(NAME web.Phone.${case} COMMAND node ${BW_WEB_TESTS}/phone.js ${BW_WEB_SITE} ${case})
  list(APPEND BW_PHONE_TESTS web.Phone.${case})
endforeach()
# Two builds of the site, one after the other from one origin, and a device whose picture scale
# changes between the visits: no page loads a file of another build, the worker keeps none.
add_test(NAME web.TwoBuildsAndAChangeOfScale COMMAND node ${BW_WEB_TESTS}/two_builds.js ${BW_WEB_SITE})
set_tests_properties(web.WholeRunNormalThenSecondVisit web.WholeRunMirror ${BW_PHONE_TESTS} web.TwoBuildsAndAChangeOfScale PROPERTIES
                     LABELS web SKIP_RETURN_CODE 77 TIMEOUT 600)
