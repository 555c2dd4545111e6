# Cross-building the Windows programs with Debian's MinGW-w64 (posix threads).
# usage: cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCORV_WX_PREFIX=<wx for Windows>
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CORV_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${CORV_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${CORV_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${CORV_MINGW}-windres)

# wxWidgets for Windows lives in its own prefix; FindwxWidgets looks for it through
# wx-config, whose libraries must be found under the search root too.
set(CORV_WX_PREFIX "" CACHE PATH "prefix of wxWidgets built for Windows")
set(CMAKE_FIND_ROOT_PATH /usr/${CORV_MINGW} ${CORV_WX_PREFIX})
if(CORV_WX_PREFIX)
  set(wxWidgets_CONFIG_EXECUTABLE ${CORV_WX_PREFIX}/bin/wx-config)
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The programs import system DLLs only.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# The tests run through Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
