#pragma once
// Label templates written readably, for the list tests.

#include <string>
#include <string_view>

namespace vlx::test {

// A label template: "%n" stands for the placeholder of level n.
inline std::u16string Tpl(std::u16string_view s) {
    std::u16string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == u'%' && i + 1 < s.size()) {
            out += char16_t(s[++i] - u'0');
            continue;
        }
        out += s[i];
    }
    return out;
}

}  // namespace vlx::test
