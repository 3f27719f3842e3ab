#!/usr/bin/env bash
# What opening and loading Ogg files costs: for each file, the processor time (user + system)
# and peak resident size of a process that opens it (the walk and vorbisfile's open:
# `ogg_probe open`) and of one that loads it through the engine's LoadSound (whole below the
# engine's threshold, else a stream with its first buffers filled: `ogg_probe loadsound`), each
# in a process of its own so the peak is the file's. The first row is an empty file: what the
# program costs before it reads any.
#
#   scripts/ogg-costs.sh [file or folder]...   a table, a row a file (Release probe); of a folder,
#                                              its files named .ogg (the loader goes by the name)
#   scripts/ogg-costs.sh shapes [folder]       writes the costly shapes, none over 1 MiB, into
#                                              folder (/dev/shm/ogg-shapes unless told)
#
# The shapes: chains of 40 half-second links, of as many 189-byte links as 1 MiB holds, and of 40
# links whose first stream's first page is marked continued; chains whose last link has 70,000
# (or 60,000) zero bytes after its beginning page, between its header pages or between its two
# beginning pages, after 10 or 40 links or as many as 1 MiB holds; 1 MiB of overlapping capture
# patterns alone and after a real file; 1 MiB files dense with capture patterns of each version
# and flag kind in a second stream's pages or a tail; a second stream's empty pages filling 1 MiB
# after the sound's last page.
# OGG_PROBE=<path> measures with another build's probe (built here: build/release, Release);
# SECONDS_EACH=<s> stops a process after that long (60 unless told) and shows ">s".
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

make_shapes() {
    local out=${1:-/dev/shm/ogg-shapes}
    mkdir -p "$out"
    python3 - "$here/sound/tests/data" "$out" <<'EOF'
import os, struct, sys
data, out = sys.argv[1], sys.argv[2]
MIB = 1 << 20

def table():
    t = []
    for i in range(256):
        r = i << 24
        for _ in range(8):
            r = ((r << 1) ^ 0x04C11DB7) & 0xFFFFFFFF if r & 0x80000000 else (r << 1) & 0xFFFFFFFF
        t.append(r)
    return t
T = table()

def crc(data):
    c = 0
    for b in data:
        c = ((c << 8) & 0xFFFFFFFF) ^ T[((c >> 24) & 0xFF) ^ b]
    return c

def page(lacing, body, granule, serial, seq, flags=0):
    h = b'OggS' + bytes([0, flags]) + struct.pack('<qIII', granule, serial, seq, 0) + bytes([len(lacing)]) + bytes(lacing)
    return h[:22] + struct.pack('<I', crc(h + body)) + h[26:] + body

def pages(data):
    found, at = [], 0
    while at + 27 <= len(data):
        if data[at:at + 4] != b'OggS':
            at += 1
            continue
        header = 27 + data[at + 26]
        body = sum(data[at + 27:at + header])
        found.append(data[at:at + header + body])
        at += header + body
    return found

def with_fields(p, serial=None, seq=None):
    p = bytearray(p)
    if serial is not None:
        p[14:18] = struct.pack('<I', serial)
    if seq is not None:
        p[18:22] = struct.pack('<I', seq)
    p[22:26] = b'\0\0\0\0'
    p[22:26] = struct.pack('<I', crc(bytes(p)))
    return bytes(p)

def lace(n):
    return [255] * (n // 255) + [n % 255]

def write(name, data):
    assert len(data) <= MIB, name
    with open(os.path.join(out, name), 'wb') as f:
        f.write(data)
    print(name, len(data))

def read(name):
    return open(os.path.join(data, name), 'rb').read()

half = pages(read('oggenc_q3_stereo_44100_half_second.ogg'))   # id page, comment and setup, audio
tiny = pages(read('ogg_189_bytes_one_tiny_link.ogg'))
continued = read('ogg_45534_bytes_2_links_first_page_marked_continued_walk_picks_another_stream.ogg')[:22767]

# Link k's serial is 256 + k.
def link(source, k):
    return b''.join(with_fields(p, serial=0x100 + k) for p in source)

def chain(source, links):
    return b''.join(link(source, k) for k in range(links))

write('links_40_half_second.ogg', chain(half, 40))
tiny_bytes = sum(map(len, tiny))
write('links_%d_of_189_bytes.ogg' % (MIB // tiny_bytes), chain(tiny, MIB // tiny_bytes))
write('links_40_first_page_continued.ogg',
      b''.join(b''.join(with_fields(p, serial=int.from_bytes(p[14:18], 'little') + k) for p in pages(continued))
               for k in range(40)))

# The last link (serial 0x9999) with `zeros` zero bytes at one place.
def gapped(zeros, place):
    serial = 0x9999
    pieces = [with_fields(p, serial=serial) for p in half]
    if place == 'after_beginning':
        return pieces[0] + bytes(zeros) + b''.join(pieces[1:])
    if place == 'between_header_pages':
        # The comment and the setup header on pages of their own, the zeros between them.
        second = half[1]
        lacing = list(second[27:27 + second[26]])
        ends = next(i for i, v in enumerate(lacing) if v < 255) + 1
        comment = sum(lacing[:ends])
        body = second[27 + second[26]:]
        rest = [with_fields(p, serial=serial, seq=int.from_bytes(p[18:22], 'little') + 1) for p in half[2:]]
        return (pieces[0] + page(lacing[:ends], body[:comment], 0, serial, 1) + bytes(zeros) +
                page(lacing[ends:], body[comment:], 0, serial, 2) + b''.join(rest))
    # between_beginnings: a second, non-Vorbis stream begun after the zeros.
    other = page([8], b'\x80notvorb', 0, serial ^ 0x3C3C3C, 0, 2)
    return pieces[0] + bytes(zeros) + other + b''.join(pieces[1:])

link_bytes = sum(map(len, half))
for place in ('after_beginning', 'between_header_pages', 'between_beginnings'):
    for zeros in (70000, 60000) if place == 'after_beginning' else (70000,):
        most = (MIB - zeros - 200) // link_bytes - 1
        for before in (10, 40, most):
            write('chain_%d_links_then_%d_zeros_%s.ogg' % (before, zeros, place),
                  chain(half, before) + gapped(zeros, place))

def dense(size, prefix=b'', period=7):
    unit = b'OggS' + b'\xff' * (period - 4)
    n = size - len(prefix)
    return prefix + (unit * (n // len(unit) + 1))[:n]
write('dense_1MiB.ogg', dense(MIB))
real = b''.join(half)
write('dense_1MiB_after_a_real_file.ogg', dense(MIB, real))

units = {'v255': b'OggS' + b'\xff' * 3, 'v1': b'OggS\x01' + b'\xff' * 2,
         'v0nobos': b'OggS\x00\x00' + b'\xff' * 2, 'v0bos': b'OggS\x00\x02' + b'\xff' * 8}
for place in ('B8000', 'B60000', 'T'):
    for kind, unit in units.items():
        fill = lambda n: (unit * (n // len(unit) + 1))[:n]
        if place == 'T':
            shape = real + fill(MIB - len(real))
        else:
            body, other = int(place[1:]), 0x5A5A5A
            parts = [half[0], page([8], b'\x80notvorb', 0, other, 0, 2)] + half[1:]
            n, seq = len(b''.join(parts)), 1
            while MIB - n > 300:
                b = fill(min(body, MIB - n - 300))
                p = page(lace(len(b)), b, -1, other, seq)
                parts.append(p)
                n += len(p)
                seq += 1
            shape = b''.join(parts)
        write('dense_%s_%s.ogg' % (kind, place), shape)

serial = int.from_bytes(half[0][14:18], 'little')
for kind in ('other', 'vorbis'):
    other = serial ^ 0x3C3C3C
    if kind == 'vorbis':
        heads = [with_fields(p, serial=other) for p in half[:2]]
        parts = [half[0], heads[0], heads[1]] + half[1:]
    else:
        heads = [page([8], b'\x80notvorb', 0, other, 0, 2)]
        parts = [half[0], heads[0]] + half[1:]
    seq, total = len(heads), sum(map(len, parts))
    while total + 27 <= MIB:
        parts.append(page([], b'', -1, other, seq))
        seq += 1
        total += 27
    write('second_stream_pages_after_the_sound_1MiB_%s.ogg' % kind, b''.join(parts))
EOF
}

measure() {
    local probe=${OGG_PROBE:-}
    if [ -z "$probe" ]; then
        cd "$here"
        export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$here} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
        [ -f build/release/CMakeCache.txt ] ||
            cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
        cmake --build build/release --target ogg_probe >/dev/null
        probe=$here/build/release/tools/ogg_probe/ogg_probe
        cd - >/dev/null
    fi
    local files=()
    for where in "$@"; do
        if [ -d "$where" ]; then
            mapfile -t -O "${#files[@]}" files < <(find "$where" -maxdepth 1 -type f -name '*.ogg' | sort)
        else
            files+=("$where")
        fi
    done
    ALSOFT_DRIVERS=null EMBERHOLD_NO_MESSAGE_BOXES=1 python3 - "$probe" "${SECONDS_EACH:-60}" "${files[@]}" <<'EOF'
import os, subprocess, sys, tempfile, threading
probe, limit, files = sys.argv[1], float(sys.argv[2]), sys.argv[3:]

# One process: its processor time, peak resident MiB, what it printed, and whether it was stopped.
def run(way, path):
    child = subprocess.Popen([probe, way, path], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    stopped = []
    timer = threading.Timer(limit, lambda: (stopped.append(1), child.kill()))
    timer.start()
    said = child.stdout.read().decode(errors='replace')
    _, status, usage = os.wait4(child.pid, 0)
    child.returncode = status
    timer.cancel()
    return usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024.0, said, bool(stopped)

def result(said, path):
    words = said.replace(path, '').split()
    if not words:
        return 'no output'
    if words[0] == 'open':
        return 'opened' if 'code=0' in words else 'refused'
    return words[1] if len(words) > 1 else words[0]

empty = tempfile.NamedTemporaryFile(suffix='.ogg', delete=False)
empty.close()
rows = [('(empty file: the program alone)', empty.name)] + [(f, f) for f in files]
print('| input | bytes | open CPU s | open MiB | LoadSound CPU s | LoadSound MiB | open, LoadSound |')
print('|---|---:|---:|---:|---:|---:|---|')
for name, path in rows:
    cells, results = [], []
    for way in ('open', 'loadsound'):
        cpu, mib, said, stopped = run(way, path)
        cells += ['>%g' % limit if stopped else '%.3f' % cpu, '%.1f' % mib]
        results.append('stopped' if stopped else result(said, path))
    print('| %s | %d | %s | %s |' % (os.path.basename(name), os.path.getsize(path), ' | '.join(cells),
                                    ', '.join(results)), flush=True)
os.unlink(empty.name)
EOF
}

if [ "${1:-}" = shapes ]; then
    shift
    make_shapes "$@"
else
    measure "$@"
fi
