#include "pal/PAL_PictureSpan.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// The sides of an 800 x 600 picture full screen on the screens players have: 1024 x 768,
// 1366 x 768 and 1920 x 1080 scale it (1024, 1024 and 1440 wide, 768, 768 and 1080 high);
// 1024 x 600 and 800 x 1280 only move it. Odd shapes besides, and a picture shown smaller.
const PAL::PictureSpan kSpans[] = {
    {800, 1024}, {600, 768}, {800, 1440}, {600, 1080}, {800, 800}, {600, 600},
    {3, 7},      {7, 3},     {800, 601},  {600, 450},
};

// The pixel a screen pixel shows is the one whose extent holds the screen pixel's centre, in
// the mapping the present draws through: the integer answer and the present's agree everywhere.
TEST(PictureSpanTest, TheScreenPixelsCentreLiesInThePicturePixelItShows)
{
    for (const PAL::PictureSpan& span : kSpans)
    {
        SCOPED_TRACE(testing::Message() << span.size << " shown as " << span.shown);
        int previous = -1;
        for (int offset = 0; offset < span.shown; ++offset)
        {
            const int pixel = span.PicturePixel(offset);
            const double centre = span.ToPicture(offset + 0.5);
            ASSERT_LE(pixel, centre) << offset;
            ASSERT_LT(centre, pixel + 1) << offset;
            // Left to right, first pixel to last, none skipped unless shown smaller.
            ASSERT_GE(pixel, previous);
            if (span.shown >= span.size)
            {
                ASSERT_LE(pixel, previous + 1);
            }
            previous = pixel;
        }
        if (span.shown >= span.size)
        {
            EXPECT_EQ(span.PicturePixel(0), 0);
            EXPECT_EQ(span.PicturePixel(span.shown - 1), span.size - 1);
        }
        // The edges are the picture's edges.
        EXPECT_EQ(span.ToPicture(span.shown), span.size);
        EXPECT_EQ(span.ToScreen(span.size), span.shown);
    }
}

// A pointer put on a picture pixel reads that pixel back, and left of the picture reads left of
// its first pixel.
TEST(PictureSpanTest, APixelPutOnTheScreenIsReadBackAndOutsideReadsOutside)
{
    for (const PAL::PictureSpan& span : kSpans)
    {
        SCOPED_TRACE(testing::Message() << span.size << " shown as " << span.shown);
        for (int pixel = 0; pixel < span.size; ++pixel)
        {
            const int screen = span.ScreenPixel(pixel);
            ASSERT_GE(screen, 0);
            ASSERT_LT(screen, span.shown);
            if (span.shown >= span.size)
                ASSERT_EQ(span.PicturePixel(screen), pixel);
            else
                ASSERT_LE(std::abs(span.PicturePixel(screen) - pixel), 1);
        }
        EXPECT_LT(span.PicturePixel(-1), 0);
        EXPECT_LT(span.PicturePixel(-span.shown), 0);
        EXPECT_GE(span.PicturePixel(span.shown), span.size);
    }
    // Shown as drawn (or with no size): offsets are pixels.
    for (const PAL::PictureSpan& span : {PAL::PictureSpan{800, 800}, PAL::PictureSpan{0, 0}, PAL::PictureSpan{800, 0}})
    {
        EXPECT_EQ(span.PicturePixel(-5), -5);
        EXPECT_EQ(span.ScreenPixel(123), 123);
        EXPECT_EQ(span.ToPicture(2.5), 2.5);
    }
}

} // namespace
