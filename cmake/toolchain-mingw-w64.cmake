# Cross-builds Windows x86-64 programs with Debian's MinGW-w64 (the posix
# thread model, which std::thread and std::mutex need):
#
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-w64.cmake \
#         -DKORVEL_WINDOWS_PREFIX=build-windows/deps/prefix
#
# KORVEL_WINDOWS_PREFIX is where the Windows builds of curl, cJSON and
# GoogleTest are installed (scripts/windows-build makes them). Programs and
# DLLs link the C and C++ runtimes statically, so they need nothing but
# Windows' own DLLs and each other.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KORVEL_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KORVEL_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KORVEL_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${KORVEL_MINGW_TRIPLET}-windres)
set(CMAKE_AR ${KORVEL_MINGW_TRIPLET}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${KORVEL_MINGW_TRIPLET}-gcc-ranlib-posix CACHE FILEPATH "")
set(CMAKE_OBJDUMP ${KORVEL_MINGW_TRIPLET}-objdump CACHE FILEPATH "")

# Passed on to the try_compile projects of the dependency builds as well.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KORVEL_WINDOWS_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${KORVEL_MINGW_TRIPLET})
if(KORVEL_WINDOWS_PREFIX)
    get_filename_component(KORVEL_WINDOWS_PREFIX "${KORVEL_WINDOWS_PREFIX}" ABSOLUTE)
    list(APPEND CMAKE_FIND_ROOT_PATH ${KORVEL_WINDOWS_PREFIX})
    # pkg-config looks at the Windows libraries only, never at the machine's.
    set(ENV{PKG_CONFIG_LIBDIR} ${KORVEL_WINDOWS_PREFIX}/lib/pkgconfig)
    set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Stack protection as Debian builds its own packages; with -static the
# linker takes GCC's libssp into each program and DLL.
set(CMAKE_C_FLAGS_INIT "-fstack-protector-strong")
set(CMAKE_CXX_FLAGS_INIT "-fstack-protector-strong")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -fstack-protector-strong")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -fstack-protector-strong")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -fstack-protector-strong")
