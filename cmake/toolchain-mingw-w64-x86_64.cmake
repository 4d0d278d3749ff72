# Cross-builds for 64-bit Windows with Debian's mingw-w64 compiler, the
# posix-threads flavour (std::thread and std::mutex need it). Executables
# link statically, so they need only the DLLs every Windows has, and run
# here under wine through scripts/wine-run.sh (ctest and add_test use it).
#
# The libraries built by scripts/windows-deps.sh (wxMSW, expat) are found
# when their folder is given: -DQUOREL_WINDOWS_PREFIX=<folder>, or the
# environment variable of the same name; those of scripts/windows-poppler.sh
# (poppler, FreeType) likewise with QUOREL_POPPLER_PREFIX.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QUOREL_MINGW_HOST x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QUOREL_MINGW_HOST}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUOREL_MINGW_HOST}-g++-posix)
set(CMAKE_RC_COMPILER ${QUOREL_MINGW_HOST}-windres)
set(CMAKE_AR ${QUOREL_MINGW_HOST}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${QUOREL_MINGW_HOST}-ranlib CACHE FILEPATH "")

foreach(prefix QUOREL_WINDOWS_PREFIX QUOREL_POPPLER_PREFIX)
  if(NOT ${prefix} AND DEFINED ENV{${prefix}})
    set(${prefix} $ENV{${prefix}})
  endif()
  # try_compile projects read this file again and need the same answer.
  list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ${prefix})
endforeach()

set(CMAKE_FIND_ROOT_PATH /usr/${QUOREL_MINGW_HOST} ${QUOREL_WINDOWS_PREFIX} ${QUOREL_POPPLER_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
if(QUOREL_WINDOWS_PREFIX)
  # wx-config is a host program inside the target prefix.
  set(wxWidgets_CONFIG_EXECUTABLE ${QUOREL_WINDOWS_PREFIX}/bin/wx-config CACHE FILEPATH "")
endif()

# libstdc++, libgcc and winpthread go into the executable.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh)
