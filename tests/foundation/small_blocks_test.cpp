#include "foundation/small_blocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace vlx {
namespace {

struct TBlock {
    uint8_t* P;
    size_t N;
};

// Blocks of mixed sizes, inside and beyond the small range, each filled with
// its own byte; freeing every other one and asking again must give blocks
// that overlap none still held, and every block keeps what was written.
TEST(SmallBlocksTest, BlocksOfMixedSizesNeverOverlapAndKeepTheirBytes) {
    const size_t sizes[] = {1, 8, 16, 17, 144, 160, 336, 512, 513, 4096};
    std::vector<TBlock> held;
    for (int round = 0; round < 3000; ++round) {
        const size_t n = sizes[size_t(round) % std::size(sizes)];
        auto* p = static_cast<uint8_t*>(AllocateSmallBlock(n));
        ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % (n >= 16 ? 16 : 8), 0u) << n;
        std::memset(p, round & 0xFF, n);
        held.push_back({p, n});
        if (round % 2 == 1) {
            const TBlock gone = held[held.size() / 2];
            held.erase(held.begin() + std::ptrdiff_t(held.size() / 2));
            FreeSmallBlock(gone.P, gone.N);
        }
    }
    for (size_t i = 0; i < held.size(); ++i) {
        const uint8_t fill = held[i].P[0];
        for (size_t k = 0; k < held[i].N; ++k) ASSERT_EQ(held[i].P[k], fill) << i;
        for (size_t j = i + 1; j < held.size(); ++j)
            ASSERT_TRUE(held[i].P + held[i].N <= held[j].P || held[j].P + held[j].N <= held[i].P);
    }
    for (const TBlock& b : held) FreeSmallBlock(b.P, b.N);
}

// The lists are shared: threads taking and giving back blocks of the same
// sizes at once never get a block another thread holds, which each thread
// sees by its own byte surviving in every block it holds.
TEST(SmallBlocksTest, ThreadsTakingBlocksAtOnceNeverShareOne) {
    constexpr int kThreads = 4;
    std::vector<std::thread> threads;
    std::vector<int> damaged(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &damaged] {
            const uint8_t mark = uint8_t(0x40 + t);
            std::vector<uint8_t*> held;
            for (int round = 0; round < 20000; ++round) {
                const size_t n = round % 3 == 0 ? 112 : 240;
                auto* p = static_cast<uint8_t*>(AllocateSmallBlock(n));
                std::memset(p, mark, n);
                held.push_back(p);
                if (held.size() > 64) {
                    uint8_t* gone = held.front();
                    held.erase(held.begin());
                    const size_t size = (round - 64) % 3 == 0 ? 112 : 240;
                    for (size_t k = 0; k < size; ++k) damaged[size_t(t)] += gone[k] != mark;
                    FreeSmallBlock(gone, size);
                }
            }
            for (size_t i = 0; i < held.size(); ++i) {
                const int round = 20000 - int(held.size()) + int(i);
                FreeSmallBlock(held[i], round % 3 == 0 ? 112 : 240);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(damaged[size_t(t)], 0) << t;
}

}  // namespace
}  // namespace vlx
