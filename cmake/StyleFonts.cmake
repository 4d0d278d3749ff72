# The PDF styles' fonts: packaged fonts with the glyphs they lack added,
# built by scripts/build-fonts.py into styles/fonts/ of the staged
# installation, one face a command so that they build in parallel.
find_program(QUOREL_DEBIAN_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
set(quorel_build_fonts ${PROJECT_SOURCE_DIR}/scripts/build-fonts.py)
execute_process(COMMAND ${QUOREL_DEBIAN_PYTHON} ${quorel_build_fonts} --list
                OUTPUT_VARIABLE quorel_font_names OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "\n" ";" quorel_font_names "${quorel_font_names}")
set(quorel_fonts_dir ${QUOREL_STAGE_DIR}/styles/fonts)
set(quorel_fonts)
foreach(face IN LISTS quorel_font_names)
  add_custom_command(OUTPUT ${quorel_fonts_dir}/${face}
                     COMMAND ${QUOREL_DEBIAN_PYTHON} ${quorel_build_fonts} ${quorel_fonts_dir} ${face}
                     DEPENDS ${quorel_build_fonts}
                     COMMENT "Building font ${face}")
  list(APPEND quorel_fonts ${quorel_fonts_dir}/${face})
endforeach()
