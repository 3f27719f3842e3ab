#include "tools/resgen/Resgen_Sheets.h"

namespace Resgen
{

PAL::Bitmap DrawSheet(const ResourceRecord& record)
{
    PAL::Bitmap image;
    image.width = record.grid.columns * record.grid.frameWidth;
    image.height = record.grid.rows * record.grid.frameHeight;
    image.pixels.assign(static_cast<std::size_t>(image.width) * image.height * 4, 0);
    return image;
}

bool WriteSheet(const ResourceRecord& record, const std::string& path)
{
    return PAL::SavePng(path, DrawSheet(record));
}

} // namespace Resgen
