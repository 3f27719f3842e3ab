#pragma once
// How readable a drawn frame is. Each visible text of the current level is found on the frame
// where its object puts it: the glyph cells laid out as the text node lays them out (position,
// scale, the font's advances and line height), where each letter's strokes should lie taken from
// the font's own picture (the glyph mask). Then it is measured on the frame alone: the contrast
// (ratio of relative luminances) between the median of the strokes' pixels (those the glyphs' fill
// covers wholly) and the median of the pixels right round them (the glyphs grown by two pixels,
// less the edge pixels they cover partly), and the height of its capitals as the rows of drawn ink
// (pixels of the glyphs nearer the strokes than the ground) in window pixels.

#include <cstdint>
#include <string>
#include <vector>

class MyGame;
namespace Marrowbeck
{
class Sprite;
}

namespace Levels::Testing
{

// Relative luminance of an 8-bit sRGB colour, 0 to 1.
double Luminance(int r, int g, int b);
// The ratio of the lighter to the darker luminance, each plus 0.05: 1 to 21.
double ContrastRatio(double a, double b);

struct TextReading
{
    std::string name;
    std::string content;
    double capHeight = 0.0; // window pixels
    double contrast = 0.0;
    int inkPixels = 0;
    // The ink's box in window pixels, columns from the left, rows from the bottom, ends excluded.
    int left = 0, bottom = 0, right = 0, top = 0;
    bool InsideWindow() const { return left >= 0 && bottom >= 0 && right <= 800 && top <= 600; }
};

// The texts of the current level that show ink (visible, opaque enough, not only blanks) on
// `rgb`, a frame from SavePicture of that game. With `overlaysOnly` only the texts fixed on
// the screen (the HUD of a playing level, whose camera moves); otherwise the level's camera is
// taken to stand at the origin, as on every screen level.
std::vector<TextReading> ReadTexts(MyGame& game, const std::vector<std::uint8_t>& rgb, bool overlaysOnly = false);

// A picture of words (a menu entry) as drawn on `rgb`: its letters' fill, read from the sprite's
// sheet and placed where the sprite draws its frame, measured as a text's glyph mask is; its cap
// height is the tallest run of letter columns standing on the baseline, so descenders do not count.
struct PictureWords
{
    double contrast = 0.0;
    double capHeight = 0.0;
};
PictureWords ReadPictureWords(const Marrowbeck::Sprite& sprite, const std::vector<std::uint8_t>& rgb);
// Words drawn inside a rectangle of the window (columns from the left, rows from the bottom, ends
// excluded) that they cover only sparsely, as a GUI control's caption: the rectangle's median
// luminance is the ground, the hundredth of its pixels farthest from it tells the letters' side,
// and every pixel a quarter of the way or more towards it is a stroke; measured as above.
PictureWords ReadWordsInRectangle(int left, int bottom, int right, int top, const std::vector<std::uint8_t>& rgb);

// A readable text: capitals at least `capHeight` high, a contrast of at least `contrast`, the
// ink inside the window. The failure names the text and the measured values.
void ExpectReadable(const TextReading& text, const std::string& where, double capHeight = 10.0,
                    double contrast = 4.5);

} // namespace Levels::Testing
