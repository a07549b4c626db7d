#include "BelowBarRecord.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace networkbank
{
RecordedFigures RecordedFigures::of (const NetworkFigures& f)
{
    RecordedFigures r;
    std::copy (std::begin (f.esr), std::end (f.esr), std::begin (r.esr));
    r.staticWorstDb = f.staticWorstDb;
    r.hasRelease = f.hasRelease;
    r.releaseError = f.releaseError;
    return r;
}

namespace
{
// Each figure over its bar: the worst ESR, then the static error and the release error
// where the bars hold them.
std::vector<double> ratiosToBars (const RecordedFigures& f, const Bars& bars)
{
    std::vector<double> ratios { std::max ({ f.esr[0], f.esr[1], f.esr[2] }) / bars.esr };
    if (bars.checkStaticAndRelease)
    {
        ratios.push_back (f.staticWorstDb / bars.staticDb);
        if (f.hasRelease)
            ratios.push_back (std::abs (f.releaseError) / bars.releaseShare);
    }
    return ratios;
}

// How much the figures miss by in all: the sum of each ratio's excess over 1.
double excessOverBars (const RecordedFigures& f, const Bars& bars)
{
    double sum = 0.0;
    for (const double ratio : ratiosToBars (f, bars))
        sum += std::max (0.0, ratio - 1.0);
    return sum;
}
} // namespace

double shortfall (const RecordedFigures& f, const Bars& bars)
{
    const auto ratios = ratiosToBars (f, bars);
    return *std::max_element (ratios.begin(), ratios.end());
}

bool closerToBars (const RecordedFigures& candidate, const RecordedFigures& current, const Bars& bars)
{
    // Shortfalls within 2 % of each other are the same miss (the last bits of another
    // processor move figures that much); then the one that misses by less in all is closer.
    const double a = shortfall (candidate, bars), b = shortfall (current, bars);
    if (std::abs (a - b) > 0.02 * b)
        return a < b;
    return excessOverBars (candidate, bars) < excessOverBars (current, bars);
}

BelowBarRecord readBelowBarRecord (const std::string& path)
{
    std::ifstream in (path);
    if (! in)
        return {};
    const auto json = nlohmann::json::parse (in);

    BelowBarRecord record;
    for (const auto& [name, entry] : json.items())
    {
        RecordedFigures r;
        const auto esr = entry.at ("esr").get<std::vector<double>>();
        if (esr.size() != 3)
            throw std::runtime_error (path + ": " + name + " needs three ESR figures");
        std::copy (esr.begin(), esr.end(), std::begin (r.esr));
        r.staticWorstDb = entry.at ("static_db").get<double>();
        r.hasRelease = entry.contains ("release_error");
        r.releaseError = r.hasRelease ? entry.at ("release_error").get<double>() : 0.0;
        record[name] = r;
    }
    return record;
}

void writeBelowBarRecord (const BelowBarRecord& record, const std::string& path)
{
    // Rounded as the figures table rounds them, one network a line, so that a change reads
    // well in a diff.
    auto rounded = [] (double v, double perUnit) { return std::round (v * perUnit) / perUnit; };
    std::ofstream out (path, std::ios::trunc);
    out << "{\n";
    size_t written = 0;
    for (const auto& [name, r] : record)
    {
        nlohmann::json entry;
        entry["esr"] = { rounded (r.esr[0], 1e5), rounded (r.esr[1], 1e5), rounded (r.esr[2], 1e5) };
        entry["static_db"] = rounded (r.staticWorstDb, 1e3);
        if (r.hasRelease)
            entry["release_error"] = rounded (r.releaseError, 1e4);
        out << "  " << nlohmann::json (name).dump() << ": " << entry.dump() << (++written < record.size() ? ",\n" : "\n");
    }
    out << "}\n";
    if (! out)
        throw std::runtime_error ("cannot write " + path);
}
} // namespace networkbank
