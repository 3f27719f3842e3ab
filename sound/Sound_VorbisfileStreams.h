#pragma once
// Logical streams read as vorbisfile (1.3.7) reads them. Every reader of an Ogg file that must
// agree with vorbisfile about a stream (the page walk, the recheck after the open) starts its
// streams and picks the one a link decodes through these two calls.

#include <ogg/ogg.h>

// Starts `stream` (not yet initialised) for `serial` as vorbisfile does: its first page may carry
// any page number. A stream begun with ogg_stream_init alone expects page 0 and marks a gap before
// any other, which vorbisfile never sees. False when there is no memory for it. vorbisfile never
// starts a link's stream again after its headers: the packets left on the page that ends the setup
// header are the first it counts of the link's first frames.
bool StartOggStream(ogg_stream_state& stream, int serial);

// What a stream's beginning page, taken alone into a stream just started, says of the stream.
enum class BeginningPage
{
    Refused,    // libogg refuses the page (another version): the stream gets nothing from it
    NotVorbis,  // its first packet is no Vorbis beginning vorbisfile takes
    Decodable,  // vorbisfile decodes this stream, if it decodes no stream before it in the link
};

// vorbisfile's rule for the stream it decodes in a link: the first stream whose beginning page,
// taken alone into a stream just started, gives at once a packet that carries libogg's
// beginning-of-stream mark and passes vorbis_synthesis_idheader. A first page also flagged
// "continued" loses its first packet and the mark, so such a stream is never the one.
// Takes `beginning` (the stream's first page) into `stream`, just started for its serial. The
// packet is left in `stream`, to be read as the stream's first.
BeginningPage TakeBeginningPage(ogg_stream_state& stream, ogg_page& beginning);
