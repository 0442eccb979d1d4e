#pragma once
// The [MidiDevices] section of the settings file, choosing the four devices named.
#include <string>

inline std::string DevicesIni(const std::string& input, const std::string& output,
                              const std::string& ctrlInput, const std::string& ctrlOutput) {
    return "[MidiDevices]\nInput=" + input + "\nOutput=" + output + "\nCtrlInput=" + ctrlInput +
           "\nCtrlOutput=" + ctrlOutput + "\n";
}
