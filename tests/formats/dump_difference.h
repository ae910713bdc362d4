#pragma once
// The first line where two model dumps differ, with the line before it, for
// the messages of the round-trip tests; empty when they are equal.

#include <cstdint>
#include <sstream>
#include <string>

namespace vlx {

inline std::string FirstDumpDifference(const std::string& before, const std::string& after) {
    std::istringstream a(before), b(after);
    std::string la, lb, context;
    int32_t line = 0;
    while (true) {
        const bool ha = bool(std::getline(a, la)), hb = bool(std::getline(b, lb));
        ++line;
        if (!ha && !hb) return {};
        if (!ha || !hb || la != lb)
            return "line " + std::to_string(line) + "\n  " + context + "\n- " + (ha ? la : "<end>") + "\n+ " +
                   (hb ? lb : "<end>");
        context = la;
    }
}

}  // namespace vlx
