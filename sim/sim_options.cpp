/*
 * Turns quorvin-sim's argument list into a SimOptions, and holds the text printed for --help and
 * for the help command. ParseSimOptions walks the arguments once. It splits any "--option=value"
 * form, sends each option's value to the field it sets, and passes every number through
 * ParseSimNumber, which throws std::invalid_argument naming the option and its range.
 * SimCommandsHelp returns the tail of that same help text. Parsing stops at the first bad argument
 * with that exception, and stops at --help with the options read so far.
 */
#include "sim/sim_options.h"

#include <cstring>
#include <stdexcept>

// SimCommandsHelp finds the command list by searching for its "Commands:" heading. That heading
// must stay in this text, and no earlier line may contain that exact word with its colon.
const char* const kSimHelpText = R"(Usage: quorvin-sim [options]

A simulated Korg DW-6000 and Behringer BCR2000 on virtual MIDI ports. It prints what
each instrument receives (the BCR2000's control changes with --verbose only) and takes
commands on standard input; it stops at the end of its input, on "quit", Ctrl-C or
SIGTERM.

Options:
  --channel N        DW-6000 receive channel, 1-16 (default 1): its program changes
                     go out on it and only those on it are taken
  --omni             DW-6000 OMNI on: program changes taken on any channel
  --sysex-on-channel DW-6000 takes SysEx only with format byte 3n, n its channel (0
                     for channel 1), and its own carry 3n; without it, it takes only
                     30 whatever its channel, and its own carry 30
  --write-protect    DW-6000 WRITE switch on DISABLE: write requests fail
  --expansion-bits   DW-6000 programs carry the bits a waveform expansion keeps (byte 1
                     bits 6-5, byte 2 bit 6), non-zero in each program
  --expansion-keeps-bank
                     DW-6000 parameter changes leave the bits no parameter holds as
                     its edit buffer has them, as a waveform expansion keeps its wave
                     bank there (write requests still store the edit buffer whole)
  --load-time MS     DW-6000 needs MS milliseconds (0-10000, default 20) to load a
                     program after a program change: a data save request before then
                     is answered with the sound played before
  --cable-rate       DW-6000 messages cross its MIDI cable at 31,250 baud (320 us a
                     byte), one after another each way, as over a DIN cable
  --drop-param-change N
                     DW-6000 drops the N-th parameter change it receives (counted from
                     1), as an instrument that missed it
  --drop-data-request N
                     DW-6000 leaves the N-th data save request it receives (counted
                     from 1) unanswered, as an instrument that missed it
  --device-id N      BCR2000 device id, 1-16 (default 1)
  --bcr-setup FILE   BCR2000 starts programmed from this set-up file (BCL SysEx, such
                     as Quorvin.SYX); a line the controller refuses stops the program
  --bcr-slow MS      BCR2000 answers each BCL line MS milliseconds late (0-10000)
  --bcr-refuse N:E   BCR2000 answers line N of a set-up file (counted from 1) with
                     error E (1-127), such as 11 for "value out of range"
  --bcr-lose-answer N[:always]
                     BCR2000 takes line N of a set-up file (counted from 1) but its
                     answer is lost on the way: the first time, or every time with
                     :always
  --bcr-drop-line N  BCR2000 never receives the N-th BCL line sent to it (counted from 1
                     over the whole run), as a line lost on the way: it refuses every
                     later line of that send with error 22, since it keeps its own count
  --bcr-refuse-off   BCR2000 refuses `off` as a button's value2 with error 10 (not a
                     number), as a firmware that takes only numbers there
  --bcr-silent-end   BCR2000 takes the $end line but never answers it
  --s3-thru          BCR2000 in mode S-3: everything it receives also goes straight
                     out of its output, as a feedback loop to whoever sent it
  --dead-time MS     BCR2000 ignores a control change for an encoder whose turn sent
                     a value less than MS milliseconds before (0-10000, default 100)
  --busy-time MS     BCR2000 ignores every message for MS milliseconds (0-10000,
                     default 300) after it received a preset (its "$end" line) or
                     loaded one ($recall, select preset, PRESET < or >, power-on)
  --bcr-no-edit-buffer
                     BCR2000 leaves the request for its edit buffer (40 7F)
                     unanswered, answering only those for stored presets
  --bcr-power-on first|last
                     BCR2000 loads preset 1 at power-on (first, the default) or the
                     preset it loaded or stored last
  --api jack|alsa    MIDI system (default: JACK when a server runs, else ALSA)
  --name NAME        client name prefix (default quorvin-sim)
  --no-bcr           the DW-6000's ports alone, without a BCR2000 (a second
                     synthesizer beside another quorvin-sim)
  --no-input         do not read commands; run until SIGINT or SIGTERM
  --verbose          print every control change the BCR2000 receives as well
                     ("BCR2000: encoder 33 ← 40"), some 35 lines a patch
  --help             this text

Commands:
  turn E D [S]       turn BCR2000 encoder E (1-56) by D detents (negative: left) at
                     speed S, 1 (slow, the default) to 4 (fastest): the value moves
                     by D x the speed's resolution / 96
  press B            press BCR2000 button B (1-64)
  release B          release it
  click B            press and release
  program P          choose program P (11-88) on the DW-6000 panel
  panel R V          set row R to V on the DW-6000 panel, sending nothing as the
                     instrument does: rows 0-34 in the order show lists them (0
                     Assign Mode, 6 VCF Cutoff, 34 Osc2 Detune), V within the row's
                     panel range (panel 6 12: VCF Cutoff to 12)
  protect on|off     set the DW-6000 write protection
  hold on|off        DW-6000 answers wait until hold is off, then go out in order
  show [dw|bcr]      show the state of both instruments or one (the DW-6000's edit
                     buffer as its 26 bytes in hex, then parameter by parameter; the
                     BCR2000's preset, the memory it came from, then every control's
                     value and LED)
  presets            the names of the BCR2000's 32 memories, the one loaded marked
  power              switch the BCR2000 off and on again a second later: its ports
                     go and come back, its edit buffer is lost and a stored preset
                     loaded (see --bcr-power-on); click 63 and click 64 are its
                     PRESET < and > buttons
  memory P           show program P (11-88) as stored in the DW-6000's memory (its
                     26 bytes in hex, then parameter by parameter)
  help               this list
  quit               stop
)";

// The returned text runs from the heading to the end of the help text and includes the heading
// itself.
std::string SimCommandsHelp() {
    // std::strstr points into the literal at the first "Commands:". The std::string copies from
    // that pointer up to the terminating null.
    return std::strstr(kSimHelpText, "Commands:");
}

int ParseSimNumber(const std::string& what, const std::string& text, int low, int high) {
    size_t used = 0;
    int value = 0;
    try {
        // std::stoi skips leading whitespace, takes a sign, and stops at the first character that
        // is not a digit. It records in used how many characters it read. It throws
        // std::invalid_argument when there are no digits and std::out_of_range when the number is
        // beyond int.
        value = std::stoi(text, &used);
    } catch (const std::exception&) {
        // Both exceptions become used = 0. The single check below then reports them with the same
        // message as a range error.
        used = 0;
    }
    // The digits must cover the whole text, so "12x" (used 2 of 3) is refused, while " 5" is taken
    // because stoi reads the space. Example: ("--channel", "17", 1, 16) reads all of "17" but
    // fails value > high, giving: --channel takes a number from 1 to 16, not "17".
    if (used != text.size() || used == 0 || value < low || value > high)
        throw std::invalid_argument(what + " takes a number from " + std::to_string(low) + " to " +
                                    std::to_string(high) + ", not \"" + text + "\"");
    return value;
}

SimOptions ParseSimOptions(const std::vector<std::string>& args) {
    SimOptions options;
    // The loop uses an index because argument() may advance i to consume the next element as a
    // value.
    for (size_t i = 0; i < args.size(); ++i) {
        std::string option = args[i];
        std::optional<std::string> value;
        // Only the first '=' splits. "--channel=5" gives option "--channel" and value "5", and
        // "--name=a=b" gives value "a=b".
        if (const size_t equals = option.find('='); equals != std::string::npos) {
            value = option.substr(equals + 1);
            option.resize(equals);
        }
        // Returns the inline value if there is one. Otherwise it consumes the following argument
        // and throws if the option is the last one. Only options that take a value call it, so the
        // argument after a flag is left for the next turn of the loop.
        const auto argument = [&]() {
            if (value)
                return *value;
            if (i + 1 >= args.size())
                throw std::invalid_argument(option + " needs a value");
            return args[++i];
        };
        // Options before --help have already been applied, and those after it are never read.
        // "--help --bogus" therefore prints the help rather than an error.
        if (option == "--help") {
            options.help = true;
            return options;
        } else if (option == "--channel") {
            options.synth.channel = ParseSimNumber(option, argument(), 1, 16);
        } else if (option == "--omni" && !value) {
            options.synth.omni = true;
        } else if (option == "--sysex-on-channel" && !value) {
            options.synth.sysexOnChannel = true;
        } else if (option == "--write-protect" && !value) {
            options.synth.writeProtected = true;
        } else if (option == "--expansion-bits" && !value) {
            options.synth.expansionBits = true;
        } else if (option == "--expansion-keeps-bank" && !value) {
            options.synth.expansionKeepsBank = true;
        } else if (option == "--load-time") {
            // Without this option, synth keeps kDefaultLoadTime from its initialiser in
            // SimOptions.
            options.synth.loadTime =
                std::chrono::milliseconds(ParseSimNumber(option, argument(), 0, kMaxLoadTimeMs));
        } else if (option == "--cable-rate" && !value) {
            options.cableRate = true;
        } else if (option == "--drop-param-change") {
            options.synth.dropParamChange =
                ParseSimNumber(option, argument(), 1, kMaxDroppedParamChange);
        } else if (option == "--drop-data-request") {
            // This option shares the upper bound of --drop-param-change.
            options.synth.dropDataRequest =
                ParseSimNumber(option, argument(), 1, kMaxDroppedParamChange);
        } else if (option == "--device-id") {
            options.deviceId = ParseSimNumber(option, argument(), 1, 16);
        } else if (option == "--bcr-setup") {
            options.bcrSetup = argument();
        } else if (option == "--bcr-slow") {
            options.bcrAnswerDelayMs = ParseSimNumber(option, argument(), 0, 10000);
        } else if (option == "--bcr-refuse") {
            const std::string refusal = argument();
            const size_t colon = refusal.find(':');
            if (colon == std::string::npos)
                throw std::invalid_argument("--bcr-refuse takes LINE:ERROR, not \"" + refusal +
                                            "\"");
            options.bcrRefusedLine =
                ParseSimNumber(option + " line", refusal.substr(0, colon), 1, kBclLineCount);
            options.bcrRefusal =
                ParseSimNumber(option + " error", refusal.substr(colon + 1), 1, 127);
        } else if (option == "--bcr-lose-answer") {
            std::string line = argument();
            if (line.ends_with(":always")) {
                options.bcrLoseAlways = true;
                line.resize(line.size() - std::strlen(":always"));
            }
            options.bcrLostAnswerLine = ParseSimNumber(option + " line", line, 1, kBclLineCount);
        } else if (option == "--bcr-drop-line") {
            // The line is counted over the whole run, not per set-up file, so its bound is the
            // large session count rather than kBclLineCount.
            options.bcrDroppedLine = ParseSimNumber(option, argument(), 1, kMaxDroppedParamChange);
        } else if (option == "--bcr-refuse-off" && !value) {
            options.bcrRefuseOff = true;
        } else if (option == "--bcr-silent-end" && !value) {
            options.bcrSilentEnd = true;
        } else if (option == "--s3-thru" && !value) {
            options.bcrS3Thru = true;
        } else if (option == "--dead-time") {
            // The bound is kMaxLoadTimeMs, the same 10000 that --bcr-slow and --busy-time write
            // out as a number.
            options.bcrDeadTimeMs = ParseSimNumber(option, argument(), 0, kMaxLoadTimeMs);
        } else if (option == "--busy-time") {
            options.bcrBusyTimeMs = ParseSimNumber(option, argument(), 0, 10000);
        } else if (option == "--bcr-no-edit-buffer" && !value) {
            // This sets one field of bcrMemories and leaves the rest at their defaults, as does
            // --bcr-power-on below.
            options.bcrMemories.answersEditBuffer = false;
        } else if (option == "--bcr-power-on") {
            const std::string which = argument();
            if (which != "first" && which != "last")
                throw std::invalid_argument("--bcr-power-on takes first or last, not \"" + which +
                                            "\"");
            // Any word other than first or last has already thrown. "first" sets false, which is
            // also the default.
            options.bcrMemories.powerOnLast = which == "last";
        } else if (option == "--api") {
            // Without --api, options.api stays empty.
            const std::string api = argument();
            if (api == "jack")
                options.api = SimApi::Jack;
            else if (api == "alsa")
                options.api = SimApi::Alsa;
            else
                throw std::invalid_argument("--api takes jack or alsa, not \"" + api + "\"");
        } else if (option == "--name") {
            options.name = argument();
            // "--name=" gives an empty name, which is refused here like a name containing ':'.
            if (options.name.empty() || options.name.find(':') != std::string::npos)
                throw std::invalid_argument("--name needs a name without ':'");
        } else if (option == "--no-bcr" && !value) {
            options.controller = false;
        } else if (option == "--no-input" && !value) {
            options.readInput = false;
        } else if (option == "--verbose" && !value) {
            options.verbose = true;
        } else {
            // Reports the argument exactly as typed, including any "=value" part.
            throw std::invalid_argument("unknown option " + args[i] + " (see --help)");
        }
    }
    // This is reached only after every argument has been taken without --help.
    return options;
}
