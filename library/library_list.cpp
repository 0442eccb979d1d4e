#include "library/library_list.h"

#include <algorithm>
#include <map>

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

// A run of digits becomes '0', its length without leading zeros in three digits, then
// those digits: a longer number sorts after a shorter one, numbers of one length by their
// digits, and the run still sorts where a digit sorts against letters. Runs are cut at
// 999 digits, far beyond any name's length.
std::string NaturalSortKey(std::string_view name) {
    std::string key;
    key.reserve(name.size() + 8);
    for (std::size_t i = 0; i < name.size();) {
        if (!IsDigit(name[i])) {
            key.push_back(Lower(name[i++]));
            continue;
        }
        std::size_t end = i;
        while (end < name.size() && IsDigit(name[end]))
            ++end;
        std::size_t first = i;
        while (first + 1 < end && name[first] == '0')
            ++first;
        const std::size_t length = std::min<std::size_t>(end - first, 999);
        key.push_back('0');
        key.push_back(static_cast<char>('0' + length / 100));
        key.push_back(static_cast<char>('0' + length / 10 % 10));
        key.push_back(static_cast<char>('0' + length % 10));
        key.append(name.substr(first, length));
        i = end;
    }
    return key;
}

bool ListedBefore(std::string_view a, std::string_view b) {
    const std::string keyA = NaturalSortKey(a);
    const std::string keyB = NaturalSortKey(b);
    return keyA != keyB ? keyA < keyB : a < b;
}

std::vector<std::optional<std::size_t>>
SameSounds(std::span<const std::optional<PatchBytes>> patches) {
    std::map<PatchBytes, std::vector<std::size_t>> groups;
    for (std::size_t i = 0; i < patches.size(); ++i)
        if (patches[i])
            groups[*patches[i]].push_back(i);
    std::vector<std::optional<std::size_t>> same(patches.size());
    for (const auto& [patch, members] : groups) {
        if (members.size() < 2)
            continue;
        same[members[0]] = members[1];
        for (std::size_t i = 1; i < members.size(); ++i)
            same[members[i]] = members[0];
    }
    return same;
}

bool MatchesFilter(std::string_view name, std::string_view filter) {
    std::string lowerName(name);
    std::transform(lowerName.begin(), lowerName.end(), lowerName.begin(), Lower);
    std::size_t i = 0;
    while (i < filter.size()) {
        if (filter[i] == ' ') {
            ++i;
            continue;
        }
        std::size_t end = filter.find(' ', i);
        if (end == std::string_view::npos)
            end = filter.size();
        std::string word(filter.substr(i, end - i));
        std::transform(word.begin(), word.end(), word.begin(), Lower);
        if (lowerName.find(word) == std::string::npos)
            return false;
        i = end;
    }
    return true;
}
