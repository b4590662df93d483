# What differs between the Linux and the Windows build (cmake/toolchain-mingw-w64.cmake).
#
# Platform code lives in small layers. A file whose Windows side differs as a
# whole has a namesake in the folder windows/ beside it, which takes its place
# in a Windows build: korvel/src/platform/sockets.cpp and
# korvel/src/platform/windows/sockets.cpp.

# korvel_platform_sources(VAR DIR): in VAR (a list of sources), replaces every
# file of DIR that has a namesake in DIR/windows by that namesake on Windows;
# elsewhere the windows/ files are left out.
function(korvel_platform_sources var dir)
    set(sources ${${var}})
    file(GLOB windows_sides CONFIGURE_DEPENDS ${dir}/windows/*.cpp)
    list(REMOVE_ITEM sources ${windows_sides})
    if(WIN32)
        foreach(windows_side ${windows_sides})
            get_filename_component(name ${windows_side} NAME)
            list(REMOVE_ITEM sources ${dir}/${name})
            list(APPEND sources ${windows_side})
        endforeach()
    endif()
    set(${var} ${sources} PARENT_SCOPE)
endfunction()

if(NOT WIN32)
    return()
endif()

# Windows 10 and later; no min/max macros from windows.h; 64-bit file sizes;
# MinGW's own C99 printf family, which formats as glibc does (%zu, %lld).
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 WIN32_LEAN_AND_MEAN NOMINMAX _FILE_OFFSET_BITS=64
    __USE_MINGW_ANSI_STDIO=1
    # cJSON is linked statically into jsonmap.dll and talvoctl.exe and exports nothing.
    CJSON_HIDE_SYMBOLS)

# GCC checks printf formats against Microsoft's printf on this target, which
# the build does not use: the format checks are the Linux build's, against
# glibc, whose conversions MinGW's C99 printf family follows.
add_compile_options(-Wno-format)

# Programs and DLLs side by side, where Windows looks for a program's DLLs.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

# Tests run under Wine inside the private test network (scripts/wine-run),
# with a Wine prefix of this build folder.
if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/scripts/wine-run --prefix ${CMAKE_BINARY_DIR}/wine)
endif()
