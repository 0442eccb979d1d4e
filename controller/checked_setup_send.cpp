/*
 * Sends a set-up one BCL line at a time and waits for the controller's answer before going on.
 * Each step returned gives the indexes of the messages to send now. The caller feeds replies to
 * Received, and calls TimedOut once AnswerWaitMs has passed without an answer. Messages that are
 * not BCL lines go out together with the next BCL line and are never waited for. A refused line
 * ends the send at once. An unanswered line starts the whole file again from its first message, up
 * to kBclSendRetries times, except for an $end line, which is counted as taken.
 */
#include "controller/checked_setup_send.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

// F0 00 20 32 <device> <model> 20 <index high> <index low> <text> F7
bool IsBclLine(const std::vector<uint8_t>& m) {
    // The header plus the final F7 is at least ten bytes, so reading the text from offset 9 up to
    // the F7 stays in range. The device and model bytes are not checked.
    return m.size() >= 10 && m[0] == 0xF0 && m[1] == 0x00 && m[2] == 0x20 && m[3] == 0x32 &&
           m[6] == 0x20 && m.back() == 0xF7;
}

// The line's text, after any spaces, is the word $end, alone or before a comment.
bool IsEndLine(const std::vector<uint8_t>& m) {
    const std::string_view text(reinterpret_cast<const char*>(m.data()) + 9, m.size() - 10);
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos || !text.substr(first).starts_with("$end"))
        return false;
    const std::string_view rest = text.substr(first + 4);
    const std::size_t next = rest.find_first_not_of(" \t");
    // "  $end ; last" passes, because the first byte after the spaces is ';'. "$ending" fails,
    // because 'i' follows the word.
    return next == std::string_view::npos || rest[next] == ';';
}

// The try a send is at, counted from its first.
constexpr std::array<const char*, 3> kTries = {"first", "second", "third"};
// At most kBclSendRetries lines go unanswered before the send fails, so kTries[unanswered.size()]
// in SendOn stays inside the array.
static_assert(kBclSendRetries < static_cast<int>(kTries.size()));

} // namespace

std::string BclErrorMeaning(int code) {
    static constexpr std::array<const char*, 24> kMeanings = {
        "no error",           "unknown token",        "data without token",
        "argument missing",   "wrong device",         "wrong revision",
        "missing revision",   "internal error",       "mode missing",
        "bad item index",     "not a number",         "value out of range",
        "invalid argument",   "invalid command",      "wrong number of arguments",
        "too much data",      "already defined",      "preset missing",
        "preset too complex", "wrong preset",         "preset too new",
        "preset check",       "line out of sequence", "wrong context"};
    if (code >= 0 && code < static_cast<int>(kMeanings.size()))
        return kMeanings[static_cast<std::size_t>(code)];
    return "an error the controller does not document";
}

CheckedSetupSend::CheckedSetupSend(std::vector<std::vector<uint8_t>> messages_)
    : messages(std::move(messages_)) {}

// Only Start clears the unanswered list. SendFromFirst keeps it, so the count of tries survives
// each restart.
CheckedSendStep CheckedSetupSend::Start() {
    unanswered.clear();
    return SendFromFirst();
}

CheckedSendStep CheckedSetupSend::SendFromFirst() {
    next = 0;
    bclLines = 0;
    state = CheckedSendStep::Waiting;
    return SendOn();
}

CheckedSendStep CheckedSetupSend::SendOn() {
    CheckedSendStep step;
    // With messages [A (not BCL), B (BCL), C (BCL)], the first step sends {0, 1}, sets waiting to
    // 1 and next to 2.
    while (next < messages.size()) {
        step.send.push_back(next);
        if (IsBclLine(messages[next])) {
            waiting = next++;
            return step;
        }
        ++next;
    }
    // This is reached once no BCL line is left. A list with no BCL lines ends here on the first
    // call, with 0 lines.
    state = step.state = CheckedSendStep::Done;
    step.text = "The BCR2000 was programmed with " + std::to_string(bclLines) +
                (bclLines == 1 ? " line" : " lines");
    // After one unanswered try, unanswered.size() is 1, and the text names the "second" try.
    if (unanswered.empty())
        step.text += ".";
    else
        step.text += " at the " + std::string(kTries[unanswered.size()]) + " try: no answer to " +
                     Unanswered() + ", had come within a second, so the file was sent again from " +
                     "its first line.";
    return step;
}

std::string CheckedSetupSend::Quoted(std::size_t message) const {
    const std::vector<uint8_t>& m = messages[message];
    // The quoted text drops the 9 header bytes and the F7. The line is numbered from 1.
    return "line " + std::to_string(message + 1) + ", \"" +
           std::string(m.begin() + 9, m.end() - 1) + "\"";
}

CheckedSendStep CheckedSetupSend::Received(std::span<const uint8_t> m) {
    // F0 00 20 32 <device> <model> 21 <index high> <index low> <error> F7
    const bool answer = m.size() == 11 && m[0] == 0xF0 && m[1] == 0x00 && m[2] == 0x20 &&
                        m[3] == 0x32 && m[6] == 0x21 && m[10] == 0xF7;
    // An answer is ignored, and nothing is sent, when no line is awaited or when its index bytes
    // do not match those of the awaited line.
    if (state != CheckedSendStep::Waiting || !answer || m[7] != messages[waiting][7] ||
        m[8] != messages[waiting][8])
        return {{}, state, {}};
    if (const int error = m[9]; error != 0) {
        state = CheckedSendStep::Failed;
        return {{},
                state,
                "The BCR2000 refused " + Quoted(waiting) + ": " + BclErrorMeaning(error) +
                    " (error " + std::to_string(error) + "). The send stopped there."};
    }
    ++bclLines;
    return SendOn();
}

// The line each try went unanswered at, in turn; once when it was the same each time.
std::string CheckedSetupSend::Unanswered() const {
    if (std::all_of(unanswered.begin(), unanswered.end(),
                    [&](std::size_t line) { return line == unanswered.front(); }))
        return Quoted(unanswered.front());
    std::string text;
    for (std::size_t line : unanswered)
        text += (text.empty() ? "" : ", then to ") + Quoted(line);
    return text;
}

int CheckedSetupSend::AnswerWaitMs() const {
    // An $end line gets its own wait, because its answer is not relied on.
    return IsEndLine(messages[waiting]) ? kBclEndAnswerWaitMs : kBclAnswerTimeoutMs;
}

CheckedSendStep CheckedSetupSend::TimedOut() {
    if (state != CheckedSendStep::Waiting)
        return {{}, state, {}};
    // The lines before it were each answered without error: the controller has them.
    if (IsEndLine(messages[waiting])) {
        ++bclLines;
        return SendOn();
    }
    unanswered.push_back(waiting);
    // unanswered.size() counts the failed tries so far. The send restarts while that count is at
    // most kBclSendRetries, which allows kBclSendRetries + 1 tries in all.
    if (unanswered.size() <= static_cast<std::size_t>(kBclSendRetries))
        return SendFromFirst();
    state = CheckedSendStep::Failed;
    // What is known: the line went unanswered, not why. The controller took the line
    // and answered, or never heard it; either way the connection is where to look.
    return {{},
            state,
            "No answer to " + Unanswered() + ", came within a second in " +
                std::to_string(unanswered.size()) +
                " tries, each sent from the file's first line. The send stopped at line " +
                std::to_string(waiting + 1) +
                ". Check the MIDI connection to and from the BCR2000 and, on JACK, that the "
                "server runs with realtime scheduling: JACK drops the messages of a client "
                "that is late."};
}
