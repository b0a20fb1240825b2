# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 (the posix thread model,
# which std::thread needs). Libraries come only from the MinGW sysroot and from the
# prefix that scripts/build-windows.sh fills: PADLOOM_WINDOWS_PREFIX, given on the
# command line or in the environment.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_AR x86_64-w64-mingw32-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB x86_64-w64-mingw32-gcc-ranlib-posix CACHE FILEPATH "")

if(NOT PADLOOM_WINDOWS_PREFIX AND DEFINED ENV{PADLOOM_WINDOWS_PREFIX})
  set(PADLOOM_WINDOWS_PREFIX "$ENV{PADLOOM_WINDOWS_PREFIX}")
endif()
# try_compile projects read this file again: hand them the prefix too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PADLOOM_WINDOWS_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
if(PADLOOM_WINDOWS_PREFIX)
  list(APPEND CMAKE_FIND_ROOT_PATH "${PADLOOM_WINDOWS_PREFIX}")
  # pkg-config sees the cross prefix's .pc files and never the host's.
  set(ENV{PKG_CONFIG_LIBDIR} "${PADLOOM_WINDOWS_PREFIX}/lib/pkgconfig")
  set(ENV{PKG_CONFIG_PATH} "")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One self-contained .exe: the C and C++ runtimes and winpthread linked in, so that
# nothing but Windows' own DLLs has to travel with it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Tests and tools built for Windows run through Wine on the build machine.
find_program(PADLOOM_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(NOT PADLOOM_WINE64)
  find_program(PADLOOM_WINE64 NAMES wine64)
endif()
if(PADLOOM_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${PADLOOM_WINE64}")
endif()
