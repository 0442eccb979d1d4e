/*
 * Turns SysEx file bytes into DW-6000 dumps and banks, and writes banks back. ForEachMessage is
 * the one tokenizer, splitting bytes into program changes, SysEx messages and stray runs.
 * ReadSyxDumps keeps only the dumps. ReadSyxBank first collects every message, so that each dump
 * can look at its neighbours for its program. WriteSyxBank surrounds each dump with the neighbours
 * ReadSyxBank looks for, so a Written bank it writes reads back as the same programs.
 */
#include "library/syx_file.h"

#include "library/patch_names.h"

#include <algorithm>

namespace {
constexpr uint8_t kSysexStart = 0xF0;
constexpr uint8_t kWriteRequestKind = 0x11;

bool IsStatus(uint8_t byte) {
    return byte >= 0x80;
}

// A Cx byte at the file's end, or one followed by another status byte, is no program change and
// joins a stray run.
bool IsProgramChangeAt(std::span<const uint8_t> bytes, std::size_t at) {
    return (bytes[at] & 0xF0) == 0xC0 && at + 1 < bytes.size() && !IsStatus(bytes[at + 1]);
}

enum class MessageKind { Dump, ProgramChange, WriteRequest, Other };

struct Message {
    MessageKind kind;
    std::span<const uint8_t> bytes;
    int program = -1; // a program change's or a write request's, when it is one of the 64
};

// F0 42 3n 04 11 pp F7.
bool IsWriteRequest(std::span<const uint8_t> message) {
    return message.size() == 7 && message[0] == kSysexStart && message[1] == 0x42 &&
           (message[2] & 0xF0) == 0x30 && message[3] == 0x04 && message[4] == kWriteRequestKind &&
           message[6] == kSysexEnd;
}

// A data byte of 64-127 names none of the 64 programs, so it can attach no dump to a program.
int ProgramOf(uint8_t number) {
    return number < kProgramCount ? number : -1;
}

// Calls each(message) for every message of a file's bytes in order: SysEx messages (to
// their F7, or cut short by the next status byte), program changes, and runs of anything
// else, each run as one.
template <typename Each> void ForEachMessage(std::span<const uint8_t> bytes, Each each) {
    // Every branch moves at forward, so the loop ends. A program change takes two bytes. A stray
    // run takes at least its first byte, which is neither F0 nor a program change. A SysEx message
    // takes at least its F0.
    std::size_t at = 0;
    while (at < bytes.size()) {
        if (IsProgramChangeAt(bytes, at)) {
            each(Message{MessageKind::ProgramChange, bytes.subspan(at, 2),
                         ProgramOf(bytes[at + 1])});
            at += 2;
            continue;
        }
        if (bytes[at] != kSysexStart) {
            const std::size_t first = at;
            while (at < bytes.size() && bytes[at] != kSysexStart && !IsProgramChangeAt(bytes, at))
                ++at;
            each(Message{MessageKind::Other, bytes.subspan(first, at - first)});
            continue;
        }
        std::size_t end = at + 1;
        while (end < bytes.size() && !IsStatus(bytes[end]))
            ++end;
        // The message runs to its F7; any other status byte (or the file's end) cuts it
        // short and starts what follows.
        const bool closed = end < bytes.size() && bytes[end] == kSysexEnd;
        // A closed message keeps its F7. An unclosed one leaves the status byte that cut it to
        // start the next message: in F0 42 C5 10, F0 42 is Other and C5 10 is a program change.
        const std::size_t next = closed ? end + 1 : end;
        const auto message = bytes.subspan(at, next - at);
        // The whole message from F0 is tested, so a dump cut short counts as Other.
        if (IsWholeDw6000Dump(message))
            each(Message{MessageKind::Dump, message});
        else if (IsWriteRequest(message))
            each(Message{MessageKind::WriteRequest, message, ProgramOf(message[5])});
        else
            each(Message{MessageKind::Other, message});
        at = next;
    }
}

// Called only on messages classed as Dump.
Dw6000Dump DumpOf(std::span<const uint8_t> message) {
    Dw6000Dump dump;
    std::copy(message.begin(), message.end(), dump.begin());
    return dump;
}
} // namespace

SyxContents ReadSyxDumps(std::span<const uint8_t> bytes) {
    SyxContents contents;
    // Each non-dump message counts once, so a run of stray bytes adds one to skipped.
    ForEachMessage(bytes, [&](const Message& message) {
        if (message.kind == MessageKind::Dump)
            contents.dumps.push_back(DumpOf(message.bytes));
        else
            ++contents.skipped;
    });
    return contents;
}

SyxBank ReadSyxBank(std::span<const uint8_t> bytes) {
    // All messages are gathered first, because a dump's program may come from the message after
    // it.
    std::vector<Message> messages;
    ForEachMessage(bytes, [&](const Message& message) { messages.push_back(message); });
    // Per message, the program of the dump it belongs to or names.
    std::vector<int> named(messages.size(), -1);
    for (std::size_t i = 0; i < messages.size(); ++i) {
        if (messages[i].kind != MessageKind::Dump)
            continue;
        const bool changed = i > 0 && messages[i - 1].kind == MessageKind::ProgramChange &&
                             messages[i - 1].program >= 0;
        const bool written = i + 1 < messages.size() &&
                             messages[i + 1].kind == MessageKind::WriteRequest &&
                             messages[i + 1].program >= 0;
        if (!changed && !written)
            continue;
        // The write request wins over the program change. The neighbours are marked with the same
        // program so the second pass does not count them as skipped. With a program change to 5, a
        // dump and a write request for 7, all three take 7.
        named[i] = written ? messages[i + 1].program : messages[i - 1].program;
        if (changed)
            named[i - 1] = named[i];
        if (written)
            named[i + 1] = named[i];
    }
    SyxBank bank;
    // One named dump anywhere makes the file Written. Every unnamed dump is then skipped.
    bank.form = std::any_of(named.begin(), named.end(), [](int p) { return p >= 0; })
                    ? BankForm::Written
                    : BankForm::Dumps;
    for (std::size_t i = 0; i < messages.size(); ++i) {
        const bool dump = messages[i].kind == MessageKind::Dump;
        // In Dumps form a program's number is how many came before it: 0, 1, 2, shown as 11, 12,
        // 13.
        if (bank.form == BankForm::Dumps && dump) {
            bank.programs.push_back(
                {static_cast<int>(bank.programs.size()), DumpOf(messages[i].bytes)});
        } else if (bank.form == BankForm::Written && dump && named[i] >= 0) {
            const auto earlier =
                std::find_if(bank.programs.begin(), bank.programs.end(),
                             [&](const BankProgram& kept) { return kept.program == named[i]; });
            // The earlier dump of a program is dropped and counted as skipped. The later one is
            // appended, so programs follow the order of each program's last dump.
            if (earlier != bank.programs.end()) {
                bank.programs.erase(earlier);
                ++bank.skipped;
            }
            bank.programs.push_back({named[i], DumpOf(messages[i].bytes)});
        } else if (named[i] < 0) {
            ++bank.skipped;
        }
    }
    return bank;
}

std::vector<uint8_t> WriteSyxBank(const SyxBank& bank) {
    std::vector<uint8_t> bytes;
    for (const BankProgram& program : bank.programs) {
        // Each program's messages take the low four bits of its dump's third byte as their
        // channel.
        const uint8_t channel = program.dump[2] & 0x0F;
        const auto number = static_cast<uint8_t>(program.program);
        if (bank.form == BankForm::Written)
            bytes.insert(bytes.end(), {static_cast<uint8_t>(0xC0 | channel), number});
        bytes.insert(bytes.end(), program.dump.begin(), program.dump.end());
        if (bank.form == BankForm::Written)
            bytes.insert(bytes.end(), {kSysexStart, 0x42, static_cast<uint8_t>(0x30 | channel),
                                       0x04, kWriteRequestKind, number, kSysexEnd});
    }
    return bytes;
}

// Dumps only when the program at each index i is i: 0,1,2 is Dumps, while 0,2 or 1,0 is Written.
// An empty list is Dumps.
BankForm LibraryForm(std::span<const BankProgram> programs) {
    for (std::size_t i = 0; i < programs.size(); ++i)
        if (programs[i].program != static_cast<int>(i))
            return BankForm::Written;
    return BankForm::Dumps;
}

std::vector<uint8_t> JoinDumps(std::span<const Dw6000Dump> dumps) {
    std::vector<uint8_t> bytes;
    bytes.reserve(dumps.size() * kPatchDumpSize);
    for (const Dw6000Dump& dump : dumps)
        bytes.insert(bytes.end(), dump.begin(), dump.end());
    return bytes;
}

