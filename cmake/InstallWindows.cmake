# Layout of a Windows installation folder: quorel.exe with styles\ and
# samples\ beside it. Quorel keeps config.xml beside the executable, so the
# folder must be writable by its user: scripts/build-windows.sh packs this
# into a zip and a per-user installer.
install(TARGETS quorel RUNTIME DESTINATION .)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/styles DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/samples/sample.rst DESTINATION samples)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)
