#!/usr/bin/python3
"""Loss and gradient of the network trainer's objective, by PyTorch autograd in double
precision, for the trainer's gradient test.

    /usr/bin/python3 gradient_check.py case.json result.json

case.json: "params" (the trainer's flat layout: 160 input weights, 160 x 40 recurrent
weights, 160 biases, all with gate rows i, f, g, o; 40 dense weights; the dense bias; the
detector hint's 40 readout weights of the cells and its bias),
"inputs" and "targets" (lists of equally long sequences), "window", "warmup", "reach"
(windows), the loss constants, and "hints" with "hint_weight": the detector hint, whose
mean squared difference from the readout of the cells over the counted steps, times the
weight, is added to each item's loss. Items with an odd index leave their first "warmup"
steps out of the loss; the others count from their first step. The LSTM uses the
engine's sigmoid and tanh approximations (with an exact square root). The sequences run
window by window with the state carried across windows; each window's loss is
differentiated through that window and the "reach" - 1 windows before it, from their
state detached at the first of them, as truncated backpropagation does. The result holds
the mean window loss and the sum of the windows' gradients.
"""
import json
import struct
import sys

import torch

torch.set_default_dtype(torch.float64)


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


P = [f32(v) for v in (0.5, 0.020850368, 0.0002551745, 1.9080537e-06)]
Q = [f32(v) for v in (1.0, 0.16676994, 0.008181999, 0.00024315329)]


def odd_polynomial(z, c):
    s = z * z
    return z * (((c[3] * s + c[2]) * s + c[1]) * s + c[0])


def sigmoid(z):
    p = odd_polynomial(z, P)
    return 0.5 + 0.5 * p / torch.sqrt(1.0 + p * p)


def tanh(z):
    q = odd_polynomial(z, Q)
    return q / torch.sqrt(1.0 + q * q)


def main():
    case = json.load(open(sys.argv[1]))
    flat = torch.tensor(case["params"], requires_grad=True)
    w_ih = flat[0:160]
    w_hh = flat[160:6560].reshape(160, 40)
    bias = flat[6560:6720]
    dense = flat[6720:6760]
    dense_bias = flat[6760]
    readout = flat[6761:6801]
    readout_bias = flat[6801]

    x = torch.tensor(case["inputs"])    # items x length
    y = torch.tensor(case["targets"])
    hints = torch.tensor(case["hints"])
    hint_weight = case["hint_weight"]
    items, length = x.shape
    window, warmup, reach = case["window"], case["warmup"], case["reach"]
    emphasis, eps = case["emphasis"], case["epsilon"]
    esr_weight, dc_weight = case["esr_weight"], case["dc_weight"]

    warmups = torch.tensor([warmup if item % 2 == 1 else 0 for item in range(items)])
    starts = list(range(0, length, window))

    def run(h, c, begin, end, cells=None):
        outputs = []
        for t in range(begin, end):
            xt = x[:, t]
            z = bias + w_ih * xt[:, None] + h @ w_hh.T
            i, f, g, o = sigmoid(z[:, 0:40]), sigmoid(z[:, 40:80]), tanh(z[:, 80:120]), sigmoid(z[:, 120:160])
            c = f * c + i * g
            h = o * tanh(c)
            outputs.append(h @ dense + dense_bias + xt)
            if cells is not None:
                cells.append(c @ readout + readout_bias)
        return torch.stack(outputs, dim=1), h, c

    # The state at every window's start and the error at every window's end, as constants.
    with torch.no_grad():
        h = torch.zeros(items, 40)
        c = torch.zeros(items, 40)
        states, last_errors = [], []
        for start in starts:
            end = min(start + window, length)
            states.append((h, c))
            y_hat, h, c = run(h, c, start, end)
            last_errors.append(y_hat[:, -1] - y[:, end - 1])

    total_gradient = torch.zeros_like(flat)
    losses = []
    for w, start in enumerate(starts):
        steps = min(window, length - start)
        first = max(0, w - reach + 1)
        h, c = states[first]
        cells = []
        y_hat, _, _ = run(h, c, starts[first], start + steps, cells)
        hint_readout = torch.stack(cells, dim=1)[:, start - starts[first]:]
        d_all = y_hat - y[:, starts[first]:start + steps]
        d = d_all[:, start - starts[first]:]
        target = y[:, start:start + steps]
        # The previous window's last error is differentiable where the reach covers it.
        if w == 0:
            previous_error = torch.zeros(items)
        elif first < w:
            previous_error = d_all[:, start - starts[first] - 1]
        else:
            previous_error = last_errors[w - 1]
        previous_target = y[:, start - 1] if w > 0 else torch.zeros(items)
        before_error = torch.cat([previous_error[:, None], d[:, :-1]], dim=1)
        before_target = torch.cat([previous_target[:, None], target[:, :-1]], dim=1)
        e = d - emphasis * before_error
        p = target - emphasis * before_target

        counted = (torch.arange(start, start + steps)[None, :] >= warmups[:, None]).to(torch.float64)
        m = counted.sum(dim=1)
        safe = torch.clamp(m, min=1.0)
        esr = (counted * e * e).sum(dim=1) / ((counted * p * p).sum(dim=1) + eps * safe)
        dc = ((counted * d).sum(dim=1) / safe) ** 2 / ((counted * target * target).sum(dim=1) / safe + eps)
        hint = hint_weight * (counted * (hint_readout - hints[:, start:start + steps]) ** 2).sum(dim=1) / safe
        loss = torch.where(m > 0, esr_weight * esr + dc_weight * dc + hint, torch.zeros(items)).mean()
        gradient, = torch.autograd.grad(loss, flat)
        total_gradient += gradient
        losses.append(loss.item())

    json.dump({"loss": sum(losses) / len(losses), "gradient": total_gradient.tolist()}, open(sys.argv[2], "w"))


if __name__ == "__main__":
    main()
