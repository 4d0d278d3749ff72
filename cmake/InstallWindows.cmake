# Layout of a Windows installation folder: quorel.exe with styles\ and
# samples\ beside it. Quorel keeps config.xml beside the executable, so the
# folder must be writable by its user: scripts/build-windows.sh packs this
# into a zip and a per-user installer.
install(TARGETS quorel quorel_console RUNTIME DESTINATION .)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/styles DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/samples/sample.rst DESTINATION samples)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)

# Windows has none of the fonts the PDF styles name, so styles\fonts\ holds
# them all: the built faces, and the packaged fonts the styles name by bare
# file name, with their packages' copyright files. quorel.exe gives rst2pdf
# that folder as its font path, which finds both the bare names and the
# styles' "../fonts/NAME" wherever the folder was unpacked.
include(cmake/StyleFonts.cmake)
file(GLOB quorel_pdf_styles CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/styles/pdf/*.json)
set(quorel_packaged_fonts_stamp ${CMAKE_BINARY_DIR}/packaged-fonts.stamp)
add_custom_command(OUTPUT ${quorel_packaged_fonts_stamp}
                   COMMAND ${QUOREL_DEBIAN_PYTHON} ${quorel_build_fonts} --packaged ${PROJECT_SOURCE_DIR}/styles
                           ${quorel_fonts_dir}
                   COMMAND ${CMAKE_COMMAND} -E touch ${quorel_packaged_fonts_stamp}
                   DEPENDS ${quorel_build_fonts} ${quorel_pdf_styles}
                   COMMENT "Copying the packaged fonts the PDF styles name")
add_custom_target(quorel_stage_fonts ALL DEPENDS ${quorel_fonts} ${quorel_packaged_fonts_stamp})
install(DIRECTORY ${quorel_fonts_dir} DESTINATION styles)
