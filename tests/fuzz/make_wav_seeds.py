#!/usr/bin/env python3
"""Writes the seed corpus of the WAV fuzz target into corpus/wav/.

Small files, each a different path through the reader: every coding and
sample size, the extensible header, several channels, odd chunks with their
pad bytes, and data chunks that claim more than the file holds.
Run from anywhere: tests/fuzz/make_wav_seeds.py
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
FOLDER = os.path.join(HERE, "corpus", "wav")
GUID_TAIL = bytes([0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38,
                   0x9B, 0x71])


def chunk(tag, body, length=None):
    pad = b"\0" if len(body) % 2 else b""
    return tag + struct.pack("<I", len(body) if length is None else length) + body + pad


def riff(*chunks):
    inside = b"WAVE" + b"".join(chunks)
    return b"RIFF" + struct.pack("<I", len(inside)) + inside


def fmt(tag, channels, rate, bits, sub_tag=None):
    align = channels * (bits // 8)
    body = struct.pack("<HHIIHH", tag, channels, rate, rate * align, align, bits)
    if sub_tag is not None:
        body += struct.pack("<HHIH", 22, bits, 0, sub_tag) + GUID_TAIL
    return chunk(b"fmt ", body)


def put(name, data):
    with open(os.path.join(FOLDER, name), "wb") as f:
        f.write(data)


os.makedirs(FOLDER, exist_ok=True)
ramp = bytes(range(0, 256, 8))
put("pcm8_mono", riff(fmt(1, 1, 8000, 8), chunk(b"data", ramp)))
put("pcm16_stereo", riff(fmt(1, 2, 44100, 16), chunk(b"data", ramp)))
put("pcm24_mono", riff(fmt(1, 1, 22050, 24), chunk(b"data", ramp[:30])))
put("pcm32_mono", riff(fmt(1, 1, 48000, 32), chunk(b"data", ramp)))
put("float32_mono", riff(fmt(3, 1, 8000, 32), chunk(b"data", struct.pack("<4f", 0.5, -1, 2, 0))))
put("float64_stereo", riff(fmt(3, 2, 8000, 64), chunk(b"data", struct.pack("<2d", 0.25, -0.5))))
put("alaw", riff(fmt(6, 1, 8000, 8), chunk(b"data", bytes([0xD5, 0x55, 0xAA, 0x2A]))))
put("mulaw", riff(fmt(7, 1, 8000, 8), chunk(b"data", bytes([0xFF, 0x7F, 0x80, 0x00]))))
put("extensible_pcm24_six_channels", riff(fmt(0xFFFE, 6, 48000, 24, 1), chunk(b"data", ramp[:18])))
put("extensible_float", riff(fmt(0xFFFE, 1, 8000, 32, 3), chunk(b"data", struct.pack("<f", -0.5))))
put("odd_chunks", riff(chunk(b"LIST", b"abc"), fmt(1, 1, 8000, 8), chunk(b"junk", b"x"),
                       chunk(b"data", b"\x80\x81\x82"), chunk(b"LIST", b"y")))
put("data_cut_short", riff(fmt(1, 1, 8000, 16), chunk(b"data", ramp, 1000)))
put("data_length_unknown", riff(fmt(1, 2, 8000, 16), chunk(b"data", ramp[:6], 0xFFFFFFFF)))
put("long_at_low_rate", riff(fmt(1, 1, 1, 8), chunk(b"data", ramp)))
