#!/usr/bin/python3
"""Writes Python's json.dumps of a network file whose numbers are given as float32 bit
patterns, for the exporter's test.

    /usr/bin/python3 json_dumps.py bits.json network.json

bits.json holds the six arrays of the state dictionary with every number as the
unsigned 32-bit pattern of a float; each becomes the Python float (a double) of that
float32, as PyTorch's tolist() gives it.
"""
import json
import struct
import sys


def value(bits):
    return struct.unpack("<f", struct.pack("<I", bits))[0]


def convert(item):
    return [convert(v) for v in item] if isinstance(item, list) else value(item)


def main():
    bits = json.load(open(sys.argv[1]))
    network = {
        "model_data": {"model": "SimpleRNN", "input_size": 1, "skip": 1, "output_size": 1,
                       "unit_type": "LSTM", "num_layers": 1, "hidden_size": 40, "bias_fl": True},
        "state_dict": {key: convert(bits[key]) for key in
                       ("rec.weight_ih_l0", "rec.weight_hh_l0", "rec.bias_ih_l0", "rec.bias_hh_l0",
                        "lin.weight", "lin.bias")},
    }
    open(sys.argv[2], "w").write(json.dumps(network))


if __name__ == "__main__":
    main()
