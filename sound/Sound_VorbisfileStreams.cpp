#include "sound/Sound_VorbisfileStreams.h"

#include <vorbis/codec.h>

bool StartOggStream(ogg_stream_state& stream, int serial)
{
    if (ogg_stream_init(&stream, serial) != 0)
        return false;
    StartOggStreamAgain(stream, serial);
    return true;
}

void StartOggStreamAgain(ogg_stream_state& stream, int serial)
{
    // Unlike ogg_stream_init, takes the next page's number as the first, whatever it is.
    ogg_stream_reset_serialno(&stream, serial);
}

bool TakeBeginningPage(ogg_stream_state& stream, ogg_page& beginning)
{
    if (ogg_stream_pagein(&stream, &beginning) != 0)
        return false;
    // vorbisfile takes the packet out; a peek leaves it for the reader of the headers.
    ogg_packet first;
    return ogg_stream_packetpeek(&stream, &first) > 0 && vorbis_synthesis_idheader(&first) != 0;
}
