// What a Windows program of the league sets up before anything of its own runs, linked into each
// .exe (an object of its own, never a library member that the linker could leave out):
//
//  - DLLs are looked for in the system folder only. The programs run from game folders that
//    drivers copy to each other; a DLL planted there (the current folder, the program's own
//    folder) must never be loaded by a later LoadLibrary, the system's own included.
//  - Standard output and error are binary, as on POSIX: a "\n" stays one byte, so that what a
//    program prints (the JSON of a package, a season's CSV) is byte for byte the Linux build's.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

namespace {

struct ProcessSetup {
  ProcessSetup() {
    ::SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
  }
};

// Made before main and before every other object of the program (the first priority a program
// may take).
__attribute__((init_priority(101))) const ProcessSetup setup;

}  // namespace
