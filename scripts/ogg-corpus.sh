#!/usr/bin/env bash
# Real Ogg Vorbis files from every encoder on the machine (oggenc at several qualities, channel
# counts and rates, ffmpeg's libvorbis and its own encoder, sox, GStreamer's vorbisenc, the
# engine's converter), with what real files carry around their pages (ID3v1, APEv2, ID3v2 small
# and with a picture of hundreds of KB, zero padding and a line of text at either end), chained
# by concatenation, damaged the ways copies are, one whose last page ends in "O", sound beside
# video (Theora) as video tools mux it, comments that mention a capture pattern (one ending a
# page with it), and a stream recorder's chains of 100 and 400 links. Two builds
# of the sound module decode each file through tools/ogg_probe, and every line must agree: the
# result code, the bytes of PCM and their hash, opened, loaded whole and streamed. Files with
# more than 64 KB before their first page were refused before the check that shows vorbisfile
# only the pages; they must decode as the same file without what comes before.
#
#   scripts/ogg-corpus.sh make <folder>                         writes <folder>/files
#   scripts/ogg-corpus.sh probe <source tree> <Release build> <out>   builds the probe against
#       another tree's sound module (one older than the check: no walk figures)
#   scripts/ogg-corpus.sh compare <folder> <old probe> <new probe>    decodes and compares: each
#       file whose lines or refusal lines differ, why, and what each build's walk found in it
#
# The probe of this tree: cmake --build build/release --target ogg_probe.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

make_corpus() {
    local out=$1/files work=$1/work probe=${2:-$here/build/release/tools/ogg_probe/ogg_probe}
    rm -rf "$out" "$work"
    mkdir -p "$out" "$work"
    cd "$work"
    # Music-like input: noise under two tones, with a fade, so every block type is used.
    local rates="8000 11025 22050 44100 48000 96000"
    for rate in $rates; do
        for channels in 1 2 6; do
            sox -q -n -r $rate -c $channels -b 16 in_${rate}_$channels.wav synth 2 pinknoise synth 2 sine mix 440 \
                fade 0.1 2 0.3 vol 0.5
        done
    done
    for frames in 0 1 100 3000; do
        python3 - "$frames" <<'EOF'
import struct, sys, math
n = int(sys.argv[1])
data = b''.join(struct.pack('<hh', int(9000 * math.sin(i / 7)), int(9000 * math.cos(i / 5))) for i in range(n))
fmt = struct.pack('<HHIIHH', 1, 2, 44100, 44100 * 4, 4, 16)
open('short_%d.wav' % n, 'wb').write(b'RIFF' + struct.pack('<I', 36 + len(data)) + b'WAVE' + b'fmt ' +
                                      struct.pack('<I', 16) + fmt + b'data' + struct.pack('<I', len(data)) + data)
EOF
    done

    # Every encoder.
    for rate in $rates; do
        for channels in 1 2 6; do
            for quality in -1 3 10; do
                oggenc -Q -q $quality in_${rate}_$channels.wav -o "$out/oggenc_q${quality}_${channels}ch_$rate.ogg"
            done
        done
    done
    for input in in_44100_2 in_22050_1 in_48000_6 short_0 short_1 short_100 short_3000; do
        oggenc -Q -q 4 $input.wav -o "$out/oggenc_$input.ogg"
        ffmpeg -v error -y -i $input.wav -c:a libvorbis -q:a 3 "$out/ffmpeg_libvorbis_$input.ogg"
        sox $input.wav "$out/sox_$input.ogg" || true
        timeout 60 gst-launch-1.0 -q filesrc location=$input.wav ! wavparse ! audioconvert ! vorbisenc ! oggmux ! \
            filesink location="$out/gstreamer_$input.ogg" || true
        for preset in 0 2 4; do
            "$probe" convert $preset $input.wav "$out/converter_${preset}_$input.ogg" || true
        done
    done
    # ffmpeg's own encoder: stereo only, and an empty input it encodes without end.
    for input in in_44100_2 in_22050_2 in_8000_2 short_1 short_100 short_3000; do
        ffmpeg -v error -y -i $input.wav -c:a vorbis -strict -2 "$out/ffmpeg_vorbis_$input.ogg"
    done
    # GStreamer writes nothing for an empty input.
    find "$out" -size 0 -delete

    # A real file whose last page ends in "O" (0x4F), as about one in 256 does.
    cp "$here/sound/tests/data/ogg_16416_bytes_last_page_ends_in_O.ogg" "$out/oggenc_last_page_ends_in_O.ogg"
    # vorbiscomment's lines that mention "OggS" ending a page with those bytes (one layout in 38).
    cp "$here/sound/tests/data/ogg_87406_bytes_vorbiscomment_2000_lines_page_ends_in_OggS.ogg" \
        "$out/vorbiscomment_2000_lines_page_ends_in_OggS.ogg"
    # A page ending in "OggS", a page whose checksum makes that pattern claim past the file's end,
    # and a last page made so that the pattern and its first bytes are a page (tools: mkforge2.py).
    cp "$here/sound/tests/data/ogg_75882_bytes_page_ending_in_OggS_then_a_cut_page_then_a_forged_one.ogg" \
        "$out/forged_page_after_a_pattern_cut_by_the_end.ogg"
    cp "$here/sound/tests/data/ogg_78616_bytes_cut_page_then_a_forged_one_states_189408124883815_frames.ogg" \
        "$out/forged_page_after_a_pattern_cut_by_the_end_met_by_a_search.ogg"

    # A picture of a few hundred KB for an ID3v2 tag.
    ffmpeg -v error -y -f lavfi -i "color=c=gray:s=900x900,noise=alls=100:allf=t" -frames:v 1 -q:v 2 picture.jpg

    # Tags, padding and text around real files.
    python3 - "$out" picture.jpg <<'EOF'
import os, struct, sys
out, picture = sys.argv[1], open(sys.argv[2], 'rb').read()
def syncsafe(n):
    return bytes([(n >> 21) & 127, (n >> 14) & 127, (n >> 7) & 127, n & 127])
def id3v2(frames):
    body = b''
    for fid, data in frames:
        body += fid + struct.pack('>I', len(data)) + b'\0\0' + data
    return b'ID3\x03\x00\x00' + syncsafe(len(body)) + body
def id3v1():
    return b'TAG' + b'Title'.ljust(30, b'\0') + b'Artist'.ljust(30, b'\0') + b'Album'.ljust(30, b'\0') + \
        b'2024' + b'Comment'.ljust(30, b'\0') + b'\x0c'
def apev2():
    items = b''
    for key, value in ((b'Title', b'A title'), (b'Artist', b'An artist')):
        items += struct.pack('<II', len(value), 0) + key + b'\0' + value
    size = len(items) + 32
    header = b'APETAGEX' + struct.pack('<IIII', 2000, size, 2, 0xA0000000) + b'\0' * 8
    footer = b'APETAGEX' + struct.pack('<IIII', 2000, size, 2, 0x80000000) + b'\0' * 8
    return header + items + footer
small = id3v2([(b'TIT2', b'\0A title')])
big = id3v2([(b'TIT2', b'\0A title'), (b'APIC', b'\0image/jpeg\0\x03\0' + picture)])
text = b'Recorded at home, 2024\n'
variants = {
    'id3v1': (b'', id3v1()), 'apev2': (b'', apev2()), 'apev2_id3v1': (b'', apev2() + id3v1()),
    'id3v2': (small, b''), 'id3v2_picture': (big, b''), 'zeros_4k_after': (b'', b'\0' * 4096),
    'zeros_100k_after': (b'', b'\0' * 102400), 'zeros_4k_before': (b'\0' * 4096, b''),
    'zeros_100k_before': (b'\0' * 102400, b''), 'text_after': (b'', text), 'text_before': (text, b''),
}
bases = [f for f in sorted(os.listdir(out)) if f.endswith('.ogg') and (
    f.startswith(('oggenc_in_44100_2', 'ffmpeg_libvorbis_in_44100_2', 'ffmpeg_vorbis_in_44100_2', 'sox_in_22050_1',
                  'gstreamer_in_44100_2', 'converter_2_in_44100_2', 'oggenc_last_page_ends_in_O',
                  'oggenc_q-1_1ch_8000', 'oggenc_short_1')))]
for base in bases:
    data = open(os.path.join(out, base), 'rb').read()
    for name, (before, after) in variants.items():
        lead = '_lead64k' if len(before) > 65536 else ''
        open(os.path.join(out, base[:-4] + '__' + name + lead + '.ogg'), 'wb').write(before + data + after)
# Chained by concatenation: the same layout, other layouts, a tag between links, many short links.
def read(name):
    return open(os.path.join(out, name), 'rb').read()
chains = {
    'chain_same_layout': ['oggenc_q3_2ch_44100.ogg', 'oggenc_q10_2ch_44100.ogg', 'sox_in_44100_2.ogg'],
    'chain_other_layouts': ['oggenc_q3_1ch_22050.ogg', 'oggenc_q3_2ch_44100.ogg', 'oggenc_q3_6ch_48000.ogg'],
    'chain_encoders': ['ffmpeg_libvorbis_in_44100_2.ogg', 'converter_2_in_44100_2.ogg', 'oggenc_in_44100_2.ogg'],
}
for name, parts in chains.items():
    open(os.path.join(out, name + '.ogg'), 'wb').write(b''.join(read(p) for p in parts))
open(os.path.join(out, 'chain_tag_between.ogg'), 'wb').write(
    read('oggenc_in_44100_2.ogg') + id3v1() + small + read('sox_in_44100_2.ogg'))
open(os.path.join(out, 'chain_picture_between.ogg'), 'wb').write(
    read('oggenc_in_44100_2.ogg') + big + read('sox_in_44100_2.ogg'))
# A stream recorder's file: a link a song, each its own serial.
def with_serial(data, serial):
    import zlib
    pages, at = [], 0
    while at < len(data):
        end = at + 27 + data[at + 26] + sum(data[at + 27:at + 27 + data[at + 26]])
        page = bytearray(data[at:end])
        page[14:18] = struct.pack('<I', serial)
        page[22:26] = b'\0\0\0\0'
        page[22:26] = struct.pack('<I', ogg_crc(bytes(page)))
        pages.append(bytes(page))
        at = end
    return b''.join(pages)
def ogg_crc(data):
    crc = 0
    for byte in data:
        crc ^= byte << 24
        for _ in range(8):
            crc = ((crc << 1) ^ 0x04C11DB7 if crc & 0x80000000 else crc << 1) & 0xFFFFFFFF
    return crc
song = read('oggenc_q3_2ch_44100.ogg')
for links in (100, 400):
    open(os.path.join(out, 'chain_recorder_%d_links.ogg' % links), 'wb').write(
        b''.join(with_serial(song, 0x10000 + i) for i in range(links)))
open(os.path.join(out, 'chain_40_short_links.ogg'), 'wb').write(
    b''.join(read(['oggenc_short_3000.ogg', 'sox_short_3000.ogg', 'converter_0_short_3000.ogg',
                   'oggenc_short_1.ogg'][i % 4]) for i in range(40)))
# Damaged the ways copies are: bytes changed in pages, cut short, a cut copy followed by another.
import random
random.seed(7)
whole = read('oggenc_q3_2ch_44100.ogg')
for flips in (1, 5, 40):
    damaged = bytearray(whole)
    for _ in range(flips):
        damaged[random.randrange(200, len(damaged))] ^= 1 << random.randrange(8)
    open(os.path.join(out, 'damaged_%d_flips.ogg' % flips), 'wb').write(bytes(damaged))
open(os.path.join(out, 'damaged_cut.ogg'), 'wb').write(whole[:len(whole) * 2 // 3])
open(os.path.join(out, 'damaged_cut_then_whole.ogg'), 'wb').write(whole[:len(whole) * 2 // 3] + read('sox_in_44100_2.ogg'))
open(os.path.join(out, 'damaged_zeroed_block.ogg'), 'wb').write(whole[:20000] + b'\0' * 8192 + whole[28192:])
EOF

    # Sound beside video, as video tools mux it: one page a packet with the video outlasting the
    # sound (ffmpeg -page_duration 1), the sound outlasting the video, both as long; chained by
    # concatenation, the video's tail in a link before the last.
    local ff="ffmpeg -v error -y -nostdin"
    $ff -f lavfi -i "color=c=black:s=16x16:r=50:d=600" -f lavfi -i "sine=f=440:d=1" \
        -c:v libtheora -c:a libvorbis -page_duration 1 "$out/ffmpeg_theora_video_outlasts_audio.ogg"
    $ff -f lavfi -i "color=c=black:s=16x16:r=50:d=60" -f lavfi -i "sine=f=440:d=1" \
        -c:v libtheora -c:a libvorbis -page_duration 1 "$out/ffmpeg_theora_video_outlasts_audio_60s.ogg"
    $ff -f lavfi -i "color=c=black:s=16x16:r=50:d=1" -f lavfi -i "sine=f=440:d=60" \
        -c:v libtheora -c:a libvorbis -page_duration 1 "$out/ffmpeg_theora_audio_outlasts_video.ogg"
    $ff -f lavfi -i "color=c=black:s=16x16:r=50:d=5" -f lavfi -i "sine=f=440:d=5" \
        -c:v libtheora -c:a libvorbis "$out/ffmpeg_theora_vorbis_same_length.ogg"
    oggenc -Q -q 4 -s 4242 in_44100_1.wav -o mono_a.ogg
    oggenc -Q -q 4 -s 4343 in_44100_1.wav -o mono_b.ogg
    cat "$out/ffmpeg_theora_video_outlasts_audio_60s.ogg" mono_a.ogg >"$out/chain_video_tail_then_oggenc.ogg"
    cat mono_a.ogg "$out/ffmpeg_theora_video_outlasts_audio_60s.ogg" mono_b.ogg \
        >"$out/chain_oggenc_video_tail_oggenc.ogg"
    if gst-inspect-1.0 theoraenc >/dev/null 2>&1; then
        timeout 300 gst-launch-1.0 -q -e oggmux name=mux ! filesink location="$out/gstreamer_theora_video_outlasts_audio.ogg" \
            videotestsrc pattern=black num-buffers=3000 ! video/x-raw,width=16,height=16,framerate=50/1 ! \
            theoraenc ! queue ! mux. audiotestsrc wave=sine freq=440 samplesperbuffer=441 num-buffers=100 ! \
            audio/x-raw,rate=44100,channels=1 ! audioconvert ! vorbisenc ! queue ! mux. || true
    fi
    # Comment lines that mention a capture pattern in their text, as vorbiscomment -a adds them.
    for lines in 150 1000; do
        seq 1 $lines | sed 's/.*/COMMENT=take & recorded to OggS/' >comments_$lines.txt
        vorbiscomment -a "$out/oggenc_in_44100_2.ogg" "$out/vorbiscomment_${lines}_lines_mention_OggS.ogg" \
            -c comments_$lines.txt
    done
    cd - >/dev/null
    echo "$(ls "$out" | wc -l) files in $out"
}

build_probe() {
    local tree=$1 build=$2 output=$3
    clang++ -std=c++20 -O2 -DOGG_PROBE_WITHOUT_WALK -I"$tree" $(pkg-config --cflags openal vorbisfile) \
        "$here/tools/ogg_probe/OggProbeMain.cpp" -o "$output" \
        -Xlinker --undefined=EmberholdGlobalOperatorsAnchor -Xlinker --undefined=EmberholdThreadManagerAnchor \
        "$build/sound/testing/libeh_sound_testing.a" "$build/sound/libeh_sound.a" "$build/math/libeh_math.a" \
        "$build/pal/libeh_pal.a" "$build/core/libeh_core.a" -lSDL2 -lpng16 -ljpeg -lstb -lX11 \
        $(pkg-config --libs openal vorbisfile vorbisenc vorbis ogg) -llua5.1-c++ -lpthread
}

# Why a file's lines differ, in one line: refused now or no longer (with the refusal line), or
# the same answers with other PCM or another refusal line.
why_differs() {
    local expected=$1 actual=$2
    local was now
    was=$(grep -c " code=0 " <<<"$expected" || true)
    now=$(grep -c " code=0 " <<<"$actual" || true)
    if [ "$was" -gt "$now" ]; then
        echo "refused now: $(grep -m1 '^Refused' <<<"$actual" || echo '(no line)')"
    elif [ "$was" -lt "$now" ]; then
        echo "loads now, refused before: $(grep -m1 '^Refused' <<<"$expected" || echo '(no line)')"
    elif [ "$(grep -v '^Refused' <<<"$expected")" != "$(grep -v '^Refused' <<<"$actual")" ]; then
        echo "the same results with other PCM or lengths"
    else
        echo "another refusal line"
    fi
}

compare() {
    local folder=$1 old=$2 new=$3
    export ALSOFT_DRIVERS=null EMBERHOLD_NO_MESSAGE_BOXES=1
    local files=("$folder"/files/*.ogg) same=0 now=0 differ=0
    local differing=()
    for file in "${files[@]}"; do
        local expected actual plain
        # The refusal lines (on the error stream) are compared too.
        expected=$("$old" all "$file" 2>&1) || expected+=" (the probe failed)"
        actual=$("$new" all "$file" 2>&1) || actual+=" (the probe failed)"
        if [ "$expected" = "$actual" ]; then
            same=$((same + 1))
            continue
        fi
        # Refused before for what lies before the first page: as the file without it.
        plain=${file%%__*}.ogg
        if [[ $file == *_lead64k.ogg ]] && ! grep -q "code=0" <<<"$expected"; then
            expected=$("$old" all "$plain" 2>/dev/null | sed "s|$plain|$file|") || true
            if [ "$expected" = "$actual" ]; then
                now=$((now + 1))
                continue
            fi
        fi
        differ=$((differ + 1))
        differing+=("$file")
        echo "DIFFERS $file: $(why_differs "$expected" "$actual")"
        # diff answers 1 for a difference, which must not end the comparison.
        diff <(echo "$expected") <(echo "$actual") | sed 's/^/    /' || true
        # What each build's check before vorbisfile found (an old one without the check has none).
        echo "    walk before: $("$old" walk "$file" 2>&1 | head -n 1 || true)"
        echo "    walk now:    $("$new" walk "$file" 2>&1 | head -n 1 || true)"
    done
    echo "${#files[@]} files: $same decode as before, $now load now (refused before: over 64 KB before the first page), $differ differ"
    for file in "${differing[@]}"; do
        echo "differs: $file"
    done
    # What the check before vorbisfile found in them: the largest figures against its bounds.
    "$new" walk "${files[@]}" | awk '
        { for (i = 1; i <= NF; ++i) { split($i, kv, "="); v[kv[1]] = kv[2] } }
        v["links"] + 0 > links { links = v["links"] + 0; linksFile = $2 }
        v["false_page_bytes"] + 0 > bytes { bytes = v["false_page_bytes"] + 0; bytesFile = $2 }
        v["gap_bytes"] + 0 > gap { gap = v["gap_bytes"] + 0; gapFile = $2 }
        v["gap_stops"] + 0 > stops { stops = v["gap_stops"] + 0; stopsFile = $2 }
        v["gap_search_bytes"] + 0 > sbytes { sbytes = v["gap_search_bytes"] + 0; sbytesFile = $2 }
        v["gap_search_stops"] + 0 > search { search = v["gap_search_stops"] + 0; searchFile = $2 }
        v["gap_search_false_bytes"] + 0 > sfalse { sfalse = v["gap_search_false_bytes"] + 0; sfalseFile = $2 }
        / refused: / { print "refused by the check: " $0 }
        END {
            printf "most links: %d (%s)\nmost false page bytes: %d (%s)\n", links, linksFile, bytes, bytesFile
            printf "most junk between pages: %d bytes (%s), %d stops (%s)\n", gap, gapFile, stops, stopsFile
            printf "most search bytes: %d (%s), search stops: %d (%s), search bytes of false pages: %d (%s)\n",
                sbytes, sbytesFile, search, searchFile, sfalse, sfalseFile
        }'
    if [ $differ -ne 0 ]; then
        echo "$differ of ${#files[@]} files differ"
        return 1
    fi
}

case ${1:-} in
    make) make_corpus "$2" "${3:-}" ;;
    probe) build_probe "$2" "$3" "$4" ;;
    compare) compare "$2" "$3" "$4" ;;
    *) sed -n '2,20p' "$0"; exit 2 ;;
esac
