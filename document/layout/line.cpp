#include "document/layout/line.h"

#include <memory>
#include <vector>

#include "document/paragraph.h"
#include "foundation/list.h"

namespace vlx {

namespace {

struct TLinePool {
    std::vector<std::unique_ptr<TLine>> Lines;
};

TLinePool& Pool() {
    static thread_local TLinePool pool;
    return pool;
}

}  // namespace

bool TLine::EndsWithBreak() const {
    if (!Par || Count <= 0) return false;
    const char16_t last = Par->CharAt(First + Count - 1);
    if (last == kCharColumnBreak || last == kCharLineBreak || last == kCharPageBreak) return true;
    return Count > 1 && Par->CharAt(First + Count - 2) == kCharPageBreak;
}

TLine* TakePooledLine() {
    TLinePool& pool = Pool();
    if (pool.Lines.empty()) return nullptr;
    TLine* line = pool.Lines.back().release();
    pool.Lines.pop_back();
    return line;
}

void RecycleLine(TLine* line) {
    if (line) Pool().Lines.emplace_back(line);
}

void RecycleLines(TList& lines) {
    for (int32_t i = lines.Count - 1; i >= 0; --i) RecycleLine(lines.ItemAs<TLine>(i));
    lines.SetCount(0);
}

}  // namespace vlx
