#pragma once

#include <cctype>
#include <cstdio>
#include <string>

namespace tovera::test {

// A distinct lower-case UUID per number: the identifiers of stock fixtures.
inline std::string fixtureUuid(int number) {
    char text[40];
    std::snprintf(text, sizeof text, "abcdef00-0000-4000-8000-%012d", number);
    return text;
}

// The same identifier in upper case.
inline std::string upperUuid(std::string id) {
    for (char& c : id) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return id;
}

}  // namespace tovera::test
