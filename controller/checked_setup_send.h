#pragma once
// The set-up file's send checked line by line: each BCL line goes out once the controller
// has answered the one before with no error. A refusal stops the send; a line left
// unanswered starts it again from the file's first line, a few times, before it stops.
// The $end line is the exception: whether the controller answers it is not settled, so
// its answer is waited for a short while only, and taken when it comes (an error stops
// the send there), but its absence is no fault: the lines before it were all taken. A
// state machine driven by the controller's answers and by a timeout the caller keeps;
// pure, free of Qt and of the ports.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// How long the controller has to answer one line. It answers within milliseconds; a
// second leaves room for a busy MIDI system and still stops a send to a controller that
// is not there well before the user wonders.
inline constexpr int kBclAnswerTimeoutMs = 1000;

// How long an answer to the $end line is waited for. A controller that answers it does so
// within milliseconds, as it answers every line before; a controller that does not keeps
// the user waiting this long for the end of the send, so the wait is short, yet a hundred
// times what an answer takes over a loaded JACK server.
inline constexpr int kBclEndAnswerWaitMs = 300;

// How many times a send is started again after a line went unanswered. An answer is lost
// on the way now and then (a JACK server drops the messages of a client that is late), and
// the load that lost one may well lose another on the next try: two more tries make a
// send on such a system all but sure. A controller that is not there answers no first
// line, so it costs only two more timeouts.
inline constexpr int kBclSendRetries = 2;

// What the controller's error code means: "value out of range" for 11.
std::string BclErrorMeaning(int code);

struct CheckedSendStep {
    enum State { Waiting, Done, Failed };
    std::vector<std::size_t> send; // messages to send now, in order
    State state = Waiting;         // after sending them
    std::string text;              // Done and Failed: what to tell the user

    bool operator==(const CheckedSendStep&) const = default;
};

class CheckedSetupSend {
public:
    // The file's messages in sending order. A message that is no BCL line gets no answer
    // and goes out with the line after it.
    explicit CheckedSetupSend(std::vector<std::vector<uint8_t>> messages);

    CheckedSendStep Start();
    // A message from the controller. Anything but the answer to the line sent last (other
    // SysEx, control changes, a late answer to an earlier line) leaves it waiting.
    CheckedSendStep Received(std::span<const uint8_t> message);
    // No answer came within the timeout of the last line sent: the file again from its
    // first message, since the controller takes lines only in sequence, or the stop once
    // the retries are spent. After the $end line: the send goes on as if answered.
    CheckedSendStep TimedOut();
    // How long the answer to the line sent last is waited for, in milliseconds.
    int AnswerWaitMs() const;

private:
    CheckedSendStep SendOn();
    CheckedSendStep SendFromFirst();
    std::string Quoted(std::size_t message) const;
    std::string Unanswered() const;

    std::vector<std::vector<uint8_t>> messages;
    std::size_t next = 0;                // first message not sent yet
    std::size_t waiting = 0;             // the line whose answer is awaited
    int bclLines = 0;                    // BCL lines taken so far in this try
    std::vector<std::size_t> unanswered; // the line each try went unanswered at
    CheckedSendStep::State state = CheckedSendStep::Waiting;
};
