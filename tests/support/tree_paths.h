#pragma once
// Where the source tree and the build lie, for tests that run the programs built or read
// the files shipped. Only tree_paths.cpp is compiled with the two folders, so moving or
// cloning the tree changes what one unit compiles, not every test's.
#include <string>

// A file of the source tree, named relative to its top: SourcePath("assets/Quorvin.SYX").
std::string SourcePath(const std::string& relative);
// A file of the build folder, named relative to its top: BinaryPath("quorvin-sim").
std::string BinaryPath(const std::string& relative);
