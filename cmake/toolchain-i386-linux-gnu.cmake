# The 32-bit x86 edition, built on an amd64 Debian with the i386 multiarch packages:
#   cmake -S . -B build-i386 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i386-linux-gnu.cmake
# Qt's host tools (moc) stay the amd64 ones. 64-bit file offsets and time_t, so the edition handles
# dates after 2038 and files above 2 GiB like the 64-bit one.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(VELORANE_I386_FLAGS "-m32 -march=i686 -msse2 -mfpmath=sse -D_FILE_OFFSET_BITS=64 -D_TIME_BITS=64")
set(CMAKE_C_FLAGS_INIT "${VELORANE_I386_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${VELORANE_I386_FLAGS}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-m32")

set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
set(CMAKE_FIND_ROOT_PATH /usr/lib/i386-linux-gnu /usr)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_PREFIX_PATH /usr/lib/i386-linux-gnu/cmake)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig)
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)

# Where the kernel cannot start 32-bit programs, ctest runs them through the user-mode emulator,
# and tests that start a child process start it the same way (VELORANE_TEST_EMULATOR).
execute_process(COMMAND /lib/ld-linux.so.2 --version RESULT_VARIABLE velorane_i386_native
                OUTPUT_QUIET ERROR_QUIET)
if(NOT velorane_i386_native EQUAL 0)
  find_program(VELORANE_QEMU_I386 qemu-i386)
  if(VELORANE_QEMU_I386)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${VELORANE_QEMU_I386} -L /)
  endif()
endif()
