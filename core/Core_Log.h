#pragma once
// One-line reports of files the engine refused to read.

#include <string_view>

namespace Core
{

// Writes `Refused <what> "<name>": <reason>` as one line to the standard error stream.
void ReportRefusedFile(std::string_view what, std::string_view name, std::string_view reason);

} // namespace Core
