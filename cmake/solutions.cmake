# Solutions: every assets/solutions/qNN.txt (the script that solves question NN, played by the answer
# sheet's demonstrations and by the tests) is copied into BW_ASSET_DIR/solutions.
file(GLOB BW_SOLUTION_SCRIPTS CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/assets/solutions/*.txt")
set(BW_SOLUTION_OUTPUTS "")
foreach(_script IN LISTS BW_SOLUTION_SCRIPTS)
  get_filename_component(_name "${_script}" NAME)
  set(_out "${BW_ASSET_DIR}/solutions/${_name}")
  add_custom_command(OUTPUT "${_out}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${BW_ASSET_DIR}/solutions"
    COMMAND "${CMAKE_COMMAND}" -E copy "${_script}" "${_out}"
    DEPENDS "${_script}" COMMENT "Copying solution ${_name}" VERBATIM)
  list(APPEND BW_SOLUTION_OUTPUTS "${_out}")
endforeach()
add_custom_target(solutions ALL DEPENDS ${BW_SOLUTION_OUTPUTS})
