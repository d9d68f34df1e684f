// Scaling a rectangle of the screen down by any ratio: the sizes a region fits to, and trails
// that stay visible in every block, the last partial ones included.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/downscale.h"

namespace virn {
namespace {

TEST(DownscaleTest, FittedRegionsTakeTheLongerSideToTheSizeAskedAndKeepTheirShape) {
    Screen screen;
    screen.setSize(800, 600);
    const struct {
        PixelRegion region;
        int size, width, height;
    } cases[] = {
        {{6, 36, 788, 558}, 128, 128, 91},  // the arena of 800 x 600
        {{6, 36, 788, 558}, 256, 256, 181},
        {{6, 36, 788, 558}, 787, 787, 557},
        {{6, 36, 788, 558}, 788, 788, 558},  // fits already: copied
        {{6, 36, 788, 558}, 1024, 788, 558},
        {{6, 36, 788, 558}, 2, 2, 1},        // the shorter side rounded, as for every size
        {{6, 36, 788, 558}, 3, 3, 2},
        {{6, 36, 788, 558}, 4, 4, 3},
        {{6, 36, 788, 558}, 6, 6, 4},
        {{0, 0, 100, 300}, 16, 5, 16},       // the taller side is the longer one
        {{0, 0, 300, 1}, 2, 2, 1},           // never less than one pixel
        {{0, 0, 128, 128}, 48, 48, 48},
        {{0, 0, 5, 5}, 1, 1, 1},
    };
    for (const auto& c : cases) {
        const ScaledPixels out = fitRegion(screen, c.region, c.size);
        EXPECT_EQ(out.width, c.width) << c.region.width << " x " << c.region.height << " in " << c.size;
        EXPECT_EQ(out.height, c.height) << c.region.width << " x " << c.region.height << " in " << c.size;
        EXPECT_EQ(out.pixels.size(), std::size_t(c.width) * std::size_t(c.height));
    }
}

TEST(DownscaleTest, EveryBlockOfAnUnevenRatioShowsItsTrailsAndOnlyThem) {
    Screen screen;
    screen.setSize(320, 200);
    const PixelRegion region{10, 20, 300, 170};  // 300 / 128: blocks of two and three columns
    screen.setPixel(10, 20, 4);                   // the first pixel of the first block
    screen.setPixel(309, 189, 9);                 // the last pixel of the last block
    screen.setPixel(160, 100, 2), screen.setPixel(161, 100, 2), screen.setPixel(160, 101, 12);  // a majority
    screen.setPixel(9, 20, 14), screen.setPixel(310, 189, 14);  // outside the region: never counted
    const ScaledPixels out = fitRegion(screen, region, 128);
    ASSERT_EQ(out.width, 128);
    ASSERT_EQ(out.height, 73);
    EXPECT_EQ(out.pixels.front(), 4);
    EXPECT_EQ(out.pixels.back(), 9);
    const int middle = 80 * 128 / 300 * out.width + 150 * 128 / 300;
    EXPECT_EQ(out.pixels[std::size_t(middle)], 2);
    EXPECT_EQ(std::count(out.pixels.begin(), out.pixels.end(), 0), out.width * out.height - 3);
    EXPECT_EQ(std::count(out.pixels.begin(), out.pixels.end(), 14), 0);
}

}  // namespace
}  // namespace virn
