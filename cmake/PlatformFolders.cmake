# Platform code lives in folders named for the platform, in every layer:
# the operating system's in posix/ or windows/, the desktop's in gtk/ or
# msw/. This is the one place that chooses them; scripts/lint.sh reads the
# choice from platform-folders.txt in the build folder.
if(UNIX)
  set(QUOREL_SYSTEM_FOLDER posix)
  set(QUOREL_DESKTOP_FOLDER gtk)
elseif(WIN32)
  set(QUOREL_SYSTEM_FOLDER windows)
  set(QUOREL_DESKTOP_FOLDER msw)
else()
  message(FATAL_ERROR "Quorel has no platform folder for ${CMAKE_SYSTEM_NAME} yet")
endif()
file(WRITE ${CMAKE_BINARY_DIR}/platform-folders.txt "${QUOREL_SYSTEM_FOLDER}\n${QUOREL_DESKTOP_FOLDER}\n")

# Adds the calling layer's folders for this platform (each has a
# CMakeLists.txt putting its sources into the layer's targets).
function(quorel_add_platform_folders)
  foreach(folder IN ITEMS ${QUOREL_SYSTEM_FOLDER} ${QUOREL_DESKTOP_FOLDER})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/CMakeLists.txt)
      add_subdirectory(${folder})
    endif()
  endforeach()
endfunction()
