# SPDX-License-Identifier: MIT
# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (POSIX thread model, for std::thread and std::mutex).
# The runtime is linked statically, so the program and its audio library need no DLL beyond what Windows ships.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(QL_MINGW_HOST x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${QL_MINGW_HOST}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QL_MINGW_HOST}-g++-posix)
set(CMAKE_RC_COMPILER ${QL_MINGW_HOST}-windres)
set(CMAKE_ASM_COMPILER ${QL_MINGW_HOST}-gcc-posix)

# Libraries cross-built from Debian's source packages (tools/build-windows.sh) are searched beside mingw's own.
set(QL_WINDOWS_DEPS "$ENV{QL_WINDOWS_DEPS}" CACHE PATH "Prefix of the cross-built libmpg123 and GoogleTest")
set(CMAKE_FIND_ROOT_PATH /usr/${QL_MINGW_HOST} ${QL_WINDOWS_DEPS})
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QL_WINDOWS_DEPS)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# Tests run under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
