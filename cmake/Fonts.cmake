# The till's own faces, put into a Qt resource of the given target under
# :/fonts/: Instrument Sans (interface), a tabular face derived from it for
# amounts and totals, IBM Plex Mono (receipts) and the Material icon fonts,
# filled and outlined. Nothing font-related is committed: the files come from
# the tarballs scripts/deps unpacked into TILL_DEPS_DIR and are prepared here
# at build time (scripts/prepare-font.py).

# A Python that can import fontTools: the system one first, since a user-level
# Python (pyenv and the like) often lacks the Debian module.
find_program(TILL_FONT_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT TILL_FONT_PYTHON)
  find_program(TILL_FONT_PYTHON NAMES python3 REQUIRED)
endif()
execute_process(COMMAND "${TILL_FONT_PYTHON}" -c "import fontTools, brotli"
                RESULT_VARIABLE fonttools_missing OUTPUT_QUIET ERROR_QUIET)
if(fonttools_missing)
  message(FATAL_ERROR "${TILL_FONT_PYTHON} cannot import fontTools and brotli: run scripts/deps first")
endif()

function(till_add_fonts target)
  set(out "${CMAKE_BINARY_DIR}/fonts")
  set(script "${CMAKE_SOURCE_DIR}/scripts/prepare-font.py")
  set(prepared "")

  # till_prepare_font(<source file> <output name> <family> [--tabular])
  function(till_prepare_font source name family)
    if(NOT EXISTS "${source}")
      message(FATAL_ERROR "${source} is missing: run scripts/deps first")
    endif()
    add_custom_command(
      OUTPUT "${out}/${name}"
      COMMAND "${CMAKE_COMMAND}" -E make_directory "${out}"
      COMMAND "${TILL_FONT_PYTHON}" "${script}" ${ARGN} "${source}" "${out}/${name}" "${family}"
      DEPENDS "${script}" "${source}"
      COMMENT "Preparing the face ${name}"
      VERBATIM)
    set_source_files_properties("${out}/${name}" PROPERTIES QT_RESOURCE_ALIAS "${name}")
    set(prepared ${prepared} "${out}/${name}" PARENT_SCOPE)
  endfunction()

  set(deps "${TILL_DEPS_DIR}")
  foreach(weight 400 500 600 700)
    set(sans "${deps}/instrument-sans/files/instrument-sans-latin-${weight}-normal.woff2")
    till_prepare_font("${sans}" "instrument-sans-${weight}.ttf" "Instrument Sans")
    till_prepare_font("${sans}" "instrument-sans-tabular-${weight}.ttf" "Instrument Sans Tabular" --tabular)
  endforeach()
  foreach(weight 500 700)
    till_prepare_font("${deps}/ibm-plex-mono/files/ibm-plex-mono-latin-${weight}-normal.woff2"
                      "ibm-plex-mono-${weight}.ttf" "IBM Plex Mono")
  endforeach()
  till_prepare_font("${deps}/material-icons/files/material-icons-latin-400-normal.woff2"
                    "material-icons.ttf" "Material Icons")
  till_prepare_font("${deps}/material-icons-outlined/files/material-icons-outlined-latin-400-normal.woff2"
                    "material-icons-outlined.ttf" "Material Icons Outlined")

  qt_add_resources(${target} till_fonts PREFIX "/fonts" FILES ${prepared})
endfunction()
