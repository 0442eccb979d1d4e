#pragma once
// The library's files: ordinary SysEx files holding the DW-6000's own 32-byte dumps,
// read from whatever a file holds and written back to back. Pure byte logic, free of Qt.
#include "synth/dw6000_sysex.h"
#include "synth/patch_bytes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>


struct SyxContents {
    std::vector<Dw6000Dump> dumps; // in file order
    int skipped = 0;               // messages (and runs of stray bytes) that are no dump
};

// Every whole DW-6000 dump in a file's bytes. A SysEx message ends at its F7 or, cut
// short, at the next status byte; anything that is not a whole dump is counted as
// skipped. One pass, memory only for the dumps found.
SyxContents ReadSyxDumps(std::span<const uint8_t> bytes);

// A file larger than this is no file of patches: it is refused before it is read.
inline constexpr std::size_t kMaxSyxFileBytes = 64 * 1024 * 1024;

// One program of a bank: 0-63, shown as 11-88.
struct BankProgram {
    int program;
    Dw6000Dump dump;
    bool operator==(const BankProgram&) const = default;
};

// The two ways a file holds a bank. Dumps: the dumps back to back, the first program 11.
// Written: per program a program change, the dump and a write request for that program,
// as tools of this synthesizer family exchange whole banks; each names its program.
enum class BankForm { Dumps, Written };

struct SyxBank {
    BankForm form = BankForm::Dumps;
    std::vector<BankProgram> programs; // in file order
    int skipped = 0; // messages (and runs of stray bytes) that are part of no program
};

// The bank a file's bytes hold. A dump after a program change or before a write request
// belongs to the program they name (the write request's, when both do) and the file is
// Written; a dump that names none is then skipped. A file where no dump names its
// program holds Dumps: the first is program 11, the next 12, and so on. A program that
// comes twice keeps its later dump, as the synthesizer would.
SyxBank ReadSyxBank(std::span<const uint8_t> bytes);

// The bytes of a bank in its form; each message on its dump's channel.
std::vector<uint8_t> WriteSyxBank(const SyxBank& bank);

// The form the library keeps a bank in: Dumps when its programs are 11, 12, ... in order
// with none missing, else Written, so that every dump keeps its program.
BankForm LibraryForm(std::span<const BankProgram> programs);

// Dumps back to back, as one file.
std::vector<uint8_t> JoinDumps(std::span<const Dw6000Dump> dumps);

