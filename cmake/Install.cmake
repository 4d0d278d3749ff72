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
install(DIRECTORY ${PROJECT_SOURCE_DIR}/styles DESTINATION .)
# Previewed by the options window when the document is missing or empty.
install(FILES ${PROJECT_SOURCE_DIR}/samples/sample.rst DESTINATION samples)
