#pragma once
// The GUI's pictures, drawn by code at build time: every skin of the table (one region per
// state record, corners, borders and centre in their own shades, each state in its own hue,
// alpha 0 around the regions and outside rounded corners) with its piece file, the flat and
// overlay pictures, and the cursors.

#include "gui/Gui_GuiImage.h"
#include "pal/PAL_Image.h"

#include <string>
#include <vector>

namespace SkinGen
{

// One state region: its size in pixels, its four border sizes and the radius of its corners.
struct RegionSpec
{
    int width;
    int height;
    int left;
    int right;
    int bottom;
    int top;
    int radius;
    int mark = 0; // radius of a dot in the centre (a checked radio button), 0 for none
};

struct SkinSpec
{
    const char* name;
    int hue; // degrees; each state turns it further
    std::vector<RegionSpec> regions;
    // Scales every shade: below 1 for skins under light text.
    float brightness = 1.0f;
};

// Line heights of the GUI's fonts, which the text-box skins are drawn one line high for.
inline constexpr int DefaultFontLineHeight = 19;
inline constexpr int DefaultFont0LineHeight = 17;

// The skins of the GUI, records in the order the widgets index them.
const std::vector<SkinSpec>& GetSkinTable();

struct SkinPicture
{
    PAL::Bitmap bitmap;
    std::vector<GUI::SkinState> states;
};

// Lays the regions out left to right, one transparent pixel around each, on a picture whose
// sides are powers of two.
SkinPicture DrawSkin(const SkinSpec& spec);

// Shades of one state: index 0 corners, 1 borders, 2 centre (RGBA).
struct Shades
{
    std::uint8_t rgba[3][4];
};
Shades GetStateShades(const SkinSpec& spec, int state);

// 32 x 32 pointer pictures; the arrow's tip is the top-left pixel.
PAL::Bitmap DrawArrow();
PAL::Bitmap DrawEditCursor();
PAL::Bitmap DrawCaret();
PAL::Bitmap DrawFlat(std::uint8_t r, std::uint8_t g, std::uint8_t b);
PAL::Bitmap DrawComboArrow(bool enabled);

// The name-entry form's picture (256 x 256).
PAL::Bitmap DrawFormPicture();

// Every file of the GUI tree, below the Resources folder with forward slashes: each skin's
// ".png" and ".gui", the flat pictures, the overlays, the cursors and the form picture.
const std::vector<std::string>& GetGuiFiles();

// Writes one file of that list below `resources` (a native folder path), making its folder;
// false with `error` set when it is not on the list or cannot be written.
bool WriteGuiFile(const std::string& resources, const std::string& file, std::string& error);

// Writes every file of the list: false with `error` set on the first that could not be written.
bool WriteGuiResources(const std::string& resources, std::string& error);

} // namespace SkinGen
