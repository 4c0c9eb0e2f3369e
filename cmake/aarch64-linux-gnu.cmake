# Cross-compiles for 64-bit Arm Linux with Debian's aarch64-linux-gnu compiler against the arm64
# multiarch packages (dpkg --add-architecture arm64), and runs what it builds through qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
# The arm64 libraries and their CMake packages live in /usr/lib/aarch64-linux-gnu.
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
# FLTK's CMake package asks dpkg-architecture for its library folder, the build machine's
# unless this says otherwise.
set(ENV{DEB_HOST_MULTIARCH} aarch64-linux-gnu)
# The arm64 loader is installed at /lib/ld-linux-aarch64.so.1, so qemu needs no sysroot.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
