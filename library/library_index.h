#pragma once
// What the library folder holds, read once per file: a file is read again only when its
// size or modification time changed (or changed so recently that a change may not show
// yet), so a folder that changes often (a backup arriving program by program) costs one
// read per change, not one per file. Reading goes in slices of a given length, so the
// caller's event loop keeps turning. Free of Qt.
#include "library/syx_file.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

// One file of the library: a patch, or a bank of programs.
struct LibraryEntry {
    std::string name;                  // the file name without ".syx"
    bool bank = false;                 // more than one dump, or dumps that name programs
    std::vector<BankProgram> programs; // a bank's in program order; a patch's one dump
};

// The entry a file's bytes make: a bank when they hold more than one dump or name the
// program of theirs, else a patch (none for a file that holds no dump).
LibraryEntry EntryOfFile(std::string name, std::span<const uint8_t> bytes);

// A library file an import makes: its name and its bytes.
struct ImportedFile {
    std::string name;
    std::vector<uint8_t> bytes;
};

// The files an import of a file named base makes of what it read: one patch as "base";
// a bank, kept in program order, as "base"; dumps beyond a bank's 64 as further banks
// "base 2", "base 3", ...
std::vector<ImportedFile> ImportedFiles(const std::string& base, const SyxBank& read);

class LibraryIndex {
public:
    explicit LibraryIndex(std::filesystem::path folder) : folder(std::move(folder)) {}

    // Looks at the folder again: files gone are forgotten, new and changed ones wait to
    // be read. Whether anything changed.
    bool List();
    // Reads waiting files until the time is up (at least one); whether none waits now.
    bool ReadFor(std::chrono::steady_clock::duration time);
    bool Reading() const { return !waiting.empty(); }

    // The entries read, by file name.
    const std::map<std::string, LibraryEntry>& Entries() const { return entries; }
    // Files read since the index was made.
    std::size_t Reads() const { return reads; }

private:
    struct Seen {
        std::filesystem::file_time_type modified;
        std::uintmax_t size;
        bool operator==(const Seen&) const = default;
    };

    std::filesystem::path folder;
    std::map<std::string, Seen> seen;            // by file name, as listed
    std::map<std::string, LibraryEntry> entries; // by file name, as read
    std::vector<std::string> waiting;
    std::size_t reads = 0;
    static constexpr std::chrono::seconds kUnsettled{2};
    std::filesystem::file_time_type lastListing = std::filesystem::file_time_type::min();
};
