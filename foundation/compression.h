#pragma once
// Bounded zlib inflation of values kept in settings and data files: a
// stream's inflated size is capped, so a small hostile value cannot ask for
// a huge allocation.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vlx {

// Inflates a whole zlib or gzip stream into out; false, with out empty,
// when it is damaged, ends early or would exceed cap bytes.
bool InflateBounded(std::span<const uint8_t> in, size_t cap, std::vector<uint8_t>& out);

}  // namespace vlx
