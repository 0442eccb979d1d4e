// The library's index of its folder: each file read once until it changes, and the files
// an import makes.
#include "library/library_index.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using Bytes = std::vector<uint8_t>;

// Every byte of the patch takes the given value, so dumps built from different fills differ and
// compare by content.
Dw6000Dump Dump(uint8_t fill) {
    PatchBytes patch;
    patch.fill(fill);
    return MakeDump(patch);
}

// Program p holds Dump(p), numbered 0 to count - 1, so each program's dump tells which one it was.
std::vector<BankProgram> Programs(int count) {
    std::vector<BankProgram> programs;
    for (int p = 0; p < count; ++p)
        programs.push_back({p, Dump(static_cast<uint8_t>(p))});
    return programs;
}

// Each test gets its own folder under the temp directory, created before the test and removed
// after it, so no file carries over from one test to the next.
class LibraryIndexTest : public testing::Test {
protected:
    LibraryIndexTest() { std::filesystem::create_directories(folder); }
    ~LibraryIndexTest() override { std::filesystem::remove_all(folder); }

    // The stream is a temporary that closes at the end of the statement, so the file is whole
    // before the index looks at it.
    void Put(const std::string& file, const Bytes& bytes) const {
        std::ofstream(folder / file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // The files as if written an hour ago, long settled.
    void Age() const {
        // Only files already in the folder are aged; a file Put afterwards keeps a fresh time.
        for (const auto& file : std::filesystem::directory_iterator(folder))
            std::filesystem::last_write_time(
                file.path(), std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    }
    // Counts the files one full pass reads: List rescans the folder, then ReadFor with an empty
    // argument is called until it returns true, once nothing is left to read; the slices test
    // shows each such call still reads one file.
    std::size_t ReadAll(LibraryIndex& index) const {
        const std::size_t before = index.Reads();
        index.List();
        while (!index.ReadFor({}))
            ;
        return index.Reads() - before;
    }

    // The process id keeps runs of the suite in separate processes from sharing one folder.
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("qv-index-" + std::to_string(getpid()));
};

TEST_F(LibraryIndexTest, ReadsAFileAgainOnlyWhenItChanged) {
    const Bytes one = WriteSyxBank({BankForm::Dumps, {{0, Dump(1)}}});
    Put("Brass.syx", one);
    Put("Backup.syx", WriteSyxBank({BankForm::Dumps, Programs(64)}));
    Put("Gaps.syx", WriteSyxBank({BankForm::Written, {{3, Dump(3)}}}));
    Put("notes.txt", {1, 2, 3});
    Put(".hidden.syx", one);
    Age();
    LibraryIndex index(folder);
    // Five files are put but only three are read: notes.txt and .hidden.syx never become entries.
    EXPECT_EQ(ReadAll(index), 3U);
    const auto& entries = index.Entries();
    ASSERT_EQ(entries.size(), 3U);
    // A single program in Dumps form is filed as no bank, while the 64-program backup is one.
    EXPECT_FALSE(entries.at("Brass.syx").bank);
    EXPECT_TRUE(entries.at("Backup.syx").bank);
    EXPECT_EQ(entries.at("Backup.syx").programs.size(), 64U);
    EXPECT_TRUE(entries.at("Gaps.syx").bank) << "one dump that names its program";
    EXPECT_EQ(entries.at("Gaps.syx").programs.at(0).program, 3);

    // Age left every time settled, so List finds the folder as it was and nothing is read again.
    EXPECT_FALSE(index.List()) << "nothing changed";
    EXPECT_EQ(ReadAll(index), 0U);

    // A backup growing program by program: only its own file is read again.
    for (int count = 1; count <= 3; ++count) {
        Put("Growing.syx", WriteSyxBank({BankForm::Dumps, Programs(count)}));
        // Only Growing.syx was rewritten and the aged files are untouched, so each round costs
        // exactly one read.
        EXPECT_EQ(ReadAll(index), 1U);
        EXPECT_EQ(index.Entries().at("Growing.syx").programs.size(), std::size_t(count));
    }
    // Written again at once at the same size, it may keep its time: it is read again
    // while its time is that recent.
    Put("Brass.syx", WriteSyxBank({BankForm::Dumps, {{0, Dump(2)}}}));
    EXPECT_GE(ReadAll(index), 1U);
    // The listed content is the new dump, however many reads it took.
    EXPECT_EQ(index.Entries().at("Brass.syx").programs.at(0).dump, Dump(2));
    std::filesystem::remove(folder / "Brass.syx");
    // A removed file counts as a change for List, which drops its entry with no read.
    EXPECT_TRUE(index.List());
    EXPECT_FALSE(index.Entries().contains("Brass.syx"));
}

// No Age here: each ReadFor with an empty argument reads one file and returns false, until the
// fifth call reads the last file and returns true.
TEST_F(LibraryIndexTest, ReadsInSlicesOfAtLeastOneFile) {
    for (int i = 0; i < 5; ++i)
        Put("p" + std::to_string(i) + ".syx", WriteSyxBank({BankForm::Dumps, {{0, Dump(1)}}}));
    LibraryIndex index(folder);
    EXPECT_TRUE(index.List());
    for (int slice = 1; slice < 5; ++slice) {
        EXPECT_FALSE(index.ReadFor({}));
        EXPECT_EQ(index.Reads(), std::size_t(slice));
    }
    EXPECT_TRUE(index.ReadFor({}));
    EXPECT_EQ(index.Entries().size(), 5U);
}

TEST(ImportedFiles, APatchStaysOneAndDumpsBeyondABankMakeFurtherBanks) {
    const SyxBank one{BankForm::Dumps, {{0, Dump(1)}}};
    const auto single = ImportedFiles("Horn", one);
    ASSERT_EQ(single.size(), 1U);
    EXPECT_EQ(single[0].name, "Horn");
    EXPECT_EQ(single[0].bytes, WriteSyxBank(one));

    SyxBank many{BankForm::Dumps, Programs(64)};
    many.programs.push_back({64, Dump(9)});
    const auto split = ImportedFiles("All", many);
    // The first 64 programs keep their numbers; the 65th starts a second file, renumbered 0 and
    // named with the suffix 2.
    ASSERT_EQ(split.size(), 2U);
    EXPECT_EQ(split[0].name, "All");
    EXPECT_EQ(split[1].name, "All 2");
    EXPECT_EQ(ReadSyxBank(split[0].bytes).programs, Programs(64));
    EXPECT_EQ(ReadSyxBank(split[1].bytes).programs, (std::vector<BankProgram>{{0, Dump(9)}}));

    // Written in any order: kept in program order, each still naming its program.
    const SyxBank written{BankForm::Written, {{40, Dump(4)}, {2, Dump(2)}}};
    const auto kept = ImportedFiles("Set", written);
    ASSERT_EQ(kept.size(), 1U);
    const SyxBank back = ReadSyxBank(kept[0].bytes);
    EXPECT_EQ(back.form, BankForm::Written);
    EXPECT_EQ(back.programs, (std::vector<BankProgram>{{2, Dump(2)}, {40, Dump(4)}}));
}

} // namespace
