# Builds the program with clang and LLVM's libc++ (Debian's libc++-dev libc++abi-dev),
# the standard library macOS users build with.
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_FLAGS_INIT -stdlib=libc++)
set(CMAKE_EXE_LINKER_FLAGS_INIT -stdlib=libc++)
