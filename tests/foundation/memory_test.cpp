/*
 * Checks the byte buffer TMemory and the pool that keeps used buffers. The tests follow its block
 * through growing, attaching, compacting and lending, and compare sizes, capacities and often the
 * data pointer, since it matters whether a block was kept, moved or freed. Several cases pass a
 * source that lies inside the buffer's own block, which has to survive the move to a larger one.
 * Each thread has its own pool, so the pool tests use new threads to start from an empty one.
 */
#include "foundation/memory.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "foundation/exception.h"

namespace vlx {
namespace {

std::vector<uint8_t> BytesOf(const TMemory& m) { return std::vector<uint8_t>(m.Data, m.Data + m.Size); }

std::string TextOf(const TMemory& m) { return std::string(reinterpret_cast<const char*>(m.Data), size_t(m.Size)); }

// Joins before it returns, so the function may hold references to locals of the test.
template <class F>
void OnNewThread(F f) {
    std::thread t(f);
    t.join();
}

TEST(Memory, GrowsInPowersOfTwoFrom64AndFreesAtZero) {
    TMemory m;
    EXPECT_EQ(m.Capacity, 0);
    m.AppendByte(1);
    EXPECT_EQ(m.Capacity, 64);
    // Size zero gives the block back, so Data is null and the next append starts at 64 again.
    m.SetSize(0);
    EXPECT_EQ(m.Capacity, 0);
    EXPECT_EQ(m.Data, nullptr);

    const struct {
        int32_t size;
        int32_t capacity;
    } cases[] = {{1, 64}, {64, 64}, {65, 128}, {1000, 1024}, {65536, 65536}, {100000, 131072}};
    // The capacity is the smallest power of two that holds the size, but at least 64: 64 still
    // fits into 64, 65 needs 128.
    for (const auto& c : cases) {
        TMemory b;
        b.SetSize(c.size);
        EXPECT_EQ(b.Size, c.size);
        EXPECT_EQ(b.Capacity, c.capacity) << c.size;
    }
    // Capacity never shrinks except to nothing.
    TMemory b;
    b.SetSize(1000);
    b.SetSize(10);
    EXPECT_EQ(b.Capacity, 1024);
    // Only ever raises the size: 5 is below the current 10 and changes nothing, 2000 grows the
    // block to 2048.
    b.EnsureSize(5);
    EXPECT_EQ(b.Size, 10);
    b.EnsureSize(2000);
    EXPECT_EQ(b.Capacity, 2048);
}

TEST(Memory, AttachedBlockGrowsToThePowerOfTwoAbove) {
    TMemory m;
    // Taken from malloc because the buffer takes over the block and releases it itself.
    auto* block = static_cast<uint8_t*>(std::malloc(100));
    for (int i = 0; i < 100; ++i) block[i] = uint8_t(i);
    m.AttachBuffer(block, 100);
    EXPECT_EQ(m.Capacity, 100);
    // The attached capacity of 100 is kept as given. The 101st byte needs a new block, and the
    // next power of two is 128.
    m.AppendByte(100);
    EXPECT_EQ(m.Capacity, 128);
    for (int i = 0; i <= 100; ++i) ASSERT_EQ(m.Data[i], i);
    m.AttachBuffer(std::malloc(8), 0);  // an empty attach frees the block
    EXPECT_EQ(m.Capacity, 0);
}

TEST(Memory, CompactKeepsTheContentsInAnExactBlock) {
    TMemory m;
    m.AssignString("paragraph");
    ASSERT_EQ(m.Capacity, 64);
    m.Compact();
    // Exactly the nine letters, without room for a terminator.
    EXPECT_EQ(m.Capacity, 9);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.Data), size_t(m.Size)), "paragraph");
    m.AppendByte('s');  // growth starts from the power-of-two capacities again
    EXPECT_EQ(m.Capacity, 64);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.Data), size_t(m.Size)), "paragraphs");
    TMemory empty;
    empty.Compact();
    EXPECT_EQ(empty.Capacity, 0);
    EXPECT_EQ(empty.Data, nullptr);
}

TEST(Memory, SizesBeyondTheLargestRaiseAndKeepTheBuffer) {
    TMemory m;
    m.AppendString("abc");
    // Kept to show that a refused size leaves the very same block in place, not an equal copy.
    const uint8_t* data = m.Data;
    for (int32_t n : {TMemory::kMaxCapacity + 1, INT32_MAX, -1}) {
        EXPECT_THROW(m.SetSize(n), EOutOfMemory) << n;
        EXPECT_EQ(m.Size, 3);
        EXPECT_EQ(m.Capacity, 64);
        EXPECT_EQ(m.Data, data);
    }
    // 3 + INT32_MAX does not fit into 32 bits; the sum must be refused, not wrap to a negative
    // size.
    EXPECT_THROW(m.Extend(INT32_MAX), EOutOfMemory);
    // With the 3 bytes already there this is one byte above the largest capacity.
    EXPECT_THROW(m.Extend(TMemory::kMaxCapacity - 2), EOutOfMemory);
    EXPECT_EQ(TextOf(m), "abc");
}

TEST(Memory, AppendsAreLittleEndian) {
    TMemory m;
    EXPECT_EQ(m.AppendByte(0x11), m.Data);
    EXPECT_EQ(m.AppendWord(0x2233), m.Data + 1);
    // Each append returns the place where its bytes begin, here behind one byte and one word.
    EXPECT_EQ(m.AppendInt(0x44556677), m.Data + 3);
    m.AppendCR();
    m.AppendCRCR();
    m.AppendWordByte(0x0102, 0x03);
    m.AppendWordPair(0x0405, 0x0607);
    m.AppendByteInt(0x08, -2);
    m.AppendIntByte(0x090A0B0C, 0x0D);
    m.AppendIntPair(1, INT32_MIN);
    // The combined appends write their arguments in order, each with its low byte first: -2
    // becomes FE FF FF FF, INT32_MIN becomes 00 00 00 80.
    EXPECT_EQ(BytesOf(m), (std::vector<uint8_t>{0x11, 0x33, 0x22, 0x77, 0x66, 0x55, 0x44, 13,   13,   13,   0x02, 0x01,
                                                0x03, 0x05, 0x04, 0x07, 0x06, 0x08, 0xFE, 0xFF, 0xFF, 0xFF, 0x0C, 0x0B,
                                                0x0A, 0x09, 0x0D, 1,    0,    0,    0,    0,    0,    0,    0x80}));
}

TEST(Memory, StringsAndWideStrings) {
    TMemory m;
    m.AppendString("");
    m.AppendWideString(u"");
    m.AppendPChar(nullptr);
    // Empty strings and a null pointer append nothing and do not even allocate a block.
    EXPECT_EQ(m.Capacity, 0);
    m.AppendPChar("ab");
    m.AppendWideString(u"A\u00E9");
    // Wide strings go in as UTF-16 with the low byte first and without a terminator.
    EXPECT_EQ(BytesOf(m), (std::vector<uint8_t>{'a', 'b', 'A', 0, 0xE9, 0}));
    m.AssignString("xyz");
    EXPECT_EQ(TextOf(m), "xyz");
    m.AssignWideString(u"\u20AC");
    EXPECT_EQ(BytesOf(m), (std::vector<uint8_t>{0xAC, 0x20}));
    TMemory* w = NewMemoryFromWideString(u"hi");
    EXPECT_EQ(BytesOf(*w), (std::vector<uint8_t>{'h', 0, 'i', 0}));
    delete w;
}

TEST(Memory, FormattedAppendsAreCutAt4095Bytes) {
    TMemory m;
    m.AppendFormat("%d-%s;", {12, "ab"});
    m.AppendFormatInt("%.3d", 7);
    m.AppendFormatStr("[%s]", "q");
    EXPECT_EQ(TextOf(m), "12-ab;007[q]");

    const std::string big(5000, 'x');
    // The cut depends on the length of the formatted text alone: 5000 characters become 4095 in an
    // empty buffer as well as behind 70000 bytes.
    for (int32_t start : {0, 70000}) {
        TMemory b;
        b.SetSize(start);
        b.AppendFormat("%s", {big});
        EXPECT_EQ(b.Size, start + 4095);
    }
}

TEST(Memory, InsertDeleteAssignAndClone) {
    TMemory m;
    m.AssignString("abcdef");
    // Source, position, length: "XY" goes before the "c".
    m.Insert("XY", 2, 2);
    EXPECT_EQ(TextOf(m), "abXYcdef");
    m.Delete(0, 3);
    EXPECT_EQ(TextOf(m), "Ycdef");
    // Deleting everything frees the block, as setting the size to zero does.
    m.Delete(0, m.Size);
    EXPECT_EQ(m.Capacity, 0);

    m.AssignString("0123");
    TMemory* c = m.Clone();
    EXPECT_EQ(TextOf(*c), "0123");
    // The clone has its own block, so "m" still holds "0123" while the clone doubles.
    c->AppendMemory(m);
    EXPECT_EQ(TextOf(*c), "01230123");
    m.Assign(*c);
    EXPECT_EQ(TextOf(m), "01230123");
    delete c;
}

TEST(Memory, SourcesInsideTheOwnBlockSurviveGrowth) {
    TMemory m;
    m.AssignString(std::string(40, 'a') + std::string(20, 'b'));
    // 60 + 20 bytes exceed 64, so the source lies in the block that is being replaced and must be
    // read from where its bytes are then.
    m.Append(m.Data + 40, 20);  // grows from 64 to 128
    EXPECT_EQ(TextOf(m), std::string(40, 'a') + std::string(40, 'b'));
    // Bytes 30 to 79 are ten "a" and forty "b". Put in at the front they make 130 bytes, which
    // need 256.
    m.Insert(m.Data + 30, 0, 50);  // grows to 256
    EXPECT_EQ(m.Capacity, 256);
    EXPECT_EQ(TextOf(m), std::string(10, 'a') + std::string(40, 'b') + std::string(40, 'a') + std::string(40, 'b'));
    // Source and target share one block; byte 10 is the first "b" behind the ten "a".
    m.AssignData(m.Data + 10, 5);
    EXPECT_EQ(TextOf(m), "bbbbb");
}

TEST(Memory, LentRoomHoldsShortContentsAndIsNeverFreed) {
    // Declared before the buffer, so the room still exists when the buffer is destroyed.
    uint8_t room[8];
    TMemory m;
    m.AssignString("abc");
    m.Lend(room, 8);  // the contents move in, the block goes
    EXPECT_TRUE(m.InLentRoom());
    EXPECT_EQ(m.Data, room);
    EXPECT_EQ(m.Room(), 8);
    // 3 + 5 bytes fill the room exactly, so nothing has to be allocated yet.
    m.AppendString("defgh");
    EXPECT_EQ(m.Data, room);
    EXPECT_EQ(TextOf(m), "abcdefgh");
    m.Insert(m.Data + 1, 0, 2);  // a source inside the room that growing leaves
    EXPECT_FALSE(m.InLentRoom());
    EXPECT_EQ(m.Capacity, 64);
    EXPECT_EQ(TextOf(m), "bcabcdefgh");
    m.Compact();
    m.Delete(2, 6);
    m.Lend(room, 8);
    EXPECT_EQ(TextOf(m), "bcgh");
    m.SetSize(0);  // empty, the room stays for the next contents
    EXPECT_EQ(m.Data, room);
    m.AppendString("x");
    // Compacting does not move contents from lent room into an exact block.
    m.Compact();
    EXPECT_EQ(m.Data, room);

    // Lent room does not change hands: a swap copies.
    TMemory other;
    other.AssignString(std::string(100, 'y'));
    // The 100 bytes can change owner with their block, but "x" lies in the room lent to "m" and
    // has to be copied into a block of the other buffer.
    m.Swap(other);
    EXPECT_EQ(TextOf(m), std::string(100, 'y'));
    EXPECT_EQ(TextOf(other), "x");
    EXPECT_NE(other.Data, room);
    EXPECT_FALSE(m.InLentRoom());
}

TEST(MemoryPool, AcquireRecycleAndSizedAcquire) {
    OnNewThread([] {
        TMemory* a = AcquireMemory();
        EXPECT_EQ(a->Size, 0);
        EXPECT_EQ(a->Capacity, 65536);
        TMemory* b = AcquireMemory();
        a->AppendString("kept");
        RecycleMemory(a);
        RecycleMemory(b);
        RecycleMemory(nullptr);
        EXPECT_EQ(PooledMemoryCount(), 2);

        TMemory* grown = AcquireMemorySized(100000);  // none fits: the last one grows
        // Both pooled buffers have 65536 bytes, too few for 100000. The one recycled last is taken
        // and grown.
        EXPECT_EQ(grown, b);
        EXPECT_EQ(grown->Size, 100000);
        EXPECT_EQ(grown->Capacity, 131072);
        TMemory* fits = AcquireMemorySized(4);
        EXPECT_EQ(fits, a);
        // A sized acquire does not clear the buffer: the old bytes are still there, so callers
        // must write all they asked for. A plain acquire sets the size to 0.
        EXPECT_EQ(TextOf(*fits), "kept");
        EXPECT_EQ(PooledMemoryCount(), 0);

        TMemory* huge = NewMemorySized(8 * 1024 * 1024);
        TMemory* limit = NewMemorySized(4 * 1024 * 1024);
        // Above the limit of the pool, so the pointer must not be used after this call; a buffer
        // of exactly 4 MB is kept.
        RecycleMemory(huge);  // destroyed
        RecycleMemory(limit);
        EXPECT_EQ(PooledMemoryCount(), 1);
        EXPECT_EQ(AcquireMemory(), limit);
        EXPECT_EQ(limit->Size, 0);
        // The pool hands the block out at its full capacity; only the size starts again at zero.
        EXPECT_EQ(limit->Capacity, 4 * 1024 * 1024);
        RecycleMemory(limit);
        RecycleMemory(grown);
        RecycleMemory(fits);
        // What is still pooled is freed when the thread ends.
    });
}

TEST(MemoryPool, WorkerThreadsUseTheirOwnPool) {
    TMemory* mine = AcquireMemory();
    RecycleMemory(mine);
    const int32_t held = PooledMemoryCount();
    TMemory* handedOver = NewMemory();
    OnNewThread([&] {
        EXPECT_EQ(PooledMemoryCount(), 0);
        TMemory* m = AcquireMemory();
        EXPECT_NE(m, mine);
        RecycleMemory(m);
        // A buffer joins the pool of the thread that recycles it, not of the one that made it, so
        // the worker holds two.
        RecycleMemory(handedOver);
        EXPECT_EQ(PooledMemoryCount(), 2);
    });
    EXPECT_EQ(PooledMemoryCount(), held);
    // "mine" still comes out first, so the worker has left this thread's pool alone.
    EXPECT_EQ(AcquireMemory(), mine);
    RecycleMemory(mine);
}

}  // namespace
}  // namespace vlx
