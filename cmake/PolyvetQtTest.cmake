# polyvet_qt_test(<area> <name> <library> <sources>...)
# A QtTest executable linked with the library under test, run by CTest as
# <area>.<name> under the offscreen platform.
function(polyvet_qt_test area name library)
  add_executable(${name} ${ARGN})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  target_link_libraries(${name} PRIVATE ${library} Qt6::Test polyvet_options)
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  add_test(NAME ${area}.${name} COMMAND ${name})
  # Each test keeps the settings it writes (Qt's file-dialog state, say) in
  # a folder of its own in the build tree, not in the user's.
  set_tests_properties(${area}.${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;XDG_CONFIG_HOME=${CMAKE_CURRENT_BINARY_DIR}/${name}.config"
    TIMEOUT 120)
endfunction()
