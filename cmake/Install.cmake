# Layout of an installation folder: the executable with styles/ beside it.
install(TARGETS quorel RUNTIME DESTINATION .)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/styles DESTINATION .)
