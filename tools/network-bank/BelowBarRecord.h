#pragma once

// Networks shipped below their bars. Where no network of a setting has met its bars with
// the recipes tried, resources/ holds the best one reached rather than nothing, and this
// record keeps the figures it was published with: the check holds such a network to
// them, so that it can only be replaced by a better one, and the documents list it as
// missing its bar.

#include "Evaluation.h"

#include <map>
#include <string>

namespace networkbank
{
struct RecordedFigures
{
    double esr[3] = { 0, 0, 0 };
    double staticWorstDb = 0.0;
    bool hasRelease = false;
    double releaseError = 0.0;

    static RecordedFigures of (const NetworkFigures& figures);
};

using BelowBarRecord = std::map<std::string, RecordedFigures>;

// The record's file name, in the folder of the networks it speaks of.
inline constexpr const char* belowBarRecordName = "below-bar.json";

// How far figures are from their bars: the largest of each figure over its bar (ESR over
// 1 %, static error over 0.5 dB, release error over 15 % for a bank network). At most 1:
// they meet them.
double shortfall (const RecordedFigures& figures, const Bars& bars);

// Whether a candidate's figures come closer to the bars than the current ones: a smaller
// shortfall, or about the same one and less missed by in all.
bool closerToBars (const RecordedFigures& candidate, const RecordedFigures& current, const Bars& bars);

// The record's file: one JSON object, network names to their figures. A missing file is
// an empty record; a malformed one throws.
BelowBarRecord readBelowBarRecord (const std::string& path);
void writeBelowBarRecord (const BelowBarRecord& record, const std::string& path);
} // namespace networkbank
