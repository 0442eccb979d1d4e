// quorvin-sim's command line and its commands as a user may type them: the first line is
// taken as the options, each further line as a command. A wrong one is refused with a
// message (std::invalid_argument) and nothing else escapes; every line printed is one
// line, and every message sent is a whole one: a channel message of data bytes, or a
// SysEx block from F0 to F7.
#include "fuzz/fuzz_check.h"
#include "sim/quorvin_sim.h"

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Checked : SimSink {
    void Print(const std::string& line) override {
        FUZZ_CHECK(line.find('\n') == std::string::npos);
    }
    void Send(SimInstrument, const MidiMessage& message) override {
        FUZZ_CHECK(!message.empty());
        if (message.front() == 0xF0) {
            FUZZ_CHECK(message.back() == 0xF7);
            return;
        }
        FUZZ_CHECK(message.front() >= 0x80 && message.front() < 0xF0);
        for (std::size_t i = 1; i < message.size(); ++i)
            FUZZ_CHECK(message[i] < 0x80);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::istringstream input(std::string(reinterpret_cast<const char*>(data), size));
    std::string line;
    std::getline(input, line);
    std::vector<std::string> args;
    std::istringstream words(line);
    for (std::string word; words >> word;)
        args.push_back(word);
    SimOptions options;
    try {
        options = ParseSimOptions(args);
    } catch (const std::invalid_argument&) {
    }
    // No file of the machine's is read.
    options.bcrSetup.clear();
    Checked sink;
    QuorvinSim sim(options, sink);
    while (std::getline(input, line)) {
        try {
            if (!sim.Command(line))
                break;
        } catch (const std::invalid_argument&) {
        }
    }
    sim.SendDueAnswers(QuorvinSim::Clock::now() + std::chrono::hours(1));
    return 0;
}
