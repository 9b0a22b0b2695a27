#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets into corpus/<target>/.

Small files, each a different path through its reader: pictures of every
kind and layout the decoders handle, settings files of each field rule, and
numbers at the edges of the number format. JPEG seeds come from
jpeg_seeds.cpp (see there), since they need an encoder.
Run from anywhere: tests/fuzz/make_seeds.py
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def put(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


# ---- BMP


def bmp(width, height, bits, pixels, palette=b"", info_size=40, compression=0,
        top_down=False, masks=b""):
    if info_size == 12:
        info = struct.pack("<IHHHH", 12, width, height, 1, bits)
    else:
        h = -height if top_down else height
        info = struct.pack("<IiiHHIIiiII", info_size, width, h, 1, bits, compression,
                           len(pixels), 2835, 2835, len(palette) // 4, 0)
        info += b"\0" * (info_size - 40)
    offset = 14 + len(info) + len(masks) + len(palette)
    head = b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset)
    return head + info + masks + palette + pixels


def rows(width, height, bits, value=lambda x, y: (x + y) & 1):
    out = b""
    for y in range(height):
        bitrow = []
        for x in range(width):
            bitrow.append(value(x, y))
        if bits == 24:
            row = b"".join(bytes([v * 40, 255 - v * 40, v * 90]) for v in bitrow)
        elif bits == 32:
            row = b"".join(struct.pack("<I", 0x00102030 * (v + 1)) for v in bitrow)
        elif bits == 16:
            row = b"".join(struct.pack("<H", 0x7C00 if v else 0x001F) for v in bitrow)
        elif bits == 8:
            row = bytes(bitrow)
        elif bits == 4:
            row = bytes((bitrow[i] << 4) | (bitrow[i + 1] if i + 1 < width else 0)
                        for i in range(0, width, 2))
        else:  # 1
            row = b""
            for i in range(0, width, 8):
                byte = 0
                for k in range(8):
                    if i + k < width and bitrow[i + k]:
                        byte |= 0x80 >> k
                row += bytes([byte])
        row += b"\0" * (-len(row) % 4)
        out += row
    return out


pal2 = b"\0\0\0\0" + b"\xff\xff\xff\0"
put("picture", "bmp_24bit_3x2.g_", bmp(3, 2, 24, rows(3, 2, 24)))
put("picture", "bmp_32bit_2x2.g_", bmp(2, 2, 32, rows(2, 2, 32)))
put("picture", "bmp_16bit_3x3.g_", bmp(3, 3, 16, rows(3, 3, 16)))
put("picture", "bmp_8bit_palette.g_", bmp(5, 3, 8, rows(5, 3, 8), pal2))
put("picture", "bmp_4bit_palette.g_", bmp(5, 3, 4, rows(5, 3, 4), pal2))
put("picture", "bmp_1bit_palette.g_", bmp(9, 2, 1, rows(9, 2, 1), pal2))
put("picture", "bmp_top_down.g_", bmp(2, 3, 24, rows(2, 3, 24), top_down=True))
put("picture", "bmp_os2_header.g_",
    bmp(2, 2, 24, rows(2, 2, 24), info_size=12))
put("picture", "bmp_v5_header.g_", bmp(2, 2, 24, rows(2, 2, 24), info_size=124))
put("picture", "bmp_bitfields.g_",
    bmp(2, 2, 32, rows(2, 2, 32), compression=3,
        masks=struct.pack("<III", 0xFF0000, 0xFF00, 0xFF)))
put("picture", "bmp_bitfields_565.g_",
    bmp(3, 2, 16, rows(3, 2, 16), compression=3,
        masks=struct.pack("<III", 0xF800, 0x07E0, 0x001F)))
put("picture", "bmp_core_header_8bit.g_",
    bmp(4, 2, 8, rows(4, 2, 8), b"\0\0\0" + b"\xff\xff\xff" * 255, info_size=12))
# RLE8: a run of 3, an absolute run of 3, end of line, a delta, end of picture.
put("picture", "bmp_rle8.g_",
    bmp(6, 3, 8, bytes([3, 1, 0, 3, 0, 1, 0, 0, 0, 0, 0, 2, 1, 1, 2, 1, 0, 1]), pal2,
        compression=1))
put("picture", "bmp_rle4.g_",
    bmp(6, 2, 4, bytes([4, 0x10, 0, 0, 6, 0x01, 0, 1]), pal2, compression=2))

# ---- GIF


def lzw(indexes, code_size):
    """Codes without compression: a clear code before every code-size run."""
    clear, end = 1 << code_size, (1 << code_size) + 1
    width = code_size + 1
    codes = [clear]
    for i, v in enumerate(indexes):
        codes.append(v)
        if (i + 1) % ((1 << width) - (1 << code_size) - 3) == 0:
            codes.append(clear)
    codes.append(end)
    bits = 0
    count = 0
    out = bytearray()
    for c in codes:
        bits |= c << count
        count += width
        while count >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            count -= 8
    if count:
        out.append(bits & 0xFF)
    blocks = b""
    for i in range(0, len(out), 255):
        chunk = bytes(out[i:i + 255])
        blocks += bytes([len(chunk)]) + chunk
    return bytes([code_size]) + blocks + b"\0"


def gif(width, height, indexes, colours=2, interlaced=False, local=False, extensions=b""):
    size_bits = max(colours.bit_length() - 2, 0)
    table = b"".join(bytes([i * 50 % 256, 255 - i * 30 % 256, i * 70 % 256])
                     for i in range(2 << size_bits))
    screen = struct.pack("<HHBBB", width, height, 0x80 | size_bits if not local else 0, 0, 0)
    flags = (0x40 if interlaced else 0) | ((0x80 | size_bits) if local else 0)
    image = b"\x2c" + struct.pack("<HHHHB", 0, 0, width, height, flags)
    if local:
        image += table
    code_size = max(2, size_bits + 1)
    return (b"GIF89a" + screen + (b"" if local else table) + extensions + image +
            lzw(indexes, code_size) + b"\x3b")


put("picture", "gif_2x2.g_", gif(2, 2, [0, 1, 1, 0]))
put("picture", "gif_interlaced_3x5.g_", gif(3, 5, [i % 2 for i in range(15)], interlaced=True))
put("picture", "gif_local_table.g_", gif(4, 2, [0, 1, 2, 3, 3, 2, 1, 0], colours=4, local=True))
put("picture", "gif_extensions.g_",
    gif(2, 2, [1, 0, 0, 1],
        extensions=b"\x21\xf9\x04\x01\x00\x00\x01\x00" + b"\x21\xfe\x03abc\x00"))
put("picture", "gif_87a_16_colours.g_",
    b"GIF87a" + gif(4, 4, list(range(16)), colours=16)[6:])

# ---- PNG and no kind at all

png = (b"\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0\x1f\x15\xc4\x89"
       b"\0\0\0\x0aIDATx\x9cc\0\x01\0\0\x05\0\x01\x0d\x0a\x2d\xb4\0\0\0\0IEND\xaeB`\x82")
put("picture", "png_1x1.g_", png)
put("picture", "no_signature.g_", b"hello, picture")
put("picture", "empty.g_", b"")

# ---- Settings: two bytes that place a read error (past the end here), then the file.

no_error = b"\xff\xff"
for name, text in [
    ("two_lines_crlf", b"1\r\n1\r\n"),
    ("two_lines_lf", b"1\n1\n"),
    ("comma", b"0,1"),
    ("blanks", b" \t1 , \t1 \n"),
    ("quoted", b'"1","1"\n'),
    ("quoted_comma", b'"1,2",1\n'),
    ("lone_cr", b"1\r1\r"),
    ("cr_at_end", b"1\n1\r"),
    ("byte_order_mark", b"\xef\xbb\xbf1\n1\n"),
    ("nul", b"1\x001\n"),
    ("empty_line", b"1\n\n1\n"),
    ("numbers", b"257\n-1\n"),
    ("fractions", b"1.9\n0.5\n"),
    ("hex_octal", b"&H1\n&O377\n"),
    ("one_field", b"1"),
    ("empty", b""),
]:
    put("settings", name, no_error + text)
put("settings", "error_in_second_field", b"\x00\x03" + b"1\n12\n")
put("settings", "error_after_cr", b"\x00\x02" + b"1\r1\n")

# ---- Numbers to read

for name, text in [
    ("integer", b"34"), ("blanks_sign_fraction", b" \t-3.5"), ("plus", b"+7"),
    ("leading_point", b".5"), ("trailing_point", b"5."), ("two_points", b"1.2.3"),
    ("letters_after", b"12abc"), ("no_exponent", b"1e5"), ("hex", b"&H1F"),
    ("hex_small", b"&h1f"), ("octal", b"&O17"), ("octal_small", b"&o777"),
    ("binary_is_nothing", b"&B101"), ("ampersand", b"&"), ("two_signs", b"+-5"),
    ("sign_blank", b"- 5"), ("minus_hex", b"-&H10"), ("quoted", b'"1"'),
    ("fifteen_digits", b"123456789012345"), ("long_fraction", b"0." + b"3" * 40),
    ("huge", b"9" * 320), ("tiny", b"0." + b"0" * 320 + b"1"),
    ("hex_past_2_63", b"&H" + b"F" * 20), ("octal_past_2_63", b"&O" + b"7" * 25),
    ("one_point_one_five", b"1.15"), ("line_feed_first", b"\n1"),
]:
    put("parse_number", name, text)

# ---- Numbers to write: the double's 8 bytes, little-endian.

for name, value in [
    ("zero", 0.0), ("negative_zero", -0.0), ("one", 1.0), ("minus_two_and_a_half", -2.5),
    ("hundred", 100.0), ("seventy_two_point_three", 72.3), ("point_three", 0.1 + 0.2),
    ("third", 1 / 3), ("two_thirds", 2 / 3), ("thousandth", 0.001), ("e_minus_5", 0.00001),
    ("e_minus_7", 0.00000015), ("e14", 1e14), ("fifteen_digits", 123456789012345.0),
    ("just_below_e15", 999999999999999.0), ("e15", 1e15), ("e16", 1e16),
    ("e17", 123456789012345678.0), ("e300", 1e300), ("nines", 0.999999999999999),
    ("nines_100", 99.9999999999999), ("smallest", 5e-324), ("largest", 1.7976931348623157e308),
    ("score", 82.5), ("negative_score", -2.3),
]:
    put("format_number", name, struct.pack("<d", value))
put("format_number", "infinity", struct.pack("<d", float("inf")))
put("format_number", "nan", struct.pack("<d", float("nan")))
