"""Prints output-minus-input level (RMS, dB) over 3-second windows ending at 5, 30, 60
and 180 s, for an input WAV and the rendered output WAV."""
import struct
import sys

import numpy


def read(path):
    """PCM (16 or 24 bit) or 32-bit float WAV, plain or extensible."""
    blob = open(path, "rb").read()
    position, fmt, raw = 12, None, None
    while position + 8 <= len(blob):
        kind, size = blob[position:position + 4], struct.unpack("<I", blob[position + 4:position + 8])[0]
        body = blob[position + 8:position + 8 + size]
        if kind == b"fmt ":
            fmt = struct.unpack("<HHIIHH", body[:16])
        elif kind == b"data":
            raw = body
        position += 8 + size + (size & 1)
    tag, channels, rate, _, _, bits = fmt
    if bits == 32:  # written by the render tool as 32-bit float
        data = numpy.frombuffer(raw, dtype="<f4").astype(numpy.float64)
    elif bits == 24:
        b = numpy.frombuffer(raw, dtype=numpy.uint8).reshape(-1, 3).astype(numpy.int32)
        data = ((b[:, 0] | (b[:, 1] << 8) | (b[:, 2] << 16)) << 8 >> 8) / float(1 << 23)
    else:
        data = numpy.frombuffer(raw, dtype="<i2") / 32768.0
    data = data[: len(data) // channels * channels]
    return rate, data.reshape(-1, channels)


def level(samples):
    rms = numpy.sqrt(numpy.mean(samples ** 2))
    return 20.0 * numpy.log10(max(rms, 1e-10))


_, label = sys.argv[1], sys.argv[3]
rate, x = read(sys.argv[1])
_, y = read(sys.argv[2])
figures = []
for end in (5, 30, 60, 180):
    stop = min(int(end * rate), len(x), len(y))
    start = max(0, stop - 3 * rate)
    figures.append(f"{end:>4d} s {level(y[start:stop]) - level(x[start:stop]):+6.2f} dB")
print(f"{label:<12}" + "   ".join(figures))
