/*
 * Joins a relative path onto the source or build folder fixed at compile time.
 */
#include "support/tree_paths.h"

std::string SourcePath(const std::string& relative) {
    return std::string(QUORVIN_SOURCE_DIR) + '/' + relative;
}

std::string BinaryPath(const std::string& relative) {
    return std::string(QUORVIN_BINARY_DIR) + '/' + relative;
}
