// The DW-6000's messages as bytes: what the editor sends and which blocks it decodes.
#include "synth/dw6000_sysex.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

TEST(Dw6000Sysex, RequestAndParameterChangeCarryTheFormatByte) {
    EXPECT_EQ(Bytes(kDumpRequestMsg.begin(), kDumpRequestMsg.end()),
              (Bytes{0xF0, 0x42, 0x30, 0x04, 0x10, 0xF7}));
    const auto request = DumpRequestMessage(4);
    EXPECT_EQ(Bytes(request.begin(), request.end()), (Bytes{0xF0, 0x42, 0x34, 0x04, 0x10, 0xF7}));
    const ParamChangeMsg change = ParamChangeMessage(21, 0x4B);
    EXPECT_EQ(Bytes(change.begin(), change.end()),
              (Bytes{0xF0, 0x42, 0x30, 0x04, 0x41, 0x15, 0x4B, 0xF7}));
    const ParamChangeMsg onChannel16 = ParamChangeMessage(5, 0x3F, 15);
    EXPECT_EQ(onChannel16[2], 0x3F);
}

// A dump tells no channel: one is taken whatever the n of its format byte 3n.
TEST(Dw6000Sysex, ADataDumpOfAnyFormatByte3nIsAPatchDump) {
    struct Case {
        const char* what;
        Bytes block;
        bool dump;
    };
    Bytes whole{0xF0, 0x42, 0x30, 0x04, 0x40};
    whole.resize(31, 0x11);
    whole.push_back(0xF7);
    const Case cases[] = {
        {"whole dump", whole, true},
        {"header alone", {0xF0, 0x42, 0x30, 0x04, 0x40}, true},
        {"first byte not looked at", {0x00, 0x42, 0x30, 0x04, 0x40, 0x01}, true},
        {"format byte 31", {0xF0, 0x42, 0x31, 0x04, 0x40, 0x01}, true},
        {"format byte 3F", {0xF0, 0x42, 0x3F, 0x04, 0x40, 0x01}, true},
        {"another format", {0xF0, 0x42, 0x20, 0x04, 0x40, 0x01}, false},
        {"another maker", {0xF0, 0x41, 0x30, 0x04, 0x40, 0x01}, false},
        {"another model", {0xF0, 0x42, 0x30, 0x05, 0x40, 0x01}, false},
        {"parameter change", {0xF0, 0x42, 0x30, 0x04, 0x41, 0x05, 0x3F, 0xF7}, false},
        {"device id answer", {0xF0, 0x42, 0x34, 0x04, 0xF7}, false},
        {"shorter than the header", {0xF0, 0x42, 0x30, 0x04}, false},
        {"empty", {}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsDw6000PatchDump(c.block), c.dump) << c.what;
}

// A row decodes when its byte lies within the block; the first that does not ends the
// decode, even if a later row's byte would fit.
TEST(Dw6000Sysex, DecodableRowsFollowTheBlockLength) {
    struct Case {
        int32_t size;
        int rows;
    };
    const Case cases[] = {
        {44, 35}, {32, 35}, {31, 35}, // no F7: still every byte
        {30, 33},                     // patch bytes 0-24
        {24, 20},                     // row 20 (byte 19) stops it before row 21 (byte 18)
        {6, 2},   {5, 0},   {0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodableRows(c.size), c.rows) << c.size << " bytes";
}

// The closing F7 is never patch data: a dump cut short decodes only the bytes before it.
TEST(Dw6000Sysex, DecodeStopsAtTheClosingF7) {
    const auto block = [](std::size_t patchBytes, bool f7, std::size_t extra = 0) {
        Bytes bytes{0xF0, 0x42, 0x30, 0x04, 0x40};
        for (std::size_t i = 0; i < patchBytes; ++i)
            bytes.push_back(static_cast<uint8_t>(i + 1));
        if (f7)
            bytes.push_back(0xF7);
        bytes.resize(bytes.size() + extra, 0x55);
        return bytes;
    };
    struct Case {
        const char* what;
        Bytes block;
        int rows;
    };
    const Case cases[] = {
        {"whole dump", block(26, true), 35},
        {"whole dump, no F7", block(26, false), 35},
        {"whole dump, bytes after the F7", block(26, true, 12), 35},
        {"24 patch bytes then F7", block(24, true), 31},
        {"25 patch bytes, no F7", block(25, false), 33},
        {"25 patch bytes then F7", block(25, true), 33},
        {"header then F7", block(0, true), 0},
        {"header alone", block(0, false), 0},
        {"F7 early, more after it", block(3, true, 30), 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DecodedPatch patch = DecodeDump(c.block);
        EXPECT_EQ(patch.rows, c.rows);
        // Patch byte k holds k + 1: every row decoded took its own byte, none the F7.
        for (int row = 0; row < patch.rows; ++row)
            EXPECT_EQ(patch.values[row], (kParamRows[row].dumpIndex + 1) & kParamRows[row].mask)
                << "row " << row;
    }
}

TEST(Dw6000Sysex, NoMoreThanTheBufferIsKept) {
    EXPECT_EQ(KeptSysexSize(0), 0u);
    EXPECT_EQ(KeptSysexSize(32), 32u);
    EXPECT_EQ(KeptSysexSize(44), 44u);
    EXPECT_EQ(KeptSysexSize(45), 44u);
    EXPECT_EQ(KeptSysexSize(4096), 44u);
}

} // namespace
