#pragma once
// The [MidiDevices] section of the settings file, choosing the four devices named; the
// DW-6000's panel followed or not (a test that needs a quiet wire does not); the
// controller's memory 32 for the layout, so that no send asks for one.
#include <string>

inline std::string DevicesIni(const std::string& input, const std::string& output,
                              const std::string& ctrlInput, const std::string& ctrlOutput,
                              bool followPanel = true) {
    return "[MidiDevices]\nInput=" + input + "\nOutput=" + output + "\nCtrlInput=" + ctrlInput +
           "\nCtrlOutput=" + ctrlOutput + "\nLayoutMemory=32\n" +
           (followPanel ? "" : "FollowPanel=0\n");
}
