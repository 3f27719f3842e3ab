// Text through the reader of the system's local port range and reserved ports: the input up to
// its first zero byte is the range's text, the rest the reserved ports'. What is read must read
// back the same from the form the system writes, and the same from files holding the texts.

#include "network/Network_LocalPortRange.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace
{

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// The reserved ports as the system writes them: spans joined by commas.
std::string ReservedText(const Network::LocalPortRange& range)
{
    std::string text;
    for (std::uint32_t port = 0; port < 65536; ++port)
    {
        if (!range.reserved.test(port))
            continue;
        std::uint32_t last = port;
        while (last + 1 < 65536 && range.reserved.test(last + 1))
            ++last;
        text += (text.empty() ? "" : ",") + std::to_string(port);
        if (last > port)
            text += "-" + std::to_string(last);
        port = last;
    }
    return text + "\n";
}

// A file in memory holding `text` alone: its path.
std::string FileOf(int& handle, const char* name, const std::string& text)
{
    if (handle < 0)
        handle = memfd_create(name, MFD_CLOEXEC);
    Check(handle >= 0 && ftruncate(handle, 0) == 0);
    Check(pwrite(handle, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size()));
    return "/proc/self/fd/" + std::to_string(handle);
}

// The texts read from files as they are read from the system's settings: the same answer, for
// texts no longer than any of the settings (393,216 bytes; longer ones are refused).
void CheckFilesRead(const std::string& rangeText, const std::string& reservedText, bool parsed,
                    const Network::LocalPortRange& range)
{
    if (rangeText.size() > 393216 || reservedText.size() > 393216)
        return;
    static int rangeFile = -1;
    static int reservedFile = -1;
    const std::string rangePath = FileOf(rangeFile, "range", rangeText);
    const std::string reservedPath = FileOf(reservedFile, "reserved", reservedText);
    Network::LocalPortRange read;
    Check(Network::ReadLocalPortRange(rangePath.c_str(), reservedPath.c_str(), read) == parsed);
    Check(read.first == range.first && read.last == range.last && read.reserved == range.reserved);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // An exact-size copy, so reads past the end are caught.
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t split = bytes.find('\0');
    const std::string rangeText = bytes.substr(0, split);
    const std::string reservedText = split == std::string::npos ? std::string() : bytes.substr(split + 1);
    Network::LocalPortRange range;
    const bool parsed = Network::ParseLocalPortRange(rangeText, reservedText, range);
    CheckFilesRead(rangeText, reservedText, parsed, range);
    if (!parsed)
    {
        Check(range.first == 0 && range.last == 0 && range.reserved.none());
        return 0;
    }
    Check(range.first <= range.last);
    Network::LocalPortRange again;
    const std::string written = std::to_string(range.first) + "\t" + std::to_string(range.last) + "\n";
    Check(Network::ParseLocalPortRange(written, ReservedText(range), again));
    Check(again.first == range.first && again.last == range.last && again.reserved == range.reserved);
    return 0;
}
