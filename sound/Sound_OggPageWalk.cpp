#include "sound/Sound_OggPageWalk.h"

#include "sound/Sound_Bytes.h"
#include "sound/Sound_VorbisSetup.h"
#include "sound/Sound_VorbisfileStreams.h"

#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace
{

constexpr long kReadBytes = 1 << 16;

// A later link's decoded stream's headers, sent through libvorbis as vorbisfile sends them: a
// header it refuses there makes vorbisfile give the file up half-way through its search for links.
struct LibvorbisHeaders
{
    LibvorbisHeaders()
    {
        vorbis_info_init(&info);
        vorbis_comment_init(&comment);
    }
    ~LibvorbisHeaders()
    {
        vorbis_comment_clear(&comment);
        vorbis_info_clear(&info);
    }
    LibvorbisHeaders(const LibvorbisHeaders&) = delete;
    LibvorbisHeaders& operator=(const LibvorbisHeaders&) = delete;

    bool Take(const ogg_packet& packet)
    {
        return vorbis_synthesis_headerin(&info, &comment, const_cast<ogg_packet*>(&packet)) == 0;
    }

    vorbis_info info{};
    vorbis_comment comment{};
};

// The header packets of one logical stream, read as vorbisfile reads them.
struct StreamHeaders
{
    explicit StreamHeaders(int serial) : serial(serial) { ready = StartOggStream(stream, serial); }
    ~StreamHeaders()
    {
        if (ready)
            ogg_stream_clear(&stream);
    }
    StreamHeaders(const StreamHeaders&) = delete;
    StreamHeaders& operator=(const StreamHeaders&) = delete;

    int serial;
    bool ready = false;
    ogg_stream_state stream{};
    int packets = 0;
    int channels = 0;          // from the identification header
    long blockSizes[2] = {};
};

constexpr std::size_t kPageHeaderBytes = 27;
// A page header, its 255 lacing values and 255 segments of 255 bytes.
constexpr std::uint64_t kLargestPage = kPageHeaderBytes + 255 + 255 * 255;

// The bytes libogg checksums for a capture pattern at `at` with `available` bytes readable from
// there: all its header claims, or the largest page when its lacing values are not all readable.
std::uint64_t ClaimedPageBytes(const unsigned char* at, std::size_t available)
{
    if (available < kPageHeaderBytes || available < kPageHeaderBytes + at[26])
        return kLargestPage;
    std::uint64_t bytes = kPageHeaderBytes + at[26];
    for (std::size_t i = 0; i < at[26]; ++i)
        bytes += at[kPageHeaderBytes + i];
    return bytes;
}

// Whether a capture pattern may begin the first page of a stream: version 0 and the flag that
// begins a stream, as far as the `readable` bytes from it hold them.
bool MayBeginStream(const unsigned char* at, std::size_t readable)
{
    return (readable <= 4 || at[4] == 0) && (readable <= 5 || (at[5] & 0x02) != 0);
}

// Whether the page of `claimed` bytes at `at` (all readable, its header beginning a stream)
// looks like the first page of a Vorbis stream: as much of an identification header as it holds.
bool LooksLikeVorbisStart(const unsigned char* at, std::uint64_t claimed)
{
    const std::size_t body = kPageHeaderBytes + std::size_t{at[26]};
    const auto compared = static_cast<std::size_t>(std::min<std::uint64_t>(7, claimed - body));
    return std::memcmp(at + body, "\x01vorbis", compared) == 0;
}

// Where the first capture pattern in `page` after its own start lies, whole or cut by the page's
// end ("O", "Og" or "Ogg" as its last bytes): a search for pages from inside the page could find
// a page there. The page's size when there is none.
std::size_t FindCaptureInside(const ogg_page& page)
{
    const unsigned char* bytes = page.header;
    const std::size_t size = static_cast<std::size_t>(page.header_len + page.body_len);
    for (std::size_t at = 1; at < size; ++at)
    {
        const auto* found = static_cast<const unsigned char*>(std::memchr(bytes + at, 'O', size - at));
        if (!found)
            break;
        at = static_cast<std::size_t>(found - bytes);
        // Four bytes compared at once (as a constant length, a load), the last few one by one.
        const std::size_t left = size - at;
        if (left >= 4 ? std::memcmp(found, "OggS", 4) == 0 : std::memcmp(found, "OggS", left) == 0)
            return at;
    }
    return size;
}

// Whether libvorbis takes `packet` as an identification header: version 0, channels and a rate,
// block sizes from 64 to 8192 (the short no longer than the long), the framing bit.
bool IsVorbisIdentification(const ogg_packet& packet)
{
    if (packet.bytes < 30 || std::memcmp(packet.packet, "\x01vorbis", 7) != 0)
        return false;
    const unsigned char* bytes = packet.packet;
    const int shortBlock = bytes[28] & 15, longBlock = bytes[28] >> 4;
    return ReadLittle32(bytes + 7) == 0 && bytes[11] != 0 && ReadLittle32(bytes + 12) != 0 && shortBlock >= 6 &&
           longBlock >= shortBlock && longBlock <= 13 && (bytes[29] & 1) != 0;
}

// Whether libvorbis takes `packet` as a comment header: a vendor string and a count of comments,
// each within the packet as libvorbis measures it, then the framing bit.
bool IsVorbisComment(const ogg_packet& packet)
{
    const auto size = static_cast<std::uint64_t>(packet.bytes);
    if (size < 7 || std::memcmp(packet.packet, "\x03vorbis", 7) != 0)
        return false;
    std::uint64_t at = 7;
    // A length read as libvorbis's signed 32-bit field; false past the packet or negative.
    const auto read = [&](std::uint64_t& value) {
        if (at + 4 > size || (packet.packet[at + 3] & 0x80) != 0)
            return false;
        value = ReadLittle32(packet.packet + at);
        at += 4;
        return true;
    };
    std::uint64_t vendor = 0, comments = 0;
    if (!read(vendor) || vendor + 8 > size)
        return false;
    at += vendor;
    if (!read(comments) || at > size || comments > (size - at) / 4)
        return false;
    for (std::uint64_t i = 0; i < comments; ++i)
    {
        std::uint64_t length = 0;
        if (!read(length) || length > size - at)
            return false;
        at += length;
    }
    return at < size && (packet.packet[at] & 1) != 0;
}

// vorbisfile's search for the next page while it reads a link's headers (_fetch_headers, with
// _get_next_page's boundary CHUNKSIZE): it gives up once it has passed this many bytes from where
// it stood, the end of the page before, without a page. A page after a shorter stretch is found.
constexpr std::int64_t kVorbisfileHeaderSearchBytes = 65536;

// The Vorbis stream of the link being read (the one vorbisfile decodes: TakeBeginningPage), and
// the length vorbisfile will state for the link: the granule position of
// the stream's last page, less the frames before its first audio packet. Those it works out from
// the first page after the headers that gives a granule position, less what the packets up to
// there decode to (the block sizes of each two that follow one another, a quarter each). Its
// stream is the one the headers were read from: the packets after the setup header on its page
// come first (_initial_pcmoffset).
struct LinkStream
{
    std::vector<int> serials; // the streams the link began
    int serial = 0;
    bool found = false;       // vorbisfile decodes a stream of the link
    bool headersRead = false; // its setup header ended
    bool headersTaken = true; // libvorbis takes its identification and comment headers
    bool beginningsEnded = false; // a page follows the pages that begin the link's streams
    // The setup header ended on a page that begins the stream: vorbisfile takes the page after the
    // link's beginnings, when it is the stream's, with the headers, its granule position unread.
    bool setupOnBeginningPage = false;
    int audioPages = 0;
    std::int64_t lastGranule = 0;
    // The stream's packets after its headers, until a page gives a granule position.
    std::unique_ptr<StreamHeaders> counting;
    VorbisSetupSize setup;
    // After the first link, the decoded stream's headers as libvorbis has taken them so far.
    std::unique_ptr<LibvorbisHeaders> libvorbis;
    std::vector<unsigned char> identification; // the packet libvorbis took
    std::int64_t firstFrames = 0; // vorbisfile's offset of the first frame, once counted
    long lastBlock = -1;

    // vorbisfile's vorbis_packet_blocksize: -1 for a packet that is not audio or names no mode.
    long BlockSize(const ogg_packet& packet) const
    {
        if (setup.modes <= 0 || packet.bytes < 1 || (packet.packet[0] & 1) != 0)
            return -1;
        // At most 64 modes: the packet type and the mode fit in the first byte.
        const int modeBits = static_cast<int>(std::bit_width(static_cast<std::uint32_t>(setup.modes - 1)));
        const std::uint32_t mode = (packet.packet[0] >> 1) & ((1u << modeBits) - 1);
        if (mode >= static_cast<std::uint32_t>(setup.modes))
            return -1;
        return counting->blockSizes[(setup.longModes >> mode) & 1];
    }

    // Whether vorbisfile is still reading the link's headers (_fetch_headers): until a page
    // follows the link's beginnings and the decoded stream's setup header has ended.
    bool FetchingHeaders() const { return !beginningsEnded || !headersRead; }

    // Takes a page of the stream after its headers: the last gives the link's length.
    // `endsBeginnings`: the page is the first after those that begin the link's streams.
    void TakeAudioPage(ogg_page& page, bool endsBeginnings)
    {
        ++audioPages;
        lastGranule = ogg_page_granulepos(&page);
        if (counting)
            Count(page, !(setupOnBeginningPage && endsBeginnings));
    }

    // Takes the next page of the stream while its first frames are counted; its granule position
    // ends the count when `granuleRead`.
    void Count(ogg_page& page, bool granuleRead)
    {
        ogg_stream_pagein(&counting->stream, &page);
        ogg_packet packet;
        for (int out; (out = ogg_stream_packetout(&counting->stream, &packet)) != 0;)
        {
            const long block = out > 0 ? BlockSize(packet) : -1;
            if (block < 0)
                continue;
            if (lastBlock != -1)
                firstFrames += (lastBlock + block) >> 2;
            lastBlock = block;
        }
        // vorbisfile's subtraction wraps for a granule position near the least (in C, as built).
        if (granuleRead && ogg_page_granulepos(&page) != -1)
            StopCounting(static_cast<std::int64_t>(static_cast<std::uint64_t>(ogg_page_granulepos(&page)) -
                                                   static_cast<std::uint64_t>(firstFrames)));
    }

    void StopCounting(std::int64_t frames)
    {
        firstFrames = std::max<std::int64_t>(frames, 0);
        counting.reset();
    }

    // Adds the link's stated length to `frames`; empty unless the link holds audio on two or more
    // pages and states no frames, or is a link after the first that vorbisfile cannot read: it
    // then gives the whole file up, and loses what it had built for the links before. Such a
    // link has no whole Vorbis headers libvorbis takes (the first link's vorbisfile reports on
    // itself), no page after the pages that begin its streams (the file ends there), or, with a
    // link after it, no page after them that gives a granule position:
    // looking for one, vorbisfile reads the next link's first page, then looks for that link
    // after it. `more`: another link follows.
    std::string Finish(int link, bool more, std::int64_t& frames)
    {
        const bool granuleFound = !counting;
        if (counting)
            StopCounting(firstFrames); // no page gave a granule position
        if (link > 0 && (!found || !headersRead || !headersTaken || setup.modes <= 0))
            return "its link " + std::to_string(link) +
                   (found ? " has no whole Vorbis headers" : " has no Vorbis stream") + " (damaged or cut short)";
        // vorbisfile reads a page after each that begins a stream, and gives up at the file's end.
        if (link > 0 && !beginningsEnded)
            return "its link " + std::to_string(link) +
                   " ends with the pages that begin its streams (damaged or cut short)";
        if (link > 0 && more && !granuleFound)
            return "its link " + std::to_string(link) +
                   " has no page after its Vorbis headers that gives a granule position (damaged or cut short)";
        if (found && lastGranule > firstFrames)
            frames = lastGranule - firstFrames > std::numeric_limits<std::int64_t>::max() - frames
                         ? std::numeric_limits<std::int64_t>::max()
                         : frames + (lastGranule - firstFrames);
        if (!found || audioPages < 2 || lastGranule > firstFrames)
            return {};
        std::string fault = "its Vorbis stream states no frames (its last granule position is " +
                            std::to_string(lastGranule) + ", its first frame " + std::to_string(firstFrames) +
                            ") while " + std::to_string(audioPages) + " of its pages hold audio";
        if (link > 0)
            fault += " (link " + std::to_string(link) + ")";
        return fault;
    }
};

// A page vorbisfile is shown, where it lies in what it is shown, with what its search for links
// and its reading of a link's headers look at.
struct ShownPage
{
    std::int64_t start = 0;
    std::int64_t end = 0;
    int serial = 0;
    bool begins = false;
    bool vorbis = false;    // begins a stream vorbisfile can decode
    bool granule = false;   // gives a granule position
    bool setupEnds = false; // the decoded stream's setup header ends on it
};

// What vorbisfile reads of a link from the page at `first`, as its _fetch_headers reads it: the
// streams its beginning pages begin, the one it decodes, and the last page it reads.
struct FetchedLink
{
    bool read = false;
    std::vector<int> serials;
    int decoded = 0;
    std::size_t last = 0;
};

FetchedLink FetchLinkHeaders(const std::vector<ShownPage>& pages, std::size_t first)
{
    FetchedLink fetched;
    bool decodes = false;
    std::size_t at = first;
    for (; at < pages.size() && pages[at].begins; ++at)
    {
        if (std::find(fetched.serials.begin(), fetched.serials.end(), pages[at].serial) != fetched.serials.end())
            return fetched;
        fetched.serials.push_back(pages[at].serial);
        if (!decodes && pages[at].vorbis)
        {
            decodes = true;
            fetched.decoded = pages[at].serial;
        }
    }
    if (at == first || at == pages.size() || !decodes)
        return fetched;
    fetched.last = at; // the page after the beginnings is read
    for (std::size_t page = first; page < pages.size(); ++page)
        if (pages[page].serial == fetched.decoded && pages[page].setupEnds)
        {
            fetched.read = true;
            fetched.last = std::max(fetched.last, page);
            break;
        }
    return fetched;
}

// Where vorbisfile's search for the next link starts after it read a link's headers: past the
// first page of the decoded stream that gives a granule position, or a page that begins a stream
// (_initial_pcmoffset).
std::int64_t FirstGranuleEnd(const std::vector<ShownPage>& pages, const FetchedLink& fetched)
{
    for (std::size_t page = fetched.last + 1; page < pages.size(); ++page)
        if (pages[page].begins || (pages[page].serial == fetched.decoded && pages[page].granule))
            return pages[page].end;
    return pages.back().end;
}

// The first link (counted from 0) that vorbisfile's search for links, run over the pages shown
// (`linkFirst`: where each link of the walk begins, `linkDecoded`: the stream the walk picked
// there), does not find where it begins, or whose decoded stream it takes for another; -1 when it
// finds every link as the walk read them. Its search (_bisect_forward_serialno) bisects the rest of
// the file while 64 KB or more is left, then reads on page by page, and takes any page of a serial
// number the link began for more of that link, wherever it lies; its end is the file's last page.
int MisfoundLink(const std::vector<ShownPage>& pages, const std::vector<std::size_t>& linkFirst,
                 const std::vector<int>& linkDecoded)
{
    constexpr std::int64_t kChunk = 65536;
    if (pages.empty() || linkFirst.empty())
        return -1;
    FetchedLink fetched = FetchLinkHeaders(pages, 0);
    if (!fetched.read)
        return -1; // vorbisfile reports on its first link itself, losing nothing
    std::size_t first = 0;
    std::int64_t searched = pages[fetched.last].end;
    const std::int64_t end = pages.back().start;
    const int endSerial = pages.back().serial;
    const auto began = [&](int serial) {
        return std::find(fetched.serials.begin(), fetched.serials.end(), serial) != fetched.serials.end();
    };
    for (std::size_t index = 0;; ++index)
    {
        // The link must begin among the walk's link's beginning pages and decode its stream.
        const int named = static_cast<int>(index);
        if (index >= linkFirst.size() || first < linkFirst[index] || fetched.decoded != linkDecoded[index])
            return named;
        for (std::size_t page = linkFirst[index]; page < first; ++page)
            if (!pages[page].begins)
                return named;
        if (began(endSerial))
            return index + 1 == linkFirst.size() ? -1 : named + 1;
        std::int64_t endSearched = end;
        std::size_t next = pages.size() - 1;
        while (searched < endSearched)
        {
            const std::int64_t bisect = endSearched - searched < kChunk ? searched : (searched + endSearched) / 2;
            const auto found = std::lower_bound(pages.begin(), pages.end(), bisect,
                                                [](const ShownPage& page, std::int64_t at) { return page.start < at; });
            if (found == pages.end())
                return named + 1;
            if (!began(found->serial))
            {
                endSearched = bisect;
                next = static_cast<std::size_t>(found - pages.begin());
            }
            else
            {
                searched = found->end;
            }
        }
        if (next <= first)
            return named + 1;
        first = next;
        fetched = FetchLinkHeaders(pages, first);
        if (!fetched.read)
            return named + 1;
        searched = FirstGranuleEnd(pages, fetched);
    }
}

// The walk through a file's pages. Each step below is a method over the state it keeps; a step
// that finds what vorbisfile must not be shown names it in `fault`, and the walk ends there.
class OggPageWalk
{
public:
    // `keepShown`: the pages shown are kept, for vorbisfile's search for links to be run over them.
    OggPageWalk(std::FILE* file, bool keepShown) : file(file), keepShown(keepShown) { ogg_sync_init(&sync); }
    ~OggPageWalk() { ogg_sync_clear(&sync); }
    OggPageWalk(const OggPageWalk&) = delete;
    OggPageWalk& operator=(const OggPageWalk&) = delete;

    // Walks to the end of the file, or to the first fault: the fault, or empty.
    std::string Walk(OggFileLayout* layout);
    // Whether the file passed only for want of the pages shown: a link begins streams an earlier
    // link began beside new ones, and vorbisfile's search for links must be run over them.
    bool NeedsSearchRun() const { return searchJudged && !keepShown; }

private:
    // Reading the file as libogg does, and moving libogg's search (its private fields, written
    // here alone).
    void ReadMore();
    void SearchFrom(int at);
    void SearchOnFromCapture(long size, std::size_t capture);
    bool PassCutPage();

    // A false page: a capture pattern libogg checksummed and found no page, what it claims
    // counted against the bounds.
    void TakeSkippedBytes(int before);
    void TakeFalsePage(std::uint64_t claimed, std::int64_t start);
    void CountFalsePage(std::uint64_t claimed, std::int64_t start);
    void CheckFalsePagesMet(std::int64_t start);
    bool CountStartAcross(std::uint64_t claimed, std::int64_t start);
    bool CountPastPageShare(std::uint64_t claimed, std::size_t size, std::int64_t start);
    void CountJunkFalsePage(std::uint64_t claimed, std::int64_t start);
    void StartPageShare(long size, bool previousShown);
    std::uint64_t PastPageShare() const;

    // Junk between pages, priced at what searches back through it cost.
    bool CountJunkBefore(std::int64_t start);

    // A page, step by step. Inlined into the walk's loop: a call a page cost a file of tiny pages
    // (a video muxed beside the sound) 1 % of the walk.
    [[gnu::always_inline]] inline void TakePage(ogg_page& page, long size, int before);
    enum class Hidden
    {
        Nothing,
        Found,
        NeedMore, // what follows the page in the file decides
    };
    Hidden CheckNothingHidden(const ogg_page& page, std::int64_t start, long size, int before,
                              std::int64_t previousEnd, std::size_t& capture);
    Hidden JudgePatternsInside(const ogg_page& page, std::int64_t start, std::size_t from, std::size_t held);
    // Its link and streams.
    struct LinkPlace
    {
        bool startsLink = false;     // the first page that begins a stream after pages that do not
        bool endsBeginnings = false; // the first that does not after pages that do
    };
    LinkPlace PlaceInLink(bool begins);
    bool TakeLink(LinkPlace place);
    std::string FinishLink(bool more);
    std::string JudgeLinkSearch() const;
    bool TakeStream(int serial, bool begins, std::int64_t start);
    bool CheckHeaderSearch(std::int64_t start, std::int64_t searched, bool cutBefore);

    // What vorbisfile is shown.
    struct BeforePage;
    bool TakeJunkBefore(std::int64_t start);
    void ExtendReach(std::int64_t start, std::int64_t reach);
    bool ShowOrPassOver(bool needed, std::int64_t start, BeforePage before);
    void EndShown();

    // The headers of the streams a link begins.
    void ReadHeaders(ogg_page& page, int serial, bool begins);
    void TakeBeginning(StreamHeaders& headers, ogg_page& page);
    bool TakeHeaderPacket(std::unique_ptr<StreamHeaders>& headers, const ogg_packet& packet,
                          const ogg_page& page);
    void CheckHeaderBytesHeld();

    // The file and libogg's search through it.
    std::FILE* file;
    ogg_sync_state sync{};
    std::int64_t bufferStart = 0; // where the byte at sync.data lies in the file
    bool ended = false;
    std::int64_t pagesEnd = -1; // where the last page ends
    std::int64_t cutPattern = -1; // the last capture pattern whose page runs past the file's end

    OggFileLayout found;
    std::string fault;

    // The junk after the last page: its stops, and what its false pages claim.
    struct Junk
    {
        std::uint64_t stops = 0;
        std::uint64_t falseBytes = 0;
    } junk;

    // What showing a page weighs from before it: the false pages of the junk before it, and
    // whether the page before it is shown. Taken before the steps that start them again.
    struct BeforePage
    {
        std::uint64_t junkFalseBytes = 0;
        bool previousShown = false;
    };

    // Capture patterns inside pages: what libogg checksums for them when the search goes on from
    // each page's capture, counted before it does. Those whose headers begin a stream and whose
    // pages run past the page they lie in count whole; the rest past their page's share. Also
    // where the judging of a page stopped for more of the file, and what its patterns claimed.
    std::uint64_t startsAcrossBytes = 0;
    std::int64_t startAcrossHolder = -1; // the page that holds the last counted
    std::uint64_t pastSharesInside = 0;
    struct Judged
    {
        std::int64_t page = -1;     // the page's start
        std::size_t at = 0;         // the pattern judged next
        std::uint64_t claimed = 0;  // what those judged before claim, all of it (the page's share
                                    // is taken off in CountPastPageShare)
    } judged;

    // What the false pages of the junk between and after pages claim (each met by the walk's
    // search alone, one at a time, and counted as it is met).
    std::uint64_t junkFalseBytes = 0;

    // What vorbisfile is shown: pieces of the file that end where a run of pages it does not
    // need begins. A false page that begins before such an end and reaches past it would be
    // checksummed over other bytes in what it is shown, so no run is left out after one.
    struct Shown
    {
        std::int64_t pieceBegin = -1;
        std::int64_t end = -1;     // where the last page shown ends
        bool hiding = false;       // the pages after it are left out
        bool last = false;         // the last page is shown
        std::int64_t reach = 0;    // the farthest a false page that begins before `end` reaches
        std::int64_t gapReach = 0; // the same for those after `end`
    } shown;

    // False pages a search by vorbisfile can meet: between pages shown, and inside a page shown,
    // where a search that starts in it meets them; what a page's own claim up to
    // kOggFalseBytesPerByte times its length costs such a search is taken, the rest counted.
    struct FalsePagesMet
    {
        std::uint64_t betweenShown = 0;
        std::uint64_t pastShares = 0; // inside pages before the last, past their own share
        std::uint64_t lastPage = 0;   // inside the last page
        std::uint64_t lastShare = 0;  // its share
    } met;

    // The link being read, and its streams' headers.
    LinkStream link;
    bool previousBegins = false; // the page before begins a stream
    // The serial numbers each link began, each set once however many links began it (sorted),
    // and the set each number is in.
    std::vector<std::vector<int>> linkSerialSets;
    std::unordered_map<int, std::size_t> serialSet;
    // Streams begun as Vorbis streams, in any link.
    std::unordered_set<int> vorbisSerials;
    // When a link begins streams an earlier link began beside others, none a Vorbis stream: the
    // pages shown, where they lie in what is shown, and where each link begins and the stream it
    // decodes, for vorbisfile's search for links to be run over them (kept on a second walk alone).
    bool keepShown;
    bool searchJudged = false;
    std::vector<ShownPage> shownPages;
    std::vector<std::size_t> linkFirst;
    std::vector<int> linkDecoded;
    std::int64_t hiddenBytes = 0; // left out before the piece being shown
    std::vector<std::unique_ptr<StreamHeaders>> reading;
    VorbisSetupBudget budget;
    // The identification and setup headers libvorbis last took for a link after the first.
    std::vector<unsigned char> takenIdentification;
    std::vector<unsigned char> takenSetup;
};

std::string OggPageWalk::Walk(OggFileLayout* layout)
{
    while (fault.empty())
    {
        ogg_page page;
        const int before = sync.returned;
        const long result = ogg_sync_pageseek(&sync, &page);
        if (result < 0)
            TakeSkippedBytes(before);
        else if (result > 0)
            TakePage(page, result, before);
        else if (!ended)
            ReadMore();
        else if (!PassCutPage())
            break;
    }
    if (fault.empty())
        fault = FinishLink(false);
    if (fault.empty() && searchJudged && keepShown)
        fault = JudgeLinkSearch();
    EndShown();
    if (layout)
        *layout = std::move(found);
    return fault;
}

void OggPageWalk::ReadMore()
{
    bufferStart += sync.returned; // ogg_sync_buffer moves out what was returned
    char* space = ogg_sync_buffer(&sync, kReadBytes);
    if (!space)
    {
        fault = "there is not enough memory to read its pages";
        return;
    }
    const std::size_t got = std::fread(space, 1, kReadBytes, file);
    if (got == 0 && std::ferror(file))
        fault = "it cannot be read";
    ended = got == 0;
    ogg_sync_wrote(&sync, static_cast<long>(got));
}

// libogg's search goes on from byte `at` of its buffer, as it would after returning what lies
// before: the only place the walk writes libogg's private fields.
void OggPageWalk::SearchFrom(int at)
{
    sync.returned = at;
    sync.headerbytes = 0;
    sync.bodybytes = 0;
}

// After each page the search goes on from its first capture pattern, as libogg's would from
// there: vorbisfile seeks into the middle of pages while it searches, and a page it could find
// there, which no straight read shows, is met and refused (CheckNothingHidden). So every search,
// from wherever it starts, meets the pages this one meets; the rule that every page shown was met
// rests on this step.
void OggPageWalk::SearchOnFromCapture(long size, std::size_t capture)
{
    SearchFrom(sync.returned - static_cast<int>(static_cast<std::size_t>(size) - capture));
}

// A pattern whose page would run past the end of the file: libogg waits for the rest, while a
// search from past its start goes on. So does this one. A search in what vorbisfile is shown
// must meet such a pattern cut by the same end: no run of pages is left out after it.
bool OggPageWalk::PassCutPage()
{
    if (sync.fill - sync.returned < static_cast<int>(kPageHeaderBytes))
        return false;
    ExtendReach(bufferStart + sync.returned, bufferStart + sync.fill);
    cutPattern = bufferStart + sync.returned;
    SearchFrom(sync.returned + 1);
    return true;
}

void OggPageWalk::TakeSkippedBytes(int before)
{
    // A capture pattern here was checksummed whole, and was no page.
    const unsigned char* skipped = sync.data + before;
    const auto available = static_cast<std::size_t>(sync.fill - before);
    const std::int64_t start = bufferStart + before;
    if (available >= kPageHeaderBytes && std::memcmp(skipped, "OggS", 4) == 0)
        TakeFalsePage(ClaimedPageBytes(skipped, available), start);
    // Past the last page (not the rest of it read again): junk, until a page follows.
    if (pagesEnd >= 0 && start >= pagesEnd)
        ++junk.stops;
}

void OggPageWalk::TakeFalsePage(std::uint64_t claimed, std::int64_t start)
{
    CountFalsePage(claimed, start);
    ExtendReach(start, start + static_cast<std::int64_t>(claimed));
    if (pagesEnd >= 0 && start >= pagesEnd)
    {
        junk.falseBytes += claimed;
        CountJunkFalsePage(claimed, start);
    }
}

// Junk between and after pages holds no page to find, yet libogg checksums every pattern in it:
// real files carry damaged pages there (each claiming no more than the bytes it lies in) and tags,
// so what those claim is bounded as false pages a search meets are. A tail dense with patterns
// is refused within about a megabyte of checksums beyond the bytes up to it.
void OggPageWalk::CountJunkFalsePage(std::uint64_t claimed, std::int64_t start)
{
    junkFalseBytes += claimed;
    const std::uint64_t most = kMostOggFalsePageBytes + static_cast<std::uint64_t>(start);
    if (junkFalseBytes > most && fault.empty())
        fault = "it holds more of what looks like Ogg pages but is not (capture patterns whose pages are "
                "damaged or made up) between or after its Ogg pages than " +
                std::to_string(kMostOggFalsePageBytes >> 10) + " KB beyond the bytes up to them: " +
                std::to_string(junkFalseBytes) + " bytes by byte " + std::to_string(start);
}

// Damaged pages claim no more than the bytes they lie in, so the bounds grow with the bytes read:
// a long file damaged all through still loads, while patterns packed close together, each
// claiming tens of KB, pass them within a few hundred bytes.
void OggPageWalk::CountFalsePage(std::uint64_t claimed, std::int64_t start)
{
    found.walkFalsePageBytes += claimed;
    const std::uint64_t most =
        kMostOggFalsePageBytes + kOggFalseBytesPerByte * static_cast<std::uint64_t>(start);
    if (found.walkFalsePageBytes > most && fault.empty())
        fault = "it holds more of what looks like Ogg pages but is not (capture patterns whose pages are "
                "damaged or made up) than " +
                std::to_string(kOggFalseBytesPerByte) + " times the bytes up to them and " +
                std::to_string(kMostOggFalsePageBytes >> 10) +
                " KB more: " + std::to_string(found.walkFalsePageBytes) + " bytes by byte " +
                std::to_string(start);
    if (start < pagesEnd && shown.last)
    {
        met.lastPage += claimed;
        CheckFalsePagesMet(start);
    }
}

// What the false pages a search by vorbisfile can meet claim, against the bytes up to `start`.
void OggPageWalk::CheckFalsePagesMet(std::int64_t start)
{
    found.falsePageBytes = met.betweenShown + met.pastShares + PastPageShare();
    const std::uint64_t most = kMostOggFalsePageBytes + static_cast<std::uint64_t>(start);
    if (found.falsePageBytes > most && fault.empty())
        fault = "it holds more of what looks like Ogg pages but is not (capture patterns whose pages are "
                "damaged or made up) where a search for its pages meets them than " +
                std::to_string(kMostOggFalsePageBytes >> 10) +
                " KB beyond the bytes up to them: " + std::to_string(found.falsePageBytes) +
                " bytes by byte " + std::to_string(start);
}

std::uint64_t OggPageWalk::PastPageShare() const
{
    return met.lastPage > met.lastShare ? met.lastPage - met.lastShare : 0;
}

// The false pages inside the page before, past its share, now count among those a search meets;
// the new page's share starts.
void OggPageWalk::StartPageShare(long size, bool previousShown)
{
    if (previousShown)
        met.pastShares += PastPageShare();
    met.lastPage = 0;
    met.lastShare = kOggFalseBytesPerByte * static_cast<std::uint64_t>(size);
}

void OggPageWalk::TakePage(ogg_page& page, long size, int before)
{
    const std::int64_t start = bufferStart + (page.header - sync.data);
    std::size_t capture = 0;
    const Hidden hidden = CheckNothingHidden(page, start, size, before, pagesEnd, capture);
    if (hidden == Hidden::NeedMore)
    {
        // What follows the page is read, and the page found again; its judging goes on where
        // it stopped.
        SearchFrom(before);
        ReadMore();
        return;
    }
    if (hidden == Hidden::Found)
        return;
    // What showing the page weighs from before it, and the junk since the page before, read
    // before the steps that start them again.
    const BeforePage previous{junk.falseBytes, shown.last};
    const std::int64_t junkBefore = pagesEnd >= 0 ? start - pagesEnd : 0;
    if (!TakeJunkBefore(start))
        return;
    StartPageShare(size, previous.previousShown);
    pagesEnd = start + size;
    SearchOnFromCapture(size, capture);

    const int serial = ogg_page_serialno(&page);
    const bool begins = ogg_page_bos(&page) != 0;
    const LinkPlace place = PlaceInLink(begins);
    if (!TakeLink(place) || !TakeStream(serial, begins, start))
        return;
    // Whether vorbisfile looks for this page while it reads the link's headers: judged before
    // the page takes the link on.
    const bool headerSearch = !place.startsLink && link.FetchingHeaders();
    link.beginningsEnded = link.beginningsEnded || place.endsBeginnings;
    // vorbisfile needs the pages that begin the link's streams and those of the one it decodes;
    // it passes over the others, and is not shown them. It reads the page after those that begin
    // streams to find that they ended, and starts the link's audio past it when the headers
    // ended before: that page is shown wherever it belongs.
    const bool needed = begins || place.endsBeginnings || !link.found || serial == link.serial;
    if (!ShowOrPassOver(needed, start, previous))
        return;
    if (keepShown && shown.last)
    {
        if (place.startsLink)
            linkFirst.push_back(shownPages.size());
        const std::int64_t at = start - found.begin - hiddenBytes;
        shownPages.push_back({at, at + size, serial, begins, false, ogg_page_granulepos(&page) != -1, false});
    }
    // Shown after a page shown, the junk before it is what vorbisfile searches; after pages left
    // out, nothing (the pieces meet).
    if (headerSearch && shown.last &&
        !CheckHeaderSearch(start, previous.previousShown ? junkBefore : 0,
                           previous.previousShown && cutPattern >= start - junkBefore && cutPattern < start))
        return;
    if (link.headersRead && serial == link.serial)
        link.TakeAudioPage(page, place.endsBeginnings);
    ReadHeaders(page, serial, begins);
}

// What lies before the page at `start`: the file's first page begins the pages; after the last
// page, junk, priced at what searches back through it cost (false when past the bounds). The
// junk after this page starts.
bool OggPageWalk::TakeJunkBefore(std::int64_t start)
{
    if (pagesEnd < 0)
        found.begin = start;
    else if (start > pagesEnd && !CountJunkBefore(start))
        return false;
    junk = Junk();
    return true;
}

// A page that begins inside the one before it or across its end, or that holds what looks like
// the start of another stream; else `capture` is where a search from inside the page would
// start. `before`: where libogg's search for the page began in its buffer; `previousEnd`: where
// the page before it ends (taken before the steps that take this page move it).
OggPageWalk::Hidden OggPageWalk::CheckNothingHidden(const ogg_page& page, std::int64_t start, long size, int before,
                                                    std::int64_t previousEnd, std::size_t& capture)
{
    if (start < previousEnd)
    {
        // The search from the page before's capture found it: within that page, or across its
        // end (one whose checksum covers bytes after that page).
        const auto* bytes = page.header;
        fault = startAcrossHolder >= 0 && MayBeginStream(bytes, static_cast<std::size_t>(size)) &&
                        LooksLikeVorbisStart(bytes, static_cast<std::uint64_t>(size))
                    ? "its Ogg page at byte " + std::to_string(startAcrossHolder) +
                          " holds what looks like the start of another stream (a page hidden inside a page)"
                    : "its Ogg page at byte " + std::to_string(start) +
                          " begins inside the page before it (a page hidden inside or across pages)";
        return Hidden::Found;
    }
    capture = FindCaptureInside(page);
    if (capture >= static_cast<std::size_t>(size))
        return Hidden::Nothing;
    return JudgePatternsInside(page, start, capture, static_cast<std::size_t>(sync.fill - before));
}

// The capture patterns inside the page from `from` (whole, or cut by its end and going on after
// it), each judged once, before libogg's search from the page's capture checksums any (`held`:
// the bytes readable from the page's start), whatever their version and flags. A page wholly
// inside that looks like the first page of a Vorbis stream is refused (its checksum is not worked
// out). One whose page runs past this page's end is left to that search, which refuses any page
// it finds there (CheckNothingHidden). What libogg will checksum for each is counted first.
// NeedMore when a pattern's header and lacing values lie past what is held.
OggPageWalk::Hidden OggPageWalk::JudgePatternsInside(const ogg_page& page, std::int64_t start, std::size_t from,
                                                     std::size_t held)
{
    // libogg keeps a page's header and body one after the other, and what it read after them:
    // the patterns are read across that seam and past the body's end.
    const unsigned char* bytes = page.header;
    const std::size_t size = static_cast<std::size_t>(page.header_len + page.body_len);
    if (page.body != page.header + page.header_len || bytes < sync.data || held < size ||
        bytes + held != sync.data + sync.fill)
    {
        fault = "its Ogg pages cannot be read as one run of bytes (the page reader changed)";
        return Hidden::Found;
    }
    if (judged.page != start)
        judged = {start, from, 0};
    for (std::size_t at = std::max(from, judged.at); at < size; ++at)
    {
        const auto* found = static_cast<const unsigned char*>(std::memchr(bytes + at, 'O', size - at));
        if (!found)
            break;
        at = static_cast<std::size_t>(found - bytes);
        // A pattern "O", "Og" or "Ogg" at the page's end goes on in the bytes that follow it.
        const std::size_t left = size - at;
        const std::size_t readable = held - at;
        if (readable >= 4 && std::memcmp(found, "OggS", 4) != 0)
            continue;
        if (readable < kPageHeaderBytes || readable < kPageHeaderBytes + found[26])
        {
            if (ended) // the file ends inside its header: no page
                continue;
            judged.at = at;
            return Hidden::NeedMore;
        }
        const std::uint64_t claimed = ClaimedPageBytes(found, readable);
        const bool beginsStream = MayBeginStream(found, readable);
        if (claimed <= left && beginsStream && LooksLikeVorbisStart(found, claimed))
        {
            fault = "its Ogg page at byte " + std::to_string(start) +
                    " holds what looks like the start of another stream (a page hidden inside a page)";
            return Hidden::Found;
        }
        // A page the file ends inside libogg never checksums.
        if (claimed > readable && ended)
            continue;
        const std::int64_t at64 = start + static_cast<std::int64_t>(at);
        if (claimed > left && beginsStream)
        {
            startAcrossHolder = start;
            if (!CountStartAcross(claimed, at64))
                return Hidden::Found;
        }
        else if (!CountPastPageShare(claimed, size, at64))
        {
            return Hidden::Found;
        }
    }
    judged = Judged();
    return Hidden::Nothing;
}

// What libogg checksums for the other patterns inside a page, counted before it does: up to
// kOggFalseBytesPerByte times the page's length is the page's share (text that mentions "OggS"
// in a comment stays within it), what they claim past it is bounded as false pages a search meets
// are. A page dense with patterns of any version or flags is refused within its first patterns.
bool OggPageWalk::CountPastPageShare(std::uint64_t claimed, std::size_t size, std::int64_t start)
{
    const std::uint64_t share = kOggFalseBytesPerByte * size;
    const std::uint64_t pastBefore = judged.claimed > share ? judged.claimed - share : 0;
    judged.claimed += claimed;
    const std::uint64_t pastNow = judged.claimed > share ? judged.claimed - share : 0;
    pastSharesInside += pastNow - pastBefore;
    const std::uint64_t most = kMostOggFalsePageBytes + static_cast<std::uint64_t>(start);
    if (pastSharesInside > most)
        fault = "it holds more of what looks like Ogg pages but is not inside its pages (capture patterns whose "
                "pages are damaged or made up), past " +
                std::to_string(kOggFalseBytesPerByte) + " times the bytes of the page each lies in, than " +
                std::to_string(kMostOggFalsePageBytes >> 10) + " KB beyond the bytes up to them: " +
                std::to_string(pastSharesInside) + " bytes by byte " + std::to_string(start);
    return fault.empty();
}

// What libogg's checksums of patterns that begin streams across the ends of their pages cost,
// counted before they are paid: a real file holds next to none (after text that mentions "OggS"
// comes another version), so they are bounded as false pages a search meets are.
bool OggPageWalk::CountStartAcross(std::uint64_t claimed, std::int64_t start)
{
    startsAcrossBytes += claimed;
    const std::uint64_t most = kMostOggFalsePageBytes + static_cast<std::uint64_t>(start);
    if (startsAcrossBytes > most)
        fault = "it holds more of what looks like the start of Ogg streams running past the pages it lies in "
                "(capture patterns whose pages are damaged or made up) than " +
                std::to_string(kMostOggFalsePageBytes >> 10) +
                " KB beyond the bytes up to them: " + std::to_string(startsAcrossBytes) + " bytes by byte " +
                std::to_string(start);
    return fault.empty();
}

// The junk between the last page and the one at `start`, priced at what searches back through it
// cost.
bool OggPageWalk::CountJunkBefore(std::int64_t start)
{
    const auto gap = static_cast<std::uint64_t>(start - pagesEnd);
    found.gapBytes += gap;
    found.gapStops += junk.stops;
    const auto steps = [] { return std::to_string(kOggSearchStepBytes >> 10) + " KB steps"; };
    if (gap > kMostOggGapBytes)
    {
        fault = "it holds more than " + std::to_string(kMostOggGapBytes >> 20) +
                " MB of junk between two of its Ogg pages";
        return false;
    }
    // Within one stretch's bound, neither product can overflow.
    const std::uint64_t searchSteps = (gap + kOggSearchStepBytes - 1) / kOggSearchStepBytes;
    found.gapSearchBytes += gap * searchSteps;
    found.gapSearchStops += junk.stops * searchSteps;
    found.gapSearchFalseBytes += junk.falseBytes * searchSteps;
    if (found.gapSearchBytes > kMostOggGapSearchBytes)
        fault = "it holds too much junk between its Ogg pages: its stretches' bytes, each times the " +
                steps() + " of a search back through it, pass " + std::to_string(kMostOggGapSearchBytes) +
                " (" + std::to_string(kMostOggGapBytes >> 20) + " MB in one stretch)";
    else if (found.gapSearchStops > kMostOggGapSearchStops)
        fault =
            "the junk between its Ogg pages holds too many \"O\" bytes (where a search for pages stops to "
            "look) for its length: their count times the " +
            steps() + " of a search back through it passes " + std::to_string(kMostOggGapSearchStops);
    else if (found.gapSearchFalseBytes > kMostOggGapSearchFalseBytes)
        fault =
            "the junk between its Ogg pages holds too much of what looks like Ogg pages but is not for its "
            "length: what those claim, times the " +
            steps() + " of a search back through it, passes " + std::to_string(kMostOggGapSearchFalseBytes);
    return fault.empty();
}

// The first page that begins a stream after pages that do not begins the next link; the first
// that does not after pages that do ends the run of beginnings.
OggPageWalk::LinkPlace OggPageWalk::PlaceInLink(bool begins)
{
    const LinkPlace place{begins && !previousBegins, !begins && previousBegins};
    previousBegins = begins;
    return place;
}

// A page that starts a link ends the one before.
bool OggPageWalk::TakeLink(LinkPlace place)
{
    if (!place.startsLink)
        return true;
    fault = FinishLink(true);
    if (fault.empty() && ++found.links > kMostOggLinks)
        fault = "it chains more than " + std::to_string(kMostOggLinks) + " links";
    if (!fault.empty())
        return false;
    link = LinkStream();
    return true;
}

// vorbisfile finds where a link ends by the serial numbers the link that started it began: its
// search (a bisection over the rest of the file) takes any page of those numbers, wherever it
// lies, for more of that link, and starts the next at the first page of another number after
// one. A link that begins the same streams as an earlier one it may read as more of that one. One
// that begins an earlier link's Vorbis stream beside others it would read as two links, or decode
// another stream than the one the walk picked. One that begins only other streams an earlier link
// began beside new ones it reads as the walk does unless its search lands on a page of such a
// stream past where a link begins: that search is run over the pages shown once the walk ends.
// `more`: another link follows.
std::string OggPageWalk::FinishLink(bool more)
{
    const int index = found.links - 1;
    if (keepShown && index >= 0)
        linkDecoded.push_back(link.found ? link.serial : -1);
    std::vector<int> serials = link.serials;
    std::sort(serials.begin(), serials.end());
    std::size_t earlier = linkSerialSets.size();
    bool mixed = false;
    bool vorbisAgain = false;
    for (const int serial : serials)
    {
        const auto known = serialSet.find(serial);
        const std::size_t set = known == serialSet.end() ? linkSerialSets.size() : known->second;
        mixed = mixed || (serial != serials.front() && set != earlier);
        vorbisAgain = vorbisAgain || (known != serialSet.end() && vorbisSerials.count(serial) != 0);
        earlier = set;
    }
    if (serials.empty())
    {
    }
    else if (earlier == linkSerialSets.size() && !mixed)
    {
        for (const int serial : serials)
            serialSet.emplace(serial, linkSerialSets.size());
        linkSerialSets.push_back(std::move(serials));
    }
    else if (vorbisAgain && (mixed || linkSerialSets[earlier] != serials))
    {
        return "its link " + std::to_string(index) +
               " begins streams an earlier link began beside others (the decoder's search for links may start one inside it)";
    }
    else if (mixed || linkSerialSets[earlier] != serials)
    {
        searchJudged = true;
        for (const int serial : serials)
            serialSet.emplace(serial, linkSerialSets.size());
        linkSerialSets.push_back(std::move(serials));
    }
    return link.Finish(index, more, found.frames);
}

// Run when a link begins streams an earlier link began beside others: the first link vorbisfile's
// search misplaces is refused.
std::string OggPageWalk::JudgeLinkSearch() const
{
    const int misfound = MisfoundLink(shownPages, linkFirst, linkDecoded);
    if (misfound < 0)
        return {};
    return "its link " + std::to_string(misfound) +
           " is not found where it begins by the decoder's search for links, which lands on a page of a stream an "
           "earlier link began (it would start a link inside one)";
}

// vorbisfile tells links apart by the streams they begin: a page of a stream its link did not
// begin it takes for the start of the next link, and gives the file up there (losing what it had
// built), as it does a link that begins a stream twice.
bool OggPageWalk::TakeStream(int serial, bool begins, std::int64_t start)
{
    const bool known = std::find(link.serials.begin(), link.serials.end(), serial) != link.serials.end();
    if (begins && known)
        fault = "its Ogg stream " + std::to_string(serial) + " begins twice in one link";
    else if (begins && link.serials.size() >= kMostOggStreamsAtOnce)
        fault = "it begins more than " + std::to_string(kMostOggStreamsAtOnce) + " Ogg streams in one link";
    else if (!begins && !known && found.links > 0)
        fault = "its Ogg page at byte " + std::to_string(start) + " belongs to no stream its link began";
    if (!fault.empty())
        return false;
    if (begins)
        link.serials.push_back(serial);
    return true;
}

// vorbisfile reads a link after the first, from its first page, page by page until its headers
// end, looking for each page within kVorbisfileHeaderSearchBytes of the page before (in what it is
// shown); past them it gives the whole file up half-way through its search for links, losing what
// it had read of the links before. A capture pattern whose page runs past the file's end stops
// that search too: libogg waits for the rest, and the file ends. Its first link it gives up
// cleanly, and reports on itself.
bool OggPageWalk::CheckHeaderSearch(std::int64_t start, std::int64_t searched, bool cutBefore)
{
    if (found.links > 1 && cutBefore)
        fault = "its link " + std::to_string(found.links - 1) + " holds, before its page at byte " +
                std::to_string(start) + ", what looks like an Ogg page running past the end of the file while its "
                "headers are read (the decoder waits for the rest there; damaged)";
    else if (found.links > 1 && searched >= kVorbisfileHeaderSearchBytes)
        fault = "its link " + std::to_string(found.links - 1) + " holds " + std::to_string(searched) +
                " bytes without an Ogg page before its page at byte " + std::to_string(start) +
                " while its headers are read (the decoder looks " + std::to_string(kVorbisfileHeaderSearchBytes) +
                " bytes ahead for each; damaged)";
    return fault.empty();
}

// A search through the file as it is reads what a pattern at `start` claims, to `reach`; one
// shown the file up to the last page must read the same bytes, if the pattern begins before that
// page ends: no run of pages is left out before `reach`.
void OggPageWalk::ExtendReach(std::int64_t start, std::int64_t reach)
{
    if (start < shown.end)
        shown.reach = std::max(shown.reach, reach);
    else
        shown.gapReach = std::max(shown.gapReach, reach);
}

// A page vorbisfile does not need is left out with the run it starts, unless a false page shown
// reaches past where the run would begin, or the pieces are all used. A page shown checks the
// false pages a search meets up to it.
bool OggPageWalk::ShowOrPassOver(bool needed, std::int64_t start, BeforePage before)
{
    if (!needed && (shown.hiding || (shown.reach <= shown.end && found.pieces.size() + 1 < kMostOggPieces)))
    {
        if (!shown.hiding)
            found.pieces.push_back({shown.pieceBegin, shown.end - shown.pieceBegin});
        shown.hiding = true;
        shown.last = false;
        ++found.hiddenPages;
        return true;
    }
    if (shown.hiding || shown.pieceBegin < 0)
    {
        // What lay since the last page shown is left out with the run.
        if (shown.hiding && !found.pieces.empty())
            hiddenBytes += start - (found.pieces.back().begin + found.pieces.back().size);
        shown.pieceBegin = start;
    }
    else
    {
        shown.reach = std::max(shown.reach, shown.gapReach);
    }
    if (before.previousShown)
    {
        met.betweenShown += before.junkFalseBytes;
        CheckFalsePagesMet(start);
    }
    shown.hiding = false;
    shown.last = true;
    shown.gapReach = 0;
    shown.end = pagesEnd;
    return fault.empty();
}

// Every stream's beginning page goes into its stream, whichever the link decodes (the headers of
// each are read, their bytes held counted); the first whose beginning vorbisfile takes is the
// one it decodes.
void OggPageWalk::TakeBeginning(StreamHeaders& headers, ogg_page& page)
{
    const BeginningPage beginning = TakeBeginningPage(headers.stream, page);
    if (beginning == BeginningPage::Decodable)
    {
        vorbisSerials.insert(headers.serial);
        if (keepShown && shown.last)
            shownPages.back().vorbis = true;
    }
    if (beginning == BeginningPage::Decodable && !link.found)
    {
        link.found = true;
        link.serial = headers.serial;
    }
}

// The header packets of the streams a link begins, read as vorbisfile reads them; the setup
// header of the stream it decodes is checked.
void OggPageWalk::ReadHeaders(ogg_page& page, int serial, bool begins)
{
    auto headers = std::find_if(reading.begin(), reading.end(),
                                [&](const std::unique_ptr<StreamHeaders>& s) { return s->serial == serial; });
    if (begins)
    {
        // vorbisfile would read on into the stream it began: which packet is its setup header
        // would then depend on where it began.
        if (headers != reading.end())
        {
            fault = "its Ogg stream " + std::to_string(serial) + " begins again before its headers end";
            return;
        }
        if (reading.size() >= kMostOggStreamsAtOnce)
        {
            fault = "it begins more than " + std::to_string(kMostOggStreamsAtOnce) + " Ogg streams at once";
            return;
        }
        reading.push_back(std::make_unique<StreamHeaders>(serial));
        headers = reading.end() - 1;
        if (!(*headers)->ready)
        {
            fault = "there is not enough memory to read its pages";
            return;
        }
        TakeBeginning(**headers, page);
    }
    else if (headers == reading.end())
    {
        return;
    }
    // A page libogg refuses (another version) is skipped by vorbisfile too.
    else if (ogg_stream_pagein(&(*headers)->stream, &page) != 0)
    {
        return;
    }
    bool done = false;
    ogg_packet packet;
    for (int out; !done && fault.empty() && (out = ogg_stream_packetout(&(*headers)->stream, &packet)) != 0;)
    {
        // A gap among the headers: vorbisfile refuses the stream itself.
        done = out < 0 || TakeHeaderPacket(*headers, packet, page);
    }
    if (done)
        reading.erase(headers);
    CheckHeaderBytesHeld();
}

// Takes the next header packet of a stream; true when its headers are done with.
bool OggPageWalk::TakeHeaderPacket(std::unique_ptr<StreamHeaders>& headers, const ogg_packet& packet,
                                   const ogg_page& page)
{
    StreamHeaders& stream = *headers;
    const bool decoded = link.found && stream.serial == link.serial;
    ++stream.packets;
    if (stream.packets == 1)
    {
        if (packet.bytes < 7 || std::memcmp(packet.packet, "\x01vorbis", 7) != 0)
            return true;
        if (packet.bytes >= 30)
        {
            stream.channels = packet.packet[11];
            stream.blockSizes[0] = 1L << (packet.packet[28] & 15);
            stream.blockSizes[1] = 1L << (packet.packet[28] >> 4);
        }
        if (decoded)
            link.headersTaken = IsVorbisIdentification(packet);
        // vorbisfile reports on its first link itself, losing nothing; a later link's headers it
        // reads in its search for links.
        if (decoded && link.headersTaken && found.links > 1)
        {
            link.libvorbis = std::make_unique<LibvorbisHeaders>();
            link.headersTaken = link.libvorbis->Take(packet);
            link.identification.assign(packet.packet, packet.packet + packet.bytes);
        }
        return false;
    }
    if (stream.packets == 2)
    {
        if (decoded)
            link.headersTaken = link.headersTaken && IsVorbisComment(packet) &&
                                (!link.libvorbis || link.libvorbis->Take(packet));
        return false;
    }
    if (stream.packets != 3)
        return false;
    // vorbisfile unpacks the setup header of the stream it decodes alone; it passes over the
    // others, bounded here by the bytes held while they are read.
    if (!decoded)
        return true;
    fault = budget.Add(found.links - 1, packet.packet, static_cast<std::size_t>(packet.bytes), &link.setup,
                       stream.channels);
    // Within the bounds, libvorbis itself judges the rest: it unpacks the header as vorbisfile will.
    // What it takes depends on these two packets alone: a chain's links, all from one encoder at
    // one setting, are unpacked once (a stream recorder's 512 links cost 40 % more to open).
    if (fault.empty() && link.libvorbis && link.headersTaken &&
        !(link.identification == takenIdentification &&
          std::equal(packet.packet, packet.packet + packet.bytes, takenSetup.begin(), takenSetup.end())))
    {
        if (!link.libvorbis->Take(packet))
        {
            fault = "its Vorbis setup header is one the decoder refuses (link " + std::to_string(found.links - 1) + ")";
        }
        else
        {
            takenIdentification = std::move(link.identification);
            takenSetup.assign(packet.packet, packet.packet + packet.bytes);
        }
    }
    link.libvorbis.reset();
    // vorbisfile counts the link's first frames in the stream it read the headers from: the
    // packets left on this page come first.
    link.headersRead = true;
    link.lastGranule = ogg_page_granulepos(&page);
    link.setupOnBeginningPage = ogg_page_bos(&page) != 0;
    link.counting = std::move(headers);
    if (keepShown && shown.last)
        shownPages.back().setupEnds = true;
    return true;
}

void OggPageWalk::CheckHeaderBytesHeld()
{
    std::size_t held = 0;
    for (const std::unique_ptr<StreamHeaders>& other : reading)
        held += static_cast<std::size_t>(other->stream.body_fill - other->stream.body_returned);
    if (fault.empty() && held > kMostVorbisHeaderBytes)
        fault = "its Vorbis headers take more than " + std::to_string(kMostVorbisHeaderBytes >> 20) + " MB";
}

// The last piece shown ends at the last page shown, or past it at the end of a false page that
// begins before it (within what the file holds).
void OggPageWalk::EndShown()
{
    if (shown.pieceBegin < 0)
        return;
    found.end =
        std::min(shown.hiding ? shown.end : std::max(shown.end, shown.reach), bufferStart + sync.fill);
    if (!shown.hiding)
        found.pieces.push_back({shown.pieceBegin, found.end - shown.pieceBegin});
}

} // namespace

std::string FindUnsafeOggVorbisHeaders(std::FILE* file, OggFileLayout* layout)
{
    const long start = std::ftell(file);
    OggPageWalk walk(file, false);
    std::string fault = walk.Walk(layout);
    if (!fault.empty() || !walk.NeedsSearchRun())
        return fault;
    // Rare enough to be walked twice, the second time keeping the pages shown: a real file keeps
    // none of them.
    if (start < 0 || std::fseek(file, start, SEEK_SET) != 0)
        return "its links begin streams an earlier link began beside others, and it cannot be read again to "
               "follow the decoder's search for links";
    return OggPageWalk(file, true).Walk(layout);
}
