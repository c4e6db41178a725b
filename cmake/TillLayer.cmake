# till_add_layer(<target> ROOT <folder under src/> [URI <QML module>]
#                [LINKS <lower layers...>] SOURCES <files...>
#                [WIN_SOURCES <files...>] [QML <files...>])
#
# One layer of the till (keelson, core, a feature, the app) as a static
# library. Its headers are reached only through an include folder of its own
# that holds nothing but this layer (a link named after ROOT), so a file can
# include a header of a layer it does not link: an include that points the
# wrong way does not build. Layers link the ones below them PRIVATE.
set(TILL_SRC_DIR "${CMAKE_SOURCE_DIR}/src")
set(TILL_LAYER_TARGETS "" CACHE INTERNAL "Every layer, lowest first")
set(TILL_LAYER_PLUGINS "" CACHE INTERNAL "The QML plugin of every layer that has one")

add_library(till_deps INTERFACE)
target_link_libraries(till_deps INTERFACE
  Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Qml Qt6::Quick Qt6::QuickControls2 Qt6::Network
  Qt6::WebSockets Qt6::SerialPort Qt6::Multimedia Qt6::PrintSupport Qt6::Concurrent
  QCoro6::Core QCoro6::Network QCoro6::Qml QCoro6::Quick QCoro6::WebSockets
  nlohmann_json::nlohmann_json OpenSSL::Crypto OpenSSL::SSL ZXing::ZXing qt6keychain
  PkgConfig::ARGON2 Cups::Cups)
if(WIN32)
  target_link_libraries(till_deps INTERFACE crypt32)
endif()
target_compile_definitions(till_deps INTERFACE
  TILL_BACKEND_URL="${TILL_BACKEND_URL}"
  TILL_VERSION="${PROJECT_VERSION}"
  TILL_BUILD_NUMBER="${TILL_BUILD_NUMBER}"
  QT_NO_KEYWORDS_FOR_SIGNALS_ONLY)

# The heavy headers nearly every file of the till includes (the standard
# library, Qt's core and Quick, QCoro, JSON), compiled once into one
# precompiled header that every layer reuses: a layer's own files then parse
# only what is theirs.
set(TILL_PCH_HEADERS
  <algorithm> <chrono> <functional> <memory> <optional> <stdexcept> <utility> <vector>
  <QHash> <QList> <QObject> <QPointer> <QQuickItem> <QSet> <QString> <QStringList>
  <QVariantList> <QVariantMap> <QtQml/qqmlregistration.h>
  <qcoro/qcorotask.h> <qcoro/qcorosignal.h> <nlohmann/json.hpp>)
add_library(till_pch OBJECT "${CMAKE_CURRENT_LIST_DIR}/pch_anchor.cpp")
target_link_libraries(till_pch PRIVATE till_deps)
target_compile_options(till_pch PRIVATE ${TILL_WARNINGS})
target_precompile_headers(till_pch PRIVATE ${TILL_PCH_HEADERS})

function(till_add_layer target)
  cmake_parse_arguments(ARG "" "ROOT;URI" "LINKS;SOURCES;WIN_SOURCES;QML" ${ARGN})
  set(sources ${ARG_SOURCES})
  if(WIN32)
    list(APPEND sources ${ARG_WIN_SOURCES})
  endif()
  till_refresh_automoc(${target} "${sources}")
  qt_add_library(${target} STATIC ${sources})

  set(include_root "${CMAKE_BINARY_DIR}/layers/${target}")
  set(link "${include_root}/${ARG_ROOT}")
  if(NOT IS_SYMLINK "${link}")
    get_filename_component(link_parent "${link}" DIRECTORY)
    file(MAKE_DIRECTORY "${link_parent}")
    file(CREATE_LINK "${TILL_SRC_DIR}/${ARG_ROOT}" "${link}" SYMBOLIC)
  endif()
  target_include_directories(${target} PUBLIC "${include_root}")

  # The QML type registration includes this layer's headers by their bare
  # names, so its header folders are on its own private path (and only its).
  set(header_dirs "")
  set(header_names "")
  foreach(file IN LISTS sources)
    if(file MATCHES "\\.h$")
      get_filename_component(dir "${CMAKE_CURRENT_SOURCE_DIR}/${file}" DIRECTORY)
      get_filename_component(name "${file}" NAME)
      list(APPEND header_dirs "${dir}")
      if(name IN_LIST header_names)
        message(FATAL_ERROR "Two headers of ${target} are named ${name}: give one a name of its own")
      endif()
      list(APPEND header_names "${name}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES header_dirs)
  target_include_directories(${target} PRIVATE ${header_dirs})
  target_compile_options(${target} PRIVATE ${TILL_WARNINGS})
  target_link_libraries(${target} PUBLIC till_deps)
  target_precompile_headers(${target} REUSE_FROM till_pch)
  target_link_libraries(${target} PRIVATE ${ARG_LINKS})

  if(ARG_URI)
    string(REPLACE "." "/" uri_path "${ARG_URI}")
    set(dependencies "")
    if(NOT ARG_URI STREQUAL "Vantrel")
      set(dependencies DEPENDENCIES Vantrel)
    endif()
    qt_add_qml_module(${target}
      URI ${ARG_URI}
      VERSION 1.0
      RESOURCE_PREFIX /qt/qml
      OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/qml/${uri_path}"
      QML_FILES ${ARG_QML}
      ${dependencies}
      NO_CACHEGEN)
    set(TILL_LAYER_PLUGINS ${TILL_LAYER_PLUGINS} ${target}plugin CACHE INTERNAL "")
  endif()
  set(TILL_LAYER_TARGETS ${TILL_LAYER_TARGETS} ${target} CACHE INTERNAL "")
endfunction()
