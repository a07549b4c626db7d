// The evaluation's documents: the figures table and the PNG sheets.

#include "Evaluation.h"

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace networkbank
{
namespace
{
std::string percent (double share)
{
    char text[32];
    std::snprintf (text, sizeof (text), "%.3f", share * 100.0);
    return text;
}

// The precision is passed through the asterisk in the format. Text beyond 31 characters is cut off
// rather than written past the buffer.
std::string fixed (double value, int decimals)
{
    char text[32];
    std::snprintf (text, sizeof (text), "%.*f", decimals, value);
    return text;
}

const juce::Colour referenceColour (0xff202020);
const juce::Colour networkColour (0xffd03020);

// Maps data values to pixels inside area. Both ranges need a width above zero, because at()
// divides by them. Values outside the ranges are not held back and land outside the area.
struct Plot
{
    juce::Rectangle<float> area;
    double xLow, xHigh, yLow, yHigh;

    juce::Point<float> at (double x, double y) const
    {
        // Pixel rows count downwards, so y is measured up from the bottom edge: with a range of
        // -60 to 0 and a height of 150, -20 lies 100 pixels above it.
        const double fx = (x - xLow) / (xHigh - xLow), fy = (y - yLow) / (yHigh - yLow);
        return { area.getX() + float (fx) * area.getWidth(), area.getBottom() - float (fy) * area.getHeight() };
    }
};

// Draws everything that lies beneath the curves, so it has to run before drawCurve. The labels sit
// outside the area, up to 34 pixels to its left and 14 below, and the caller must leave that room.
// Both grid steps must be above zero or the loops would not end.
void drawFrame (juce::Graphics& g, const Plot& plot, const juce::String& xLabel, double xGrid, double yGrid)
{
    g.setColour (juce::Colour (0xfff4f4f4));
    g.fillRect (plot.area);
    g.setColour (juce::Colour (0xffdddddd));
    // Starts at the first multiple of the step inside the range, so lines fall on round values: a
    // low end of -0.3 with step 0.2 starts at -0.2.
    for (double x = std::ceil (plot.xLow / xGrid) * xGrid; x <= plot.xHigh; x += xGrid)
        g.drawLine (juce::Line<float> (plot.at (x, plot.yLow), plot.at (x, plot.yHigh)), 1.0f);
    for (double y = std::ceil (plot.yLow / yGrid) * yGrid; y <= plot.yHigh; y += yGrid)
        g.drawLine (juce::Line<float> (plot.at (plot.xLow, y), plot.at (plot.xHigh, y)), 1.0f);

    g.setColour (juce::Colours::grey);
    g.drawRect (plot.area, 1.0f);
    g.setFont (11.0f);
    const auto a = plot.area.toNearestInt();
    g.drawText (xLabel, a.getX(), a.getBottom() + 1, a.getWidth(), 13, juce::Justification::centred);
    // Limits are printed without decimals; range() has already moved them to multiples of 10 or 2,
    // so nothing is lost.
    g.drawText (juce::String (plot.yHigh, 0), a.getX() - 34, a.getY() - 6, 31, 12, juce::Justification::centredRight);
    g.drawText (juce::String (plot.yLow, 0), a.getX() - 34, a.getBottom() - 6, 31, 12, juce::Justification::centredRight);
}

// Needs at least as many y values as x values. Only y is clamped, so an outlier runs along the
// frame's edge instead of across neighbouring plots.
void drawCurve (juce::Graphics& g, const Plot& plot, const std::vector<double>& x, const std::vector<double>& y,
                juce::Colour colour, float thickness)
{
    juce::Path path;
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double clamped = std::clamp (y[i], plot.yLow, plot.yHigh);
        const auto p = plot.at (x[i], clamped);
        if (i == 0)
            path.startNewSubPath (p);
        else
            path.lineTo (p);
    }
    g.setColour (colour);
    g.strokePath (path, juce::PathStrokeType (thickness));
}

// Finds limits that hold both curves, widened outwards to multiples of step: values from -37.2 to
// -3.1 with step 10 give -40 to 0.
void range (const std::vector<double>& a, const std::vector<double>& b, double step, double& low, double& high)
{
    low = 1e9;
    high = -1e9;
    for (const auto* v : { &a, &b })
        for (const double y : *v)
        {
            low = std::min (low, y);
            high = std::max (high, y);
        }
    low = std::floor (low / step) * step;
    high = std::ceil (high / step) * step;
    // A flat curve lying on a multiple would give an empty range and a division by zero in
    // Plot::at: all values at -4 with step 2 become -4 to -2.
    if (high - low < step)
        high = low + step;
}

// Fills one cell from top to bottom: name, summary line, static curve at offset 40 and step
// response at 215. The offsets are fixed, so a missing curve leaves its space blank and the other
// stays in place.
void drawCell (juce::Graphics& g, const NetworkFigures& f, juce::Rectangle<int> cell)
{
    g.setColour (juce::Colours::black);
    g.setFont (juce::Font (14.0f, juce::Font::bold));
    g.drawText (f.name, cell.getX() + 6, cell.getY() + 2, cell.getWidth() - 12, 18, juce::Justification::centredLeft);
    g.setFont (11.0f);
    juce::String line = "ESR " + juce::String (f.worstEsr() * 100.0, 2) + " %   static " + juce::String (f.staticWorstDb, 2) + " dB";
    if (f.hasRelease)
        line << "   release " << juce::String (f.releaseError * 100.0, 1) << " %";
    g.setColour (f.passes() ? juce::Colour (0xff206020) : networkColour);
    g.drawText (line, cell.getX() + 6, cell.getY() + 20, cell.getWidth() - 12, 14, juce::Justification::centredLeft);

    // The 40 pixels on the left hold the limit labels; the remaining 12 of the 52 are the right
    // margin.
    const float left = float (cell.getX()) + 40.0f, width = float (cell.getWidth()) - 52.0f;

    // Static curve as output level against input level.
    if (! f.staticCurve.x.empty())
    {
        // The stored curves are gains over the input level, so adding the level gives the output:
        // -20 dBFS with a gain of -15 dB is plotted at -35.
        std::vector<double> refOut, netOut;
        for (size_t i = 0; i < f.staticCurve.x.size(); ++i)
        {
            refOut.push_back (f.staticCurve.x[i] + f.staticCurve.reference[i]);
            netOut.push_back (f.staticCurve.x[i] + f.staticCurve.network[i]);
        }
        double low, high;
        range (refOut, netOut, 10.0, low, high);
        const Plot plot { { left, float (cell.getY()) + 40.0f, width, 150.0f }, -70.0, 0.0, low, high };
        drawFrame (g, plot, "tone level dBFS (y: output dBFS)", 10.0, 10.0);
        // The thick reference goes first and the thin network line on top, so both stay visible
        // where they coincide.
        drawCurve (g, plot, f.staticCurve.x, refOut, referenceColour, 2.5f);
        drawCurve (g, plot, f.staticCurve.x, netOut, networkColour, 1.2f);
    }

    // Gain after the 20 dB drop.
    if (! f.stepResponse.x.empty())
    {
        double low, high;
        range (f.stepResponse.reference, f.stepResponse.network, 2.0, low, high);
        // Taking the ends as limits relies on the times being in ascending order.
        const Plot plot { { left, float (cell.getY()) + 215.0f, width, 120.0f },
                          f.stepResponse.x.front(), f.stepResponse.x.back(), low, high };
        const double span = plot.xHigh - plot.xLow;
        // Wider spans get coarser grids to keep the number of lines readable: 5 s uses steps of 1
        // s, 2 s uses 0.5 s.
        const double grid = span > 4.0 ? 1.0 : span > 1.5 ? 0.5 : span > 0.6 ? 0.2 : 0.05;
        drawFrame (g, plot, "seconds after a 20 dB drop (y: gain dB)", grid, 2.0);
        drawCurve (g, plot, f.stepResponse.x, f.stepResponse.reference, referenceColour, 2.5f);
        drawCurve (g, plot, f.stepResponse.x, f.stepResponse.network, networkColour, 1.2f);
    }
}
} // namespace

void writeFiguresTable (const std::vector<NetworkFigures>& figures, const std::string& path)
{
    std::ofstream out (path, std::ios::trunc);
    out << "| network | bar | ESR drive 0.01 (%) | ESR drive 0.1 (%) | ESR drive 0.5 (%) | static worst (dB) | at (dBFS) "
           "| release reference (ms) | release network (ms) | release error (%) | passes |\n"
           "|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---|\n";
    for (const auto& f : figures)
    {
        // A name that is not in the catalogue still gets a row, with default bars.
        const NetworkSpec* spec = findNetwork (f.name);
        const Bars bars = spec != nullptr ? barsFor (*spec) : Bars {};
        // The limits in this text are written out here; bars only chooses between the two
        // wordings.
        out << "| " << f.name << " | " << (bars.checkStaticAndRelease ? "ESR 1 %, static 0.5 dB, release 15 %" : "ESR 3 %")
            << " | " << percent (f.esr[0]) << " | " << percent (f.esr[1]) << " | " << percent (f.esr[2])
            << " | " << fixed (f.staticWorstDb, 3) << " | " << fixed (f.staticWorstAtDb, 0) << " | ";
        // Both branches fill three columns, which keeps the row at the heading's eleven.
        if (f.hasRelease)
            out << fixed (f.releaseReference * 1000.0, 1) << " | " << fixed (f.releaseNetwork * 1000.0, 1) << " | "
                << fixed (f.releaseError * 100.0, 1);
        else
            out << "- | - | -";
        out << " | " << (f.passes() ? "yes" : "**no**") << " |\n";
    }
    // A stream's failure state persists, so a failed open is also noticed here.
    if (! out)
        throw std::runtime_error ("cannot write " + path);
}

void writeSheet (const std::vector<NetworkFigures>& figures, const std::string& title, const std::string& path)
{
    constexpr int columns = 6, cellWidth = 330, cellHeight = 360, header = 40;
    // Rounds up to whole rows: 12 figures need 2 rows and 13 need 3. An empty list leaves just the
    // header strip.
    const int rows = (static_cast<int> (figures.size()) + columns - 1) / columns;
    juce::Image image (juce::Image::RGB, columns * cellWidth, header + rows * cellHeight, true);
    {
        // The inner scope ends the drawing context before the image is encoded below.
        juce::Graphics g (image);
        g.fillAll (juce::Colours::white);
        g.setColour (juce::Colours::black);
        g.setFont (juce::Font (18.0f, juce::Font::bold));
        g.drawText (title, 10, 8, image.getWidth() - 20, 24, juce::Justification::centredLeft);
        g.setFont (13.0f);
        g.setColour (referenceColour);
        g.drawText ("reference (thick, dark)", image.getWidth() - 420, 10, 200, 20, juce::Justification::centredRight);
        g.setColour (networkColour);
        g.drawText ("network (thin, red)", image.getWidth() - 210, 10, 200, 20, juce::Justification::centredRight);

        for (size_t i = 0; i < figures.size(); ++i)
        {
            if (figures[i].name.empty())
                continue; // a gap that keeps a sheet's grid aligned
            // Cells fill row by row: index 8 is column 2, row 1, with its corner at (660, 400).
            const int column = static_cast<int> (i) % columns, row = static_cast<int> (i) / columns;
            drawCell (g, figures[i], { column * cellWidth, header + row * cellHeight, cellWidth, cellHeight });
        }
    }

    // getChildFile returns an absolute path unchanged, so path may be relative or absolute.
    const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (path));
    // FileOutputStream appends to an existing file, so the old sheet has to go first or the new
    // PNG would follow its bytes.
    file.deleteFile();
    juce::FileOutputStream stream (file);
    if (! stream.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, stream))
        throw std::runtime_error ("cannot write " + path);
}
} // namespace networkbank
