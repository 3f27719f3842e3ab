#include "sound/Sound_VorbisfileStreams.h"

#include <vorbis/codec.h>

bool StartOggStream(ogg_stream_state& stream, int serial)
{
    if (ogg_stream_init(&stream, serial) != 0)
        return false;
    // Unlike ogg_stream_init alone, takes the next page's number as the first, whatever it is.
    ogg_stream_reset_serialno(&stream, serial);
    return true;
}

BeginningPage TakeBeginningPage(ogg_stream_state& stream, ogg_page& beginning)
{
    if (ogg_stream_pagein(&stream, &beginning) != 0)
        return BeginningPage::Refused;
    // vorbisfile takes the packet out; a peek leaves it for the reader of the headers.
    ogg_packet first;
    return ogg_stream_packetpeek(&stream, &first) > 0 && vorbis_synthesis_idheader(&first) != 0
               ? BeginningPage::Decodable
               : BeginningPage::NotVorbis;
}
