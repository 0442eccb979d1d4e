// Writes the controller set-up file Quorvin.SYX. What goes into it, and why, is in
// controller/setup_file_generator.cpp; this program only puts its bytes in a file.
// The build runs it into the build folder; a test compares that with assets/Quorvin.SYX.
#include "controller/setup_file_generator.h"

#include <cstdio>
#include <fstream>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output file>\n", argv[0]);
        return 2;
    }
    const std::vector<uint8_t> bytes = SetupFileBytes();
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
