#!/usr/bin/env python3
"""Reads and writes the plug-in's state inside an Ardour session, for ardour-session.sh.

Ardour keeps a VST3 instance's state in the session file, as a <chunk> of base64 holding
a VST3 preset (header, the component's data, a chunk list), and an LV2 instance's in
plugins/<id>/stateN/state.ttl, as the StateString JUCE writes (its own base64 of the
same data). Either way the data starts with the plug-in's state: "VC2!", the length of
the XML text that follows (with its terminating zero), the XML text ("STATE").

    ardour_state.py put <session dir> <snapshot> <patch file>
        puts the patch (its metadata and parameter values) into the state of every
        instance in the snapshot, keeping the rest of each state.
    ardour_state.py check <session dir> <snapshot> <patch file>
        exits 1 unless every instance (at least one VST3 and one LV2) holds the patch:
        its name and each of its parameter values.
"""

import base64
import glob
import os
import re
import struct
import sys
import xml.etree.ElementTree as ElementTree

MAGIC = b"VC2!"
JUCE_BASE64 = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"


# JUCE's MemoryBlock::toBase64Encoding: "<size>." then six bits a character, least
# significant bit first.
def juce_decode(text):
    size, _, chars = text.partition(".")
    data = bytearray(int(size))
    for i, char in enumerate(chars):
        value = JUCE_BASE64.index(char)
        for bit in range(6):
            position = i * 6 + bit
            if value >> bit & 1 and position // 8 < len(data):
                data[position // 8] |= 1 << (position % 8)
    return bytes(data)


def juce_encode(data):
    chars = []
    for i in range((len(data) * 8 + 5) // 6):
        value = 0
        for bit in range(6):
            position = i * 6 + bit
            if position // 8 < len(data) and data[position // 8] >> (position % 8) & 1:
                value |= 1 << bit
        chars.append(JUCE_BASE64[value])
    return "%d.%s" % (len(data), "".join(chars))


def split_state(data, start):
    """The XML text of the state at `start`, and where the data after it begins."""
    if data[start:start + 4] != MAGIC:
        sys.exit("no plug-in state at byte %d" % start)
    length = struct.unpack_from("<I", data, start + 4)[0]
    text = data[start + 8:start + 8 + length].rstrip(b"\0").decode("utf-8")
    return text, start + 8 + length


def with_state(data, start, text):
    """`data` with the state at `start` replaced by one holding `text`."""
    _, end = split_state(data, start)
    body = text.encode("utf-8") + b"\0"
    return data[:start] + MAGIC + struct.pack("<I", len(body)) + body + data[end:]


# The VST3 preset's header: "VST3", version, class id (32 characters), offset of the
# chunk list; the component's data follows it.
def vst3_with_state(chunk, text):
    list_offset = struct.unpack_from("<q", chunk, 40)[0]
    changed = with_state(chunk, 48, text)
    delta = len(changed) - len(chunk)
    changed = bytearray(changed)
    struct.pack_into("<q", changed, 40, list_offset + delta)
    # The list: "List", a count, then (id, offset, size) each; the component's data
    # ("Comp") starts at 48 and is the one that grew.
    position = list_offset + delta + 8
    for _ in range(struct.unpack_from("<i", changed, list_offset + delta + 4)[0]):
        if changed[position:position + 4] == b"Comp":
            size = struct.unpack_from("<q", changed, position + 12)[0]
            struct.pack_into("<q", changed, position + 12, size + delta)
        position += 20
    return bytes(changed)


def patch_into(text, patch):
    """The state text with the patch's metadata and parameter values."""
    state = ElementTree.fromstring(text)
    for name in ("metadata", "parameter_data"):
        old = state.find(name)
        index = list(state).index(old)
        state.remove(old)
        state.insert(index, patch.find(name))
    return ElementTree.tostring(state, encoding="unicode")


def values(element):
    return {p.get("id"): float(p.get("value")) for p in element.find("parameter_data")}


def holds(text, patch):
    """What differs between the state's patch and `patch` (empty when it holds it)."""
    state = ElementTree.fromstring(text)
    faults = []
    want, have = patch.find("metadata").get("name"), state.find("metadata").get("name")
    if want != have:
        faults.append("patch name %r, not %r" % (have, want))
    stored = values(state)
    for key, value in values(patch).items():
        if key not in stored:
            faults.append("%s missing" % key)
        elif abs(stored[key] - value) > 1e-4 * max(1.0, abs(value)):
            faults.append("%s = %g, not %g" % (key, stored[key], value))
    return faults


CHUNK = re.compile(r"(<chunk>)([^<]*)(</chunk>)")  # only VST3 instances keep one
STATE_STRING = re.compile(r'(tarnovex3:StateString> ")([^"]*)(")')


def lv2_state_files(session, snapshot_text):
    dirs = re.findall(r'<lv2\b[^>]*state-dir="([^"]+)"', snapshot_text)
    ids = re.findall(r'<Processor id="(\d+)"[^>]*type="lv2"', snapshot_text)
    return [os.path.join(session, "plugins", i, d, "state.ttl") for i, d in zip(ids, dirs)]


def main():
    command, session, snapshot, patch_file = sys.argv[1:5]
    patch = ElementTree.parse(patch_file).getroot()
    snapshot_file = os.path.join(session, snapshot + ".ardour")
    with open(snapshot_file) as f:
        snapshot_text = f.read()
    lv2_files = lv2_state_files(session, snapshot_text)
    vst3_chunks = CHUNK.findall(snapshot_text)
    if not vst3_chunks or not lv2_files:
        sys.exit("the snapshot holds %d VST3 and %d LV2 instances" % (len(vst3_chunks), len(lv2_files)))

    if command == "put":
        def put_vst3(match):
            chunk = base64.b64decode(match.group(2))
            text, _ = split_state(chunk, 48)
            new = vst3_with_state(chunk, patch_into(text, patch))
            return match.group(1) + base64.b64encode(new).decode("ascii") + match.group(3)

        with open(snapshot_file, "w") as f:
            f.write(CHUNK.sub(put_vst3, snapshot_text))

        def put_lv2(match):
            data = juce_decode(match.group(2))
            text, _ = split_state(data, 0)
            return match.group(1) + juce_encode(with_state(data, 0, patch_into(text, patch))) + match.group(3)

        for name in lv2_files:
            with open(name) as f:
                ttl = f.read()
            with open(name, "w") as f:
                f.write(STATE_STRING.sub(put_lv2, ttl, count=1))
        return

    faults = []
    for _, chunk, _ in vst3_chunks:
        faults += ["VST3: " + fault for fault in holds(split_state(base64.b64decode(chunk), 48)[0], patch)]
    for name in lv2_files:
        with open(name) as f:
            found = STATE_STRING.search(f.read())
        if found is None:
            faults.append("LV2: no state in " + name)
            continue
        faults += ["LV2: " + fault for fault in holds(split_state(juce_decode(found.group(2)), 0)[0], patch)]
    if faults:
        print("\n".join(faults[:40]))
        sys.exit(1)
    print("every instance holds %r" % patch.find("metadata").get("name"))


if __name__ == "__main__":
    main()
