# The images and sounds the project makes itself (under assets/), put into a
# Qt resource of the given target at :/assets/<path under assets>.
function(till_add_assets target)
  file(GLOB_RECURSE assets CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/assets/*")
  if(assets)
    qt_add_resources(${target} till_assets PREFIX "/" BASE "${CMAKE_SOURCE_DIR}" FILES ${assets})
  endif()
endfunction()
