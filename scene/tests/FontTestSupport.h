/*
 * Builds in memory the bytes of a font metrics file for the font tests and writes them to disk.
 * The constructor fills every glyph with the same metrics; a test changes single glyphs through
 * Glyph, then calls Bytes and passes the result to Write. Bytes emits, all little-endian, the
 * name's length, its UTF-16 units, the eight header integers, and then for each glyph a 16-bit
 * code followed by eight 32-bit values.
 */
#pragma once
// Writes ".fbf" metrics files for the font tests.

#include "scene/Engine_BitmapFont.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace SceneTesting
{

struct FontFile
{
    std::int32_t header[8] = {0, 2, 0, 16, 0, 3, 20, 0}; // ascent 2, cell 16, descent 3, line height 20
    // Glyph i has code 32 + i, so the table starts at the space character.
    Engine::BitmapGlyph glyphs[Engine::GlyphCount];
    std::u16string name = u"Test";

    FontFile()
    {
        for (int i = 0; i < Engine::GlyphCount; ++i)
        {
            Engine::BitmapGlyph& glyph = glyphs[i];
            glyph.code = static_cast<std::uint16_t>(32 + i);
            glyph.width = 8;
            glyph.advance = 10;
            glyph.height = 12;
            glyph.xOffset = 0.0f;
            glyph.kerning = 0;
            glyph.yOffset = 1;
        }
    }

    // Maps a character to its table slot with no range check, so the character must lie in 32 to
    // 32 + GlyphCount - 1; for example 'A' (65) gives index 33.
    Engine::BitmapGlyph& Glyph(char c) { return glyphs[static_cast<unsigned char>(c) - 32]; }

    std::vector<std::uint8_t> Bytes() const
    {
        std::vector<std::uint8_t> out;
        // Writes the low byte first: 0x01020304 becomes 04 03 02 01.
        auto put32 = [&out](std::uint32_t v) {
            for (int i = 0; i < 4; ++i)
                out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        };
        put32(static_cast<std::uint32_t>(name.size()));
        for (char16_t unit : name)
        {
            // Each UTF-16 unit is written low byte first, matching put32.
            out.push_back(static_cast<std::uint8_t>(unit));
            out.push_back(static_cast<std::uint8_t>(unit >> 8));
        }
        for (std::int32_t value : header)
            put32(static_cast<std::uint32_t>(value));
        for (const Engine::BitmapGlyph& g : glyphs)
        {
            out.push_back(static_cast<std::uint8_t>(g.code));
            out.push_back(static_cast<std::uint8_t>(g.code >> 8));
            std::uint32_t offset;
            // memcpy copies the float's four bytes unchanged, so xOffset is written as its bit
            // pattern rather than as a converted integer.
            std::memcpy(&offset, &g.xOffset, 4);
            // The eight values per glyph are written in this fixed order.
            for (std::uint32_t v : {std::uint32_t(g.width), std::uint32_t(g.advance), std::uint32_t(g.height),
                                    std::uint32_t(g.value5), std::uint32_t(g.value6), offset, std::uint32_t(g.kerning),
                                    std::uint32_t(g.yOffset)})
                put32(v);
        }
        return out;
    }

    static void Write(const std::string& path, const std::vector<std::uint8_t>& bytes)
    {
        // Opens the file in binary mode, replacing any existing contents.
        std::ofstream file(path, std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
};

} // namespace SceneTesting
