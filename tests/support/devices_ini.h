#pragma once
// The [MidiDevices] section of the settings file, choosing the four devices named; the
// DW-6000's panel followed or not (a test that needs a quiet wire does not).
#include <string>

inline std::string DevicesIni(const std::string& input, const std::string& output,
                              const std::string& ctrlInput, const std::string& ctrlOutput,
                              bool followPanel = true) {
    return "[MidiDevices]\nInput=" + input + "\nOutput=" + output + "\nCtrlInput=" + ctrlInput +
           "\nCtrlOutput=" + ctrlOutput + "\n" + (followPanel ? "" : "FollowPanel=0\n");
}
