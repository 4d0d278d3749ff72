# Layout of an installation folder: the executable with styles/ and samples/ beside it.
#
# Quorel keeps its settings (config.xml) beside the executable, so the folder
# must be writable by its user: the install is per user and, unless a prefix
# is given, goes into the home folder. scripts/install.sh wraps this and adds
# the link on PATH, the desktop entry, the icon and the manual page.
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
  set(CMAKE_INSTALL_PREFIX "$ENV{HOME}/.local/lib/quorel"
      CACHE PATH "Quorel installation folder (must be writable by its user)" FORCE)
endif()

install(TARGETS quorel RUNTIME DESTINATION .)
install(TARGETS quorel_window LIBRARY DESTINATION .)
install(TARGETS quorel_webview LIBRARY DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/preview/posix/quorel-warm.py DESTINATION .)
# The kept converter's parts (its protocol, import learning, parsing ahead).
install(DIRECTORY ${PROJECT_SOURCE_DIR}/preview/posix/quorel-warm DESTINATION . FILES_MATCHING PATTERN "*.py")
install(DIRECTORY ${PROJECT_SOURCE_DIR}/styles DESTINATION .)
# Previewed by the options window when the document is missing or empty.
install(FILES ${PROJECT_SOURCE_DIR}/samples/sample.rst DESTINATION samples)

include(cmake/StyleFonts.cmake)
# rst2pdf finds fonts only by absolute path or in the current folder, so
# the staged styles name the staged fonts; runs after every copy of the styles.
add_custom_target(quorel_stage_fonts ALL
                  COMMAND ${QUOREL_DEBIAN_PYTHON} ${quorel_build_fonts} --point ${QUOREL_STAGE_DIR}/styles
                          ${quorel_fonts_dir}
                  DEPENDS ${quorel_fonts})
add_dependencies(quorel_stage_fonts quorel_stage_styles)

install(DIRECTORY ${quorel_fonts_dir} DESTINATION styles)
# The installed styles name the installed fonts (DESTDIR, if any, is where
# files go now, not where they will be found).
install(CODE "execute_process(COMMAND \"${QUOREL_DEBIAN_PYTHON}\" \"${quorel_build_fonts}\" --point
  \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/styles\" \"\${CMAKE_INSTALL_PREFIX}/styles/fonts\"
  COMMAND_ERROR_IS_FATAL ANY)")
