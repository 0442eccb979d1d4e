// How the library is listed: natural order, sounds held twice, the filter.
#include "library/library_list.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// ListedBefore compares digit runs by value and other text ignoring case, then falls back to
// bytes; each pair is checked both ways, so the order must be strict.
TEST(LibraryList, NamesSortAsPeopleReadThem) {
    struct Case {
        std::string before;
        std::string after;
    };
    // 05 and 5 tie by value and a further rule puts 05 first, while in track1 b against track01 c
    // the text after the tied numbers decides.
    const Case cases[] = {
        {"5", "6"},
        {"6", "50"},
        {"Brass 9", "Brass 10"},
        {"Brass 2", "brass 10"},
        {"a", "B"},
        {"A", "a"}, // equal but for case: by bytes, so the order is total
        {"05", "5"},
        {"x 007 y", "x 8"},
        {"track1 b", "track01 c"},
        {"1", "a"},    // digits before letters, as in plain text
        {"a", "a0"},   // a prefix first
        {"a 9", "a!"}, // space before punctuation, as in plain text
        {"Ö 1", "Ö 2"},
        {"z", "é"}, // beyond ASCII: by code point
        {"DW-6000 backup 2026-12-13 13-46 18", "DW-6000 backup 2026-12-13 13-46 21"},
        {"n 99999999999999999999998", "n 99999999999999999999999"},
        {"n 99999999999999999999999", "n 100000000000000000000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before + " < " + c.after);
        EXPECT_TRUE(ListedBefore(c.before, c.after));
        EXPECT_FALSE(ListedBefore(c.after, c.before));
    }
    // A plain byte sort would give p 1, p 11, p 5, p 50, p 51, p 6.
    std::vector<std::string> imported{"p 5", "p 50", "p 51", "p 6", "p 11", "p 1"};
    std::sort(imported.begin(), imported.end(), ListedBefore);
    EXPECT_EQ(imported, (std::vector<std::string>{"p 1", "p 5", "p 6", "p 11", "p 50", "p 51"}));
}

// SameSounds gives, for each entry, the index of another entry holding identical bytes, or none.
TEST(LibraryList, EqualSoundsNameEachOtherWhateverTheirNames) {
    // Brace initialisation sets only the first byte and zeroes the rest, so these three differ in
    // byte 0 alone.
    const PatchBytes a{1}, b{2}, third{3};
    struct Case {
        const char* what;
        std::vector<std::optional<PatchBytes>> patches;
        std::vector<std::optional<std::size_t>> same;
    };
    const std::optional<std::size_t> none;
    const Case cases[] = {
        {"all differ", {a, b, third}, {none, none, none}},
        {"a pair apart", {a, b, a}, {2, none, 0}},
        {"three alike name the first, the first the second", {b, a, b, b}, {2, none, 0, 0}},
        {"two groups", {a, b, b, a}, {3, 2, 1, 0}},
        {"unreadable entries match nothing", {std::nullopt, a, std::nullopt}, {none, none, none}},
        {"none", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SameSounds(c.patches), c.same);
    }
    // lastByte differs from a only at index kPatchByteCount - 1, so a comparison that stops before
    // the last byte would wrongly pair them.
    PatchBytes lastByte = a;
    lastByte[kPatchByteCount - 1] = 0x40;
    EXPECT_EQ(SameSounds(std::vector<std::optional<PatchBytes>>{a, lastByte}),
              (std::vector<std::optional<std::size_t>>{none, none}))
        << "every byte counts, the last too";
}

// A name is shown when every whitespace-separated word of the filter appears somewhere in it, in
// any order and ignoring case; a blank filter shows every name.
TEST(LibraryList, FilterNeedsEveryWordIgnoringCase) {
    struct Case {
        std::string name;
        std::string filter;
        bool shown;
    };
    const Case cases[] = {
        {"Brass 11", "", true},         {"Brass 11", "   ", true},
        {"Brass 11", "bra", true},      {"Brass 11", "BRASS", true},
        {"Brass 11", "ss 1", true},     {"Brass 11", "11 brass", true},
        {"Brass 11", "strings", false}, {"Brass 11", "brass 12", false},
        {"Größe", "größe", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " / " + c.filter);
        EXPECT_EQ(MatchesFilter(c.name, c.filter), c.shown);
    }
}

} // namespace
