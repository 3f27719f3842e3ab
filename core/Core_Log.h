#pragma once
// One-line reports of files the engine refused to read.

#include <string_view>

namespace Core
{

// Writes `Refused <what> "<name>": <reason>` as one line to the standard error stream. The name
// is an engine path and is printed as the system names it (ToNativePath), as a person would type it.
void ReportRefusedFile(std::string_view what, std::string_view name, std::string_view reason);

} // namespace Core
