/*
 * Makes library entries from file bytes, and import files from a read bank. It also keeps an index
 * of the folder across calls. List compares a new listing with the one before, drops the entries
 * of vanished files and queues new, changed or unsettled files in waiting. ReadFor then reads
 * those files in time slices into entries, so List must come first. seen and lastListing carry
 * over from one List to the next.
 */
#include "library/library_index.h"

#include "library/patch_names.h"

#include <algorithm>
#include <fstream>

LibraryEntry EntryOfFile(std::string name, std::span<const uint8_t> bytes) {
    SyxBank read = ReadSyxBank(bytes);
    LibraryEntry entry{std::move(name), false, std::move(read.programs)};
    // One plain dump makes a patch. A file with no dump gives empty programs and is no bank.
    entry.bank = entry.programs.size() > 1 || read.form == BankForm::Written;
    // Stable, so dumps with the same program keep their file order.
    std::stable_sort(
        entry.programs.begin(), entry.programs.end(),
        [](const BankProgram& a, const BankProgram& b) { return a.program < b.program; });
    return entry;
}

std::vector<ImportedFile> ImportedFiles(const std::string& base, const SyxBank& read) {
    if (read.form == BankForm::Dumps && read.programs.size() == 1)
        return {{base, WriteSyxBank(read)}};
    std::vector<ImportedFile> files;
    // Chunks of kProgramCount: 130 dumps make "base", "base 2" and "base 3" holding 64, 64 and 2.
    for (std::size_t first = 0; first < read.programs.size(); first += kProgramCount) {
        std::vector<BankProgram> programs;
        for (std::size_t i = first; i < std::min(first + kProgramCount, read.programs.size()); ++i)
            programs.push_back(
                {read.form == BankForm::Dumps ? int(i - first) : read.programs[i].program,
                 read.programs[i].dump});
        std::sort(programs.begin(), programs.end(),
                  [](const BankProgram& a, const BankProgram& b) { return a.program < b.program; });
        files.push_back({files.empty() ? base : base + ' ' + std::to_string(files.size() + 1),
                         WriteSyxBank({LibraryForm(programs), programs})});
    }
    return files;
}

bool LibraryIndex::List() {
    std::map<std::string, Seen> now;
    std::error_code failed;
    // A listing error ends the loop early, and files not yet reached then count as gone below.
    for (std::filesystem::directory_iterator it(folder, failed), end; !failed && it != end;
         it.increment(failed)) {
        const std::string file = it->path().filename().string();
        std::error_code statFailed;
        // A stat failure skips the file, as if it were absent.
        if (!PatchNameOfFile(file) || !it->is_regular_file(statFailed))
            continue;
        const auto modified = it->last_write_time(statFailed);
        const auto size = it->file_size(statFailed);
        if (!statFailed)
            now.emplace(file, Seen{modified, size});
    }
    bool changed = false;
    for (auto it = entries.begin(); it != entries.end();)
        if (!now.contains(it->first)) {
            it = entries.erase(it);
            changed = true;
        } else {
            ++it;
        }
    // A file's time ticks coarsely: one written again just before the last listing, at
    // the same size, may show the same time. Such a file is read again until its time is
    // well before a listing.
    const auto listing = std::filesystem::file_time_type::clock::now();
    // waiting is rebuilt from scratch on each listing.
    waiting.clear();
    for (const auto& [file, stat] : now) {
        const auto before = seen.find(file);
        // Queued when new, when size or time changed, when never read, or when unsettled. Example:
        // modified at 100s with the last listing at 101s gives 102 > 101, so it is read again;
        // once a listing comes at 103s or later, it is settled.
        if (before == seen.end() || !(before->second == stat) || !entries.contains(file) ||
            stat.modified + kUnsettled > lastListing)
            waiting.push_back(file);
    }
    changed = changed || !waiting.empty();
    seen = std::move(now);
    lastListing = listing;
    return changed;
}

bool LibraryIndex::ReadFor(std::chrono::steady_clock::duration time) {
    const auto until = std::chrono::steady_clock::now() + time;
    // do-while, so at least one file is read even with no time given.
    do {
        if (waiting.empty())
            return true;
        const std::string file = std::move(waiting.back());
        waiting.pop_back();
        std::ifstream in(folder / file, std::ios::binary);
        std::vector<uint8_t> bytes;
        if (in) {
            // Reads at most the listed size, capped at kMaxSyxFileBytes; gcount trims the vector
            // if the file got shorter since.
            bytes.resize(std::min<std::uintmax_t>(seen[file].size, kMaxSyxFileBytes));
            in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
            bytes.resize(static_cast<std::size_t>(in.gcount()));
        }
        ++reads;
        // A file that could not be opened still gets an entry, made from no bytes. Its name passed
        // PatchNameOfFile in List.
        entries[file] = EntryOfFile(*PatchNameOfFile(file), bytes);
    } while (std::chrono::steady_clock::now() < until);
    return waiting.empty();
}
