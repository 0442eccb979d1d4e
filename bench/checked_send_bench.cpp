// The set-up file's send over JACK to quorvin-sim's BCR2000, two ways: paced, 10 ms after
// each message as "Send Sysex to  BCR" sends today; and checked, each line after the
// controller's answer to the one before, driven by the checked send's state machine as
// the window drives it. Each way runs several times, taking turns; the medians are
// printed. Also with the controller answering each line 5 ms late (--bcr-slow), and with
// one that never answers the $end line (--bcr-silent-end).
//
// Needs a running JACK server (JACK_DEFAULT_SERVER names it); starts quorvin-sim itself.
#include "controller/checked_setup_send.h"
#include "controller/setup_file_generator.h"
#include "controller/setup_file_split.h"
#include "platform/midi_services/rtmidi_apis.h"
#include "support/sim_process.h"

#include <rtmidi/RtMidi.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;
constexpr int kRuns = 5;

// The controller's answers as they come, on RtMidi's thread.
struct Answers {
    std::mutex lock;
    std::condition_variable arrived;
    std::deque<Bytes> waiting;

    static void Take(double, std::vector<unsigned char>* message, void* self) {
        auto* answers = static_cast<Answers*>(self);
        std::lock_guard guard(answers->lock);
        answers->waiting.emplace_back(message->begin(), message->end());
        answers->arrived.notify_one();
    }

    bool Next(Bytes& answer, std::chrono::milliseconds timeout) {
        std::unique_lock guard(lock);
        if (!arrived.wait_for(guard, timeout, [&] { return !waiting.empty(); }))
            return false;
        answer = std::move(waiting.front());
        waiting.pop_front();
        return true;
    }
};

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

unsigned PortNamed(RtMidi& midi, const std::string& name) {
    for (unsigned k = 0; k < midi.getPortCount(); ++k)
        if (midi.getPortName(k) == name)
            return k;
    throw std::runtime_error("no port " + name);
}

// Milliseconds for the whole file, both ways, against a controller answering lateMs late,
// and leaving $end unanswered when silentEnd. The sends that did not end in "programmed"
// say why in outcome. JACK drops the MIDI of a period its client misses on a starved
// machine, so a lost answer can stop one.
std::pair<std::vector<double>, std::vector<double>> Measure(const std::vector<Bytes>& messages,
                                                            int lateMs, bool silentEnd,
                                                            int& completed, std::string& outcome) {
    const std::string name =
        "qvsend" + std::to_string(getpid()) + "-" + std::to_string(lateMs) + (silentEnd ? "s" : "");
    std::vector<std::string> args = {"--api", "jack",       "--name",
                                     name,    "--bcr-slow", std::to_string(lateMs)};
    if (silentEnd)
        args.push_back("--bcr-silent-end");
    SimProcess sim(args);
    if (!sim.ReadUntil("ready"))
        throw std::runtime_error("quorvin-sim did not start");
    RtMidiOut out(RtMidi::UNIX_JACK, name + "x-out");
    RtMidiIn in(RtMidi::UNIX_JACK, name + "x-in");
    Answers answers;
    in.ignoreTypes(false, true, true);
    in.setCallback(&Answers::Take, &answers);
    out.openPort(PortNamed(out, name + "-bcr-in:BCR2000 in"));
    in.openPort(PortNamed(in, name + "-bcr-out:BCR2000 out"));

    std::vector<double> paced, checked;
    for (int run = 0; run < kRuns; ++run) {
        Clock::time_point start = Clock::now();
        for (const Bytes& m : messages) {
            out.sendMessage(m.data(), m.size());
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        paced.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        // The paced send's answers, the late ones too, before the checked send. The
        // simulator's report of each line is read meanwhile: a full pipe would stop the
        // loop that sends its late answers.
        sim.ReadUntil("-", std::chrono::milliseconds(200 + 2 * lateMs));
        {
            std::lock_guard guard(answers.lock);
            answers.waiting.clear();
        }

        start = Clock::now();
        CheckedSetupSend send(messages);
        CheckedSendStep step = send.Start();
        while (true) {
            for (const std::size_t k : step.send)
                out.sendMessage(messages[k].data(), messages[k].size());
            if (step.state != CheckedSendStep::Waiting)
                break;
            Bytes answer;
            step = answers.Next(answer, std::chrono::milliseconds(send.AnswerWaitMs()))
                       ? send.Received(answer)
                       : send.TimedOut();
        }
        checked.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        sim.ReadUntil("-", std::chrono::milliseconds(50));
        if (step.state == CheckedSendStep::Done)
            ++completed;
        else
            outcome = step.text;
    }
    return {paced, checked};
}
} // namespace

int main() {
    SilenceMidiLibraries();
    if (!JackServerRunning()) {
        std::fprintf(stderr, "bench_checked_send: needs a running JACK server\n");
        return 1;
    }
    const Bytes file = SetupFileBytes();
    std::vector<Bytes> messages;
    for (const SetupMessage& m : SplitSetupFile(file))
        messages.emplace_back(file.begin() + long(m.position),
                              file.begin() + long(m.position + m.length));
    std::printf("the shipped set-up file, %zu lines, to quorvin-sim over JACK, median of %d "
                "(milliseconds)\n",
                messages.size(), kRuns);
    for (const auto& [lateMs, silentEnd] :
         {std::pair{0, false}, std::pair{5, false}, std::pair{0, true}}) {
        std::string outcome;
        int completed = 0;
        const auto [paced, checked] = Measure(messages, lateMs, silentEnd, completed, outcome);
        std::printf("  controller answering %d ms late%s:\n", lateMs,
                    silentEnd ? ", $end unanswered" : "");
        std::printf("    paced, 10 ms a line:        %8.0f\n", Median(paced));
        std::printf(
            "    checked, line by line:      %8.0f   (%.2f of paced; %d of %d programmed)\n",
            Median(checked), Median(checked) / Median(paced), completed, kRuns);
        if (!outcome.empty())
            std::printf("    a send that stopped: %s\n", outcome.c_str());
    }
    return 0;
}
