// Replies to the identity requests, heard on the inputs, paired with the output each
// answered: who is where, and what is no instrument at all.
#include "instrument_finder/pairing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int kWindowMs = 150;

// A DW-6000's answer with format byte 3n.
Bytes Dw6000Id(int nibble) {
    return {0xF0, 0x42, uint8_t(0x30 | nibble), 0x04, 0xF7};
}
Bytes Bcr2000(uint8_t device, const std::string& text) {
    // Filled in place: GCC 12 warns falsely of an insert after a short initializer list.
    Bytes reply(text.size() + 8, 0xF7);
    const uint8_t header[] = {0xF0, 0x00, 0x20, 0x32, device, 0x15, 0x02};
    std::copy(std::begin(header), std::end(header), reply.begin());
    std::copy(text.begin(), text.end(), reply.begin() + 7);
    return reply;
}
Bytes Of(std::span<const uint8_t> request) {
    return {request.begin(), request.end()};
}

TEST(IdentityReplies, OnlyTheInstrumentsOwnAnswersAreRead) {
    // Its answer tells no channel: any n is a DW-6000.
    EXPECT_TRUE(IsDw6000Id(Dw6000Id(0)));
    EXPECT_TRUE(IsDw6000Id(Dw6000Id(4)));
    EXPECT_TRUE(IsDw6000Id(Dw6000Id(15)));
    EXPECT_EQ(ReadBcr2000Id(Bcr2000(0x02, "BCR2000 1.10")), (Bcr2000Id{2, "BCR2000 1.10"}));
    EXPECT_EQ(ReadBcr2000Id(Bcr2000(0x00, "")), (Bcr2000Id{0, ""}));
    const Bytes noAnswers[] = {
        Of(kDw6000IdRequest),
        Of(kBcr2000IdRequest),
        {0xF0, 0x42, 0x34, 0x05, 0xF7},       // another model
        {0xF0, 0x42, 0x34, 0x04, 0x40, 0xF7}, // a dump's header
        {0xF0, 0x42, 0x34, 0x04},
        Bcr2000(0x7F, "BCR2000 1.10"), // "any device" is asked, never answered
        Bcr2000(0x10, "BCR2000 1.10"),
        Bcr2000(0x00, std::string("BCR\x01", 4)),
        {0xF0, 0x00, 0x20, 0x32, 0x00, 0x14, 0x02, 'B', 0xF7}, // a BCF2000
        {0xF0, 0x00, 0x20, 0x32, 0x00, 0x15, 0x02, 'B'},       // unterminated
        {},
    };
    for (const Bytes& bytes : noAnswers) {
        EXPECT_FALSE(IsDw6000Id(bytes)) << testing::PrintToString(bytes);
        EXPECT_FALSE(ReadBcr2000Id(bytes)) << testing::PrintToString(bytes);
    }
}

// Four outputs asked in turn, 200 ms apart, each heard for 150 ms; what each case hears.
// The gap between windows is what keeps a late reply from being taken for the next
// output's: the finder asks the next output only after a quiet gap.
TEST(PairReplies, EachReplyBelongsToTheOutputWhoseWindowItCameIn) {
    const std::vector<IdRequestSent> sent{
        {"Thru Out", 0}, {"DW Out", 200}, {"BCR Out", 400}, {"Silent Out", 600}};
    const Bytes dw = Dw6000Id(0);
    const Bytes bcr = Bcr2000(0x01, "BCR2000 1.10");
    struct Case {
        const char* what;
        std::vector<ReplyHeard> heard;
        std::vector<Dw6000Route> dw6000;
        std::vector<Bcr2000Route> bcr2000;
    };
    const Case cases[] = {
        {"nothing answers", {}, {}, {}},
        {"both found",
         {{"DW In", dw, 230}, {"BCR In", bcr, 410}},
         {{"DW In", "DW Out"}},
         {{"BCR In", "BCR Out", {1, "BCR2000 1.10"}}}},
        {"a port that echoes our own requests is no instrument",
         {{"Thru In", Of(kDw6000IdRequest), 1},
          {"Thru In", Of(kBcr2000IdRequest), 1},
          {"DW In", dw, 210}},
         {{"DW In", "DW Out"}},
         {}},
        {"a late reply, in the gap before the next request or after the last, counts for nobody",
         {{"DW In", dw, 350}, {"BCR In", bcr, 560}, {"BCR In", bcr, 900}},
         {},
         {}},
        {"a reply before any request counts for nobody", {{"DW In", dw, -1}}, {}, {}},
        {"two answers on one route are one route, whatever their format bytes",
         {{"DW In", dw, 220}, {"DW In", Dw6000Id(4), 230}},
         {{"DW In", "DW Out"}},
         {}},
        {"one synthesizer heard on two inputs is two choices",
         {{"DW In", dw, 220}, {"Merge In", dw, 221}},
         {{"DW In", "DW Out"}, {"Merge In", "DW Out"}},
         {}},
        {"a reply heard twice on one route is one route",
         {{"DW In", dw, 220}, {"DW In", dw, 300}},
         {{"DW In", "DW Out"}},
         {}},
        {"a controller set to device 16",
         {{"BCR In", Bcr2000(0x0F, "BCR2000 1.14"), 500}},
         {},
         {{"BCR In", "BCR Out", {15, "BCR2000 1.14"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Pairing pairing = PairReplies(sent, c.heard, kWindowMs);
        EXPECT_EQ(pairing.dw6000, c.dw6000);
        EXPECT_EQ(pairing.bcr2000, c.bcr2000);
        EXPECT_EQ(pairing.Dw6000() != nullptr, c.dw6000.size() == 1);
        EXPECT_EQ(pairing.Bcr2000() != nullptr, c.bcr2000.size() == 1);
    }
}

// Windows that overlap (requests sent closer together than a window) cannot say who
// answered: a reply in both counts for neither.
TEST(PairReplies, AReplyInTwoWindowsCountsForNeither) {
    const std::vector<IdRequestSent> sent{{"A Out", 0}, {"B Out", 100}};
    const std::vector<ReplyHeard> heard{{"X In", Dw6000Id(0), 120}, {"Y In", Dw6000Id(0), 50}};
    const Pairing pairing = PairReplies(sent, heard, kWindowMs);
    EXPECT_EQ(pairing.dw6000, (std::vector<Dw6000Route>{{"Y In", "A Out"}}));
}

} // namespace
