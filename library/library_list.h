#pragma once
// How the "Lib" page lists the library: the order of its names, which entries hold the
// same sound, and which names a filter lets through. Pure, free of Qt; names are UTF-8.
#include "synth/patch_bytes.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// A key whose byte order is the order people expect of names: letters compared ignoring
// case, and each run of digits compared as the number it writes, so "5" < "6" < "50".
std::string NaturalSortKey(std::string_view name);

// Names in listing order: by NaturalSortKey, names of equal keys ("05" and "5", "a" and
// "A") by their bytes, so the order never depends on the order the names came in.
bool ListedBefore(std::string_view a, std::string_view b);

// For each entry, another entry whose 26 bytes are the same, or none: the first entry of
// a group of equal sounds names the second, every other one the first. Entries without a
// patch (a file that could not be read) match nothing.
std::vector<std::optional<std::size_t>>
SameSounds(std::span<const std::optional<PatchBytes>> patches);

// Whether a name holds every word of a filter, ignoring case (ASCII letters); an empty
// filter lets every name through.
bool MatchesFilter(std::string_view name, std::string_view filter);
