#pragma once
// The controller set-up file the editor ships: a BCR2000 preset, written from the
// parameter table so that the controller and the table can never disagree.
#include <cstdint>
#include <string>
#include <vector>

// The preset's BCL lines, "$rev R1" first and "$end" last.
std::vector<std::string> SetupFileLines();

// The file's bytes: every line as one SysEx message, indexed from 0.
std::vector<uint8_t> SetupFileBytes();
