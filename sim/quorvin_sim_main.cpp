// quorvin-sim: a simulated DW-6000 and BCR2000 on virtual MIDI ports, driven from the
// terminal or from a script on standard input.
//
// Threads: RtMidi calls the input callbacks on its own thread (under JACK, the process
// thread, which must never wait, for a slow terminal or for a lock, or it misses periods
// of MIDI): they only queue what came in and wake the main thread. The main thread does
// the rest: it hands what came in to the instruments, reads commands, sends and prints.
#include "platform/midi_services/rtmidi_apis.h"
#include "platform/midi_services/rtmidi_output_close.h"
#include "platform/posix/descriptor_pair.h"
#include "sim/quorvin_sim.h"
#include "sim/message_ring.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
DescriptorPair signalPipe;

void OnSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(signalPipe.WriteEnd(), &byte, 1);
}

RtMidi::Api ChooseApi(const SimOptions& options) {
    const std::vector<RtMidi::Api> usable = AvailableMidiApis();
    const std::optional<RtMidi::Api> chosen =
        options.api
            ? std::optional(*options.api == SimApi::Jack ? RtMidi::UNIX_JACK : RtMidi::LINUX_ALSA)
            : std::nullopt;
    const auto has = [&](RtMidi::Api api) {
        return std::find(usable.begin(), usable.end(), api) != usable.end();
    };
    if (chosen == RtMidi::UNIX_JACK && !has(RtMidi::UNIX_JACK))
        throw std::runtime_error("no JACK server is running (start one: jackd -d dummy)");
    if (chosen == RtMidi::LINUX_ALSA && !has(RtMidi::LINUX_ALSA))
        throw std::runtime_error("the ALSA sequencer (/dev/snd/seq) cannot be opened");
    if (chosen)
        return *chosen;
    if (has(RtMidi::UNIX_JACK))
        return RtMidi::UNIX_JACK;
    if (has(RtMidi::LINUX_ALSA))
        return RtMidi::LINUX_ALSA;
    throw std::runtime_error("no MIDI system: start a JACK server (jackd -d dummy) or load "
                             "the ALSA sequencer");
}

// The instruments on their ports. RtMidi calls the input callback on its own thread,
// which queues the message for the main thread; the lines the instruments print wait
// for Flush.
class Simulator : private SimSink {
public:
    Simulator(const SimOptions& options, RtMidi::Api api_) : api(api_), base(options.name) {
        if (!wake.Open(DescriptorPair::Kind::kPipe, DescriptorPair::Blocking::kNonBlocking))
            throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
        core.emplace(options, static_cast<SimSink&>(*this));
        RefuseTakenName(base);
        // Outputs first: an input's callback may come as soon as it is open.
        synthOut = OpenOut(base + "-dw-out", "DW-6000 out");
        synthIn = OpenIn(base + "-dw-in", "DW-6000 in", synthInput);
        if (options.controller)
            OpenControllerPorts();
    }

    // "DW-6000 in: quorvin-sim-dw-in:DW-6000 in", one line per port, with the name RtMidi
    // lists under JACK (client:port); under ALSA it appends the client and port numbers.
    std::vector<std::string> PortLines() const {
        std::vector<std::string> lines;
        for (const char* port : {"DW-6000 in", "DW-6000 out", "BCR2000 in", "BCR2000 out"})
            if (listedNames.contains(port))
                lines.push_back(std::string(port) + ": " + listedNames.at(port));
        return lines;
    }

    // How long until the next message on its way is due, none when none is: the main
    // loop's wait, to the microsecond, so that a cable at MIDI's rate is not slowed by
    // waits rounded up to whole milliseconds.
    std::optional<timespec> TimeToNextAnswer() {
        const auto due = core->NextAnswerDue();
        if (!due)
            return std::nullopt;
        const auto left = std::max(Clock::duration::zero(), *due - Clock::now());
        const auto seconds = std::chrono::floor<std::chrono::seconds>(left);
        return timespec{static_cast<time_t>(seconds.count()),
                        static_cast<long>(std::chrono::nanoseconds(left - seconds).count())};
    }

    // Sends the late answers that are due, in the order they were made.
    void SendDueAnswers() { core->SendDueAnswers(Clock::now()); }

    // Readable when a port received a message.
    int WakeFd() const { return wake.ReadEnd(); }

    // Hands the instruments what their ports received, then prints the lines waiting,
    // in the order they came.
    void Flush() {
        char drain[256];
        while (read(wake.ReadEnd(), drain, sizeof drain) > 0) {
        }
        std::size_t lost = 0;
        for (Input* input : {&synthInput, &controllerInput}) {
            while (input->received.Take(message))
                core->Receive(input->instrument, message.data(), message.size());
            lost += input->lost.exchange(0);
        }
        std::vector<std::string> lines;
        lines.swap(unprinted);
        for (const std::string& line : lines) {
            std::fputs(line.c_str(), stdout);
            std::fputc('\n', stdout);
        }
        if (lost > 0)
            std::fprintf(stderr,
                         "quorvin-sim: %zu messages lost: they came faster than they "
                         "could be taken in\n",
                         lost);
    }

    // One command line; false when it asks to stop. What it prints waits for Flush.
    bool Command(const std::string& line) { return core->Command(line); }

private:
    using Clock = QuorvinSim::Clock;
    using Callback = void (*)(double, std::vector<unsigned char>*, void*);

    // An input port's callback: which instrument it feeds, the simulator, and the
    // messages that wait for the main thread (a ring far larger than the instruments'
    // traffic between two wakes of the main thread, even a busy machine's).
    struct Input {
        Simulator* simulator;
        SimInstrument instrument;
        MessageRing received{1 << 20};
        std::atomic<std::size_t> lost = 0;
    };

    void RefuseTakenName(const std::string& base) {
        RtMidiIn sources(api, base + "-probe");
        RtMidiOut destinations(api, base + "-probe");
        const auto taken = [&](RtMidi& lister) {
            for (unsigned k = 0; k < lister.getPortCount(); ++k)
                if (lister.getPortName(k).rfind(base + "-", 0) == 0 &&
                    lister.getPortName(k).find("-probe") == std::string::npos)
                    return true;
            return false;
        };
        if (api == RtMidi::UNIX_JACK && (taken(sources) || taken(destinations)))
            throw std::runtime_error("another quorvin-sim named \"" + base +
                                     "\" is running; choose another name with --name");
    }

    void OpenControllerPorts() {
        controllerOut = OpenOut(base + "-bcr-out", "BCR2000 out");
        controllerIn = OpenIn(base + "-bcr-in", "BCR2000 in", controllerInput);
    }

    // Off, the ports go as a USB device's do; on, they come back under their names. A
    // message already queued from the input before it closed is still handed on; the
    // controller, off, drops it.
    void ControllerPower(bool on) override {
        if (on) {
            OpenControllerPorts();
            return;
        }
        controllerIn.reset();
        controllerOut.reset();
    }

    void Listed(const std::string& client, const std::string& port) {
        listedNames[port] = client + ":" + port;
    }

    RtMidiOutputPtr OpenOut(const std::string& client, const std::string& port) {
        RtMidiOutputPtr out(new RtMidiOut(api, client));
        out->openVirtualPort(port);
        Listed(client, port);
        return out;
    }

    std::unique_ptr<RtMidiIn> OpenIn(const std::string& client, const std::string& port,
                                     Input& input) {
        auto in = std::make_unique<RtMidiIn>(api, client);
        in->ignoreTypes(false, true, true); // SysEx in; clock and active sensing out
        in->setCallback(&Simulator::OnInput, &input);
        in->openVirtualPort(port);
        Listed(client, port);
        return in;
    }

    static void OnInput(double, std::vector<unsigned char>* bytes, void* context) {
        auto* input = static_cast<Input*>(context);
        if (!input->received.Put(bytes->data(), bytes->size()))
            input->lost.fetch_add(1);
        input->simulator->Wake();
    }

    // A failed send is reported, never thrown into RtMidi. A
    // controller without ports (--no-bcr) sends nowhere.
    void Send(SimInstrument from, const MidiMessage& message) override {
        RtMidiOut* out = from == SimInstrument::Synth ? synthOut.get() : controllerOut.get();
        if (out == nullptr)
            return;
        try {
            out->sendMessage(message.data(), message.size());
        } catch (const RtMidiError& error) {
            std::fprintf(stderr, "quorvin-sim: sending %s failed: %s\n", HexBytes(message).c_str(),
                         error.getMessage().c_str());
        }
    }

    // The line waits for Flush.
    void Print(const std::string& line) override { unprinted.push_back(line); }

    void Wake() {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = write(wake.WriteEnd(), &byte, 1);
    }

    RtMidi::Api api;
    const std::string base;
    std::map<std::string, std::string> listedNames;
    std::vector<std::string> unprinted;
    // The main thread's, for the message being handed on.
    std::vector<uint8_t> message;
    // Made before the ports and so closed after them: no callback writes into a closed
    // pipe.
    DescriptorPair wake;
    std::optional<QuorvinSim> core;
    Input synthInput{this, SimInstrument::Synth};
    Input controllerInput{this, SimInstrument::Controller};
    // Outputs before inputs: the inputs close first, so no callback sends into a
    // closed port.
    RtMidiOutputPtr synthOut;
    RtMidiOutputPtr controllerOut;
    std::unique_ptr<RtMidiIn> synthIn;
    std::unique_ptr<RtMidiIn> controllerIn;
};

// "BCR2000 device id 1, dead time 100 ms", and its mode when it passes what it receives on.
std::string ControllerSettings(const SimOptions& options) {
    return "BCR2000 device id " + std::to_string(options.deviceId) + ", dead time " +
           std::to_string(options.bcrDeadTimeMs) + " ms" +
           (options.bcrS3Thru ? ", in mode S-3 (what it receives goes out again)" : "");
}

// Runs commands from standard input until its end, "quit" or a signal.
void RunCommands(Simulator& simulator, bool readInput) {
    std::string pending;
    bool inputOpen = readInput;
    while (true) {
        pollfd fds[3] = {{signalPipe.ReadEnd(), POLLIN, 0},
                         {simulator.WakeFd(), POLLIN, 0},
                         {inputOpen ? 0 : -1, POLLIN, 0}};
        const std::optional<timespec> wait = simulator.TimeToNextAnswer();
        if (ppoll(fds, 3, wait ? &*wait : nullptr, nullptr) < 0)
            continue; // interrupted: the signal's byte is waiting in the pipe
        simulator.SendDueAnswers();
        simulator.Flush();
        if (fds[0].revents != 0)
            return;
        if (fds[2].revents == 0)
            continue;
        char chunk[4096];
        const ssize_t got = read(0, chunk, sizeof chunk);
        if (got <= 0)
            pending += '\n'; // end of input: the last line counts even without a newline
        else
            pending.append(chunk, static_cast<size_t>(got));
        for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            try {
                const bool goOn = simulator.Command(line);
                simulator.Flush();
                if (!goOn)
                    return;
            } catch (const std::exception& error) {
                simulator.Flush();
                std::fprintf(stderr, "quorvin-sim: %s\n", error.what());
            }
        }
        if (got <= 0)
            return;
    }
}
} // namespace

int main(int argc, char** argv) {
    setvbuf(stdout, nullptr, _IOLBF, 0);
    try {
        const SimOptions options = ParseSimOptions(std::vector<std::string>(argv + 1, argv + argc));
        if (options.help) {
            std::fputs(kSimHelpText, stdout);
            return 0;
        }
        if (!signalPipe.Open(DescriptorPair::Kind::kPipe, DescriptorPair::Blocking::kBlocking))
            throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
        struct sigaction action {};
        action.sa_handler = OnSignal;
        sigaction(SIGINT, &action, nullptr);
        sigaction(SIGTERM, &action, nullptr);
        std::signal(SIGPIPE, SIG_IGN);

        SilenceMidiLibraries();
        const RtMidi::Api api = ChooseApi(options);
        Simulator simulator(options, api);
        simulator.Flush();
        const Dw6000Settings& synth = options.synth;
        std::printf("quorvin-sim: DW-6000 on %s, write %s, programs load in %d ms%s%s; %s; "
                    "MIDI through %s\n",
                    DescribeMidiSettings(synth).c_str(),
                    synth.writeProtected ? "protected" : "enabled",
                    static_cast<int>(synth.loadTime.count()),
                    synth.expansionKeepsBank ? ", parameter changes keep the expansion's bits" : "",
                    options.cableRate ? ", its cable at 31,250 baud" : "",
                    options.controller ? ControllerSettings(options).c_str() : "no BCR2000",
                    api == RtMidi::UNIX_JACK ? "JACK" : "ALSA");
        for (const std::string& port : simulator.PortLines())
            std::printf("%s\n", port.c_str());
        std::printf("ready%s\n", options.readInput ? " (type help for commands)" : "");
        RunCommands(simulator, options.readInput);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "quorvin-sim: %s\n", error.what());
        return 1;
    }
    return 0;
}
