// The program's cursors 10 to 63, composed at build time: each has its
// picture with transparency and the hot spot of its table, and the cursor
// of a control's index is the program's own.

#include "ui/framework/program_cursors.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/gdi/gdi_api.h"
#include "ui/framework/controls.h"

namespace vlx::test {
namespace {

TEST(ProgramCursors, EachIdHasItsPictureAndHotSpot) {
    // A few hot spots of the table (cursors/32 px pictures of the theme).
    const struct {
        int32_t Id;
        DWORD X, Y;
    } spots[] = {{10, 14, 15}, {12, 27, 5}, {18, 14, 9}, {20, 14, 13}, {34, 15, 15}, {63, 15, 15}};
    for (const auto& s : spots) {
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(ProgramCursor(s.Id), &info)) << s.Id;
        EXPECT_FALSE(info.fIcon);
        EXPECT_EQ(info.xHotspot, s.X) << s.Id;
        EXPECT_EQ(info.yHotspot, s.Y) << s.Id;
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
    }
    for (int32_t id = kFirstProgramCursor; id <= kLastProgramCursor; ++id) {
        SCOPED_TRACE(id);
        HCURSOR cursor = ProgramCursor(id);
        ASSERT_NE(cursor, nullptr);
        EXPECT_EQ(ProgramCursor(id), cursor) << "made once";
        EXPECT_EQ(CursorHandle(id), cursor);
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(cursor, &info));
        BITMAP bm{};
        ASSERT_TRUE(GetObjectW(info.hbmColor, sizeof bm, &bm));
        EXPECT_EQ(bm.bmWidth, 32);
        EXPECT_EQ(bm.bmHeight, 32);
        // Partly transparent, partly drawn.
        BITMAPINFO bmi{};
        bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), 32, -32, 1, 32, BI_RGB};
        std::vector<uint32_t> bits(32 * 32);
        HDC dc = CreateCompatibleDC(nullptr);
        GetDIBits(dc, info.hbmColor, 0, 32, bits.data(), &bmi, DIB_RGB_COLORS);
        DeleteDC(dc);
        size_t clear = 0, opaque = 0;
        for (uint32_t px : bits) {
            clear += (px >> 24) == 0;
            opaque += (px >> 24) == 0xFF;
        }
        EXPECT_GT(clear, 200u);
        EXPECT_GT(opaque, 20u);
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
    }
    for (int32_t id : {-1, 0, 9, 64, 1000}) EXPECT_EQ(ProgramCursor(id), nullptr) << id;
}

}  // namespace
}  // namespace vlx::test
