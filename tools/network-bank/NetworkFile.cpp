/*
 * Converts LSTM and dense-layer weights to the one-line JSON text of a network file and back.
 * Writing is done by hand, with every weight passing through one float formatter, so key order,
 * spacing and digits are fixed. Reading goes through the JSON library instead, and depends on keys
 * and array shapes rather than on spacing. Neither direction keeps state between calls, and bad
 * input is reported by exception.
 */
#include "NetworkFile.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <stdexcept>

namespace networkbank
{
std::string pythonFloatText (float value)
{
    // An infinity or NaN would also come out of to_chars without an exponent part, which the digit
    // split below relies on.
    if (! std::isfinite (value))
        throw std::invalid_argument ("a network file holds only finite numbers");

    // Widening comes first because it decides the digits: 0.1f becomes 0.10000000149011612, not
    // 0.1.
    const double d = static_cast<double> (value);
    if (d == 0.0)
        return std::signbit (d) ? "-0.0" : "0.0";

    // Shortest round-trip digits and their decimal exponent.
    char buffer[64];
    // to_chars writes no terminating zero, so the string is built up to result.ptr.
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), d, std::chars_format::scientific);
    const std::string text (buffer, result.ptr);
    const auto e = text.find ('e');
    const bool negative = text[0] == '-';
    std::string digits;
    // Dropping the point leaves bare digits: -1.5e-07 gives "15" with exponent -7.
    for (size_t i = negative ? 1 : 0; i < e; ++i)
        if (text[i] != '.')
            digits += text[i];
    const int exponent = std::stoi (text.substr (e + 1));

    std::string out = negative ? "-" : "";
    if (exponent < -4 || exponent >= 16)
    {
        out += digits[0];
        if (digits.size() > 1)
            out += "." + digits.substr (1);
        // A float's exponent stays within two digits, so padding below 10 is enough.
        const int magnitude = std::abs (exponent);
        out += exponent < 0 ? "e-" : "e+";
        out += (magnitude < 10 ? "0" : "") + std::to_string (magnitude);
        return out;
    }

    // The three cases by example: 0.0078125 has pointAt -2 and gets two zeros after "0."; 1500 has
    // digits "15" and pointAt 4, so two zeros and ".0" follow; 12.5 has pointAt 2 and is split
    // inside its digits.
    const int pointAt = exponent + 1; // digits before the decimal point
    if (pointAt <= 0)
        return out + "0." + std::string (static_cast<size_t> (-pointAt), '0') + digits;
    if (static_cast<size_t> (pointAt) >= digits.size())
        return out + digits + std::string (static_cast<size_t> (pointAt) - digits.size(), '0') + ".0";
    return out + digits.substr (0, static_cast<size_t> (pointAt)) + "." + digits.substr (static_cast<size_t> (pointAt));
}

namespace
{
template <typename Container>
void appendList (std::string& out, const Container& values)
{
    out += '[';
    bool first = true;
    for (const float v : values)
    {
        if (! first)
            out += ", ";
        out += pythonFloatText (v);
        first = false;
    }
    out += ']';
}
} // namespace

std::string networkFileText (const NetworkWeights& w)
{
    std::string out;
    // The text holds 6921 numbers, so this leaves about 24 characters for each and avoids repeated
    // regrowth; a longer text still fits.
    out.reserve (170000);
    out += "{\"model_data\": {\"model\": \"SimpleRNN\", \"input_size\": 1, \"skip\": 1, \"output_size\": 1, "
           "\"unit_type\": \"LSTM\", \"num_layers\": 1, \"hidden_size\": 40, \"bias_fl\": true}, \"state_dict\": {";

    out += "\"rec.weight_ih_l0\": [";
    // With one input, each row is a list of a single number: [[a], [b], ...].
    for (int row = 0; row < gateRows; ++row)
    {
        out += row == 0 ? "[" : ", [";
        out += pythonFloatText (w.inputWeights[static_cast<size_t> (row)]) + "]";
    }
    out += "], \"rec.weight_hh_l0\": [";
    for (int row = 0; row < gateRows; ++row)
    {
        if (row > 0)
            out += ", ";
        appendList (out, w.recurrentWeights[static_cast<size_t> (row)]);
    }
    out += "], \"rec.bias_ih_l0\": ";
    appendList (out, w.inputBias);
    out += ", \"rec.bias_hh_l0\": ";
    appendList (out, w.recurrentBias);
    out += ", \"lin.weight\": [";
    appendList (out, w.denseWeights);
    out += "], \"lin.bias\": [" + pythonFloatText (w.denseBias) + "]}}";
    return out;
}

NetworkWeights parseNetworkFile (const std::string& text)
{
    const auto document = nlohmann::json::parse (text);
    if (document.at ("model_data").at ("input_size").get<int>() != 1)
        throw std::runtime_error ("only networks with one input are trained here");

    const auto& state = document.at ("state_dict");
    const auto ih = state.at ("rec.weight_ih_l0").get<std::vector<std::vector<float>>>();
    const auto hh = state.at ("rec.weight_hh_l0").get<std::vector<std::vector<float>>>();
    const auto bih = state.at ("rec.bias_ih_l0").get<std::vector<float>>();
    const auto bhh = state.at ("rec.bias_hh_l0").get<std::vector<float>>();
    const auto lw = state.at ("lin.weight").get<std::vector<std::vector<float>>>();
    const auto lb = state.at ("lin.bias").get<std::vector<float>>();

    // The outer sizes must be settled before the loop indexes by row. The lw.size() test also has
    // to precede lw[0], which does not exist in an empty list.
    if (ih.size() != gateRows || hh.size() != gateRows || bih.size() != gateRows || bhh.size() != gateRows
        || lw.size() != 1 || lw[0].size() != hiddenUnits || lb.size() != 1)
        throw std::runtime_error ("the network file's arrays do not have the shapes of LSTM(1, 40) + Linear(40, 1)");

    NetworkWeights w;
    for (size_t row = 0; row < gateRows; ++row)
    {
        // std::copy does not check its destination, so a row longer than 40 would write past the
        // fixed array.
        if (ih[row].size() != 1 || hh[row].size() != hiddenUnits)
            throw std::runtime_error ("the network file's weight rows have the wrong length");
        w.inputWeights[row] = ih[row][0];
        std::copy (hh[row].begin(), hh[row].end(), w.recurrentWeights[row].begin());
        w.inputBias[row] = bih[row];
        w.recurrentBias[row] = bhh[row];
    }
    std::copy (lw[0].begin(), lw[0].end(), w.denseWeights.begin());
    w.denseBias = lb[0];
    return w;
}
} // namespace networkbank
