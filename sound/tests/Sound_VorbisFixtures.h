#pragma once
// Vorbis setup headers made to order: codebooks written bit by bit, added to the setup header of
// a real encoder's stream, and whole files of such streams.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace VorbisFixture
{

// Packs fields from the lowest bit of each byte up, as Vorbis does.
class BitWriter
{
public:
    void Write(std::uint64_t value, int count);
    std::uint64_t BitsWritten() const { return at; }
    std::vector<std::uint8_t> bytes;

private:
    std::uint64_t at = 0;
};

struct Book
{
    std::uint32_t dimensions = 1;
    std::vector<int> lengths{1, 2, 2}; // 0: an unused entry of a sparse book
    bool valueTable = false;
    int lookupType = 2; // of a value table: 1 a lattice, 2 a listed value per entry and dimension
};

void WriteBook(BitWriter& bits, const Book& book);

// A book of `entries` codewords that fill the code tree.
Book WholeCode(std::uint32_t entries, std::uint32_t dimensions = 1, bool valueTable = false, int lookupType = 2);

// The setup header with `book` added after its last codebook, used by nothing.
std::vector<std::uint8_t> AddCodebook(const std::vector<std::uint8_t>& setup, const Book& book);

// The setup header with books added, used by nothing, until it lists `entries` entries; empty
// when it lists more already.
std::vector<std::uint8_t> ToEntries(const std::vector<std::uint8_t>& setup, std::uint64_t entries);

using SetupChange = std::function<std::vector<std::uint8_t>(const std::vector<std::uint8_t>&)>;

// Copies a one-link Ogg Vorbis file with its setup header changed by `change`, keeping every
// page's end (and so its granule position) where it was; under serial number `serial` when it
// is not negative.
bool RewriteSetupHeader(const std::string& from, const std::string& to, const SetupChange& change, int serial = -1);
// The same for packet `index` (1: the comment header, 2: the setup header), or every packet when
// it is negative.
bool RewriteHeaderPacket(const std::string& from, const std::string& to, int index, const SetupChange& change,
                         int serial = -1);
// The same for every packet, given its index and granule position (-1 but for a page's last).
using PacketChange =
    std::function<std::vector<std::uint8_t>(int index, std::int64_t granule, const std::vector<std::uint8_t>&)>;
bool RewritePackets(const std::string& from, const std::string& to, const PacketChange& change, int serial = -1);

// A chained file of `links` short stereo tones, each link's setup header listing `entries`.
bool WriteOggAsking(const std::string& path, std::uint64_t entries, int links);

} // namespace VorbisFixture
