# The Debian 12 packages the scripts install, by what they are for; sourced, not run.

# Building and running the two programs: compiler, CMake and Ninja, Qt 6 with its display plugins, zlib,
# xxHash (the history's digests), giflib (animations saved as GIF), and the narrow face the window's fixed
# layout was measured for.
run_packages=(build-essential cmake ninja-build qt6-base-dev qt6-qpa-plugins libgl1-mesa-dev zlib1g-dev
              libxxhash-dev libgif-dev fonts-dejavu-core fonts-dejavu-extra fonts-liberation)

# Testing on top of that: GoogleTest, Google Benchmark, clang with its sanitizer and fuzzer runtimes, and the
# tools desktops and man(1) use to read the installed files.
test_packages=(libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev desktop-file-utils appstream
               man-db python3 pkg-config)

# The Windows build made here: MinGW-w64 (posix threads, as the Windows Qt was built with), the host's Qt
# tools (moc, rcc), Wine to run the programs and tests, an X server without a screen for Wine's windows, zip
# for the package, GoogleTest's sources to build it with the same compiler, dpkg-source to unpack giflib's
# source package with Debian's patches, and rsvg-convert and Python to make the programs' icon from the SVG.
windows_packages=(cmake ninja-build qt6-base-dev qt6-base-dev-tools g++-mingw-w64-x86-64-posix wine wine64 xvfb
                  zip unzip googletest libxxhash-dev dpkg-dev librsvg2-bin python3)
