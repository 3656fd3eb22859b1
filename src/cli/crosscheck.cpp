// The cross-check against nec2c.
//
// QV is analysed with NEC calibration (its calibration terms were fitted to
// that program), exactly as after loading.  Both sides are then measured the
// same way: forward gain, and F/B from the 37 directions of the analysis
// plane over the Tradeoffs' rear region, once as gain over the mean rear
// power (the Average measure) and once over the worst rear direction (what
// the main screen shows with the Peak measure).  The feed impedance of NEC is
// that of the source on element 2 (element 3 for two driven elements) of the
// first copy.

#include "cli/crosscheck.h"

#include "analysis/analysis.h"
#include "cli/report.h"
#include "shell/app.h"
#include "shell/errors.h"

#include <cmath>
#include <cstdio>
#include <sstream>

namespace qv {

namespace {

std::string fixed(double value, int decimals) {
    if (!std::isfinite(value))
        return "null";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

const char* nameOf(int index) {
    return index == kFrequencyLow ? "low" : index == kFrequencyHigh ? "high" : "mid";
}

// A difference is flagged unless it is known to be within the tolerance (NaN is flagged).
bool beyond(double a, double b, double tolerance) { return !(std::abs(a - b) <= tolerance); }

double linear(double db) { return db <= -999.0 ? 0.0 : std::pow(10.0, db / 10.0); }

} // namespace

bool CrossCheck::anyFlag() const {
    for (const CrossRow& r : rows)
        if (r.gainFlag || r.averageFlag || r.peakFlag || r.resistanceFlag || r.reactanceFlag)
            return true;
    return false;
}

void frontToBackFromPattern(const double (&samples)[37], int nBack, double& average, double& peak) {
    double sum = 0.0;
    double worst = 0.0;
    for (int d = nBack; d <= 36; ++d) {
        sum += samples[d];
        worst = std::max(worst, samples[d]);
    }
    const double forward = toDecibels(samples[0]);
    average = forward - toDecibels(sum / (37 - nBack));
    peak = forward - toDecibels(worst);
}

CrossFigures qvFigures(App& app, int frequencyIndex) {
    const Response& r = app.analysis.responses.response[static_cast<std::size_t>(frequencyIndex)];
    CrossFigures f;
    f.gainDbi = r.gain;
    f.resistance = r.resistance;
    f.reactance = r.reactance;
    double samples[37] = {};
    for (int d = 0; d <= 36; ++d)
        samples[d] = app.analysis.responses.sample(frequencyIndex, d);
    frontToBackFromPattern(samples, app.tradeoffs.fbRegion, f.frontToBackAverageDb, f.frontToBackPeakDb);
    return f;
}

CrossFigures necFigures(const NecDeck& deck, const NecFrequencyResult& result, int nBack) {
    CrossFigures f;
    double samples[37] = {};
    for (int d = 0; d <= 36; ++d) {
        const NecDirection& dir = deck.pattern[static_cast<std::size_t>(d)];
        const std::optional<double> g = necGainAt(result, dir.theta, dir.phi);
        if (!g)
            throw ToolError("nec2c's output lacks the pattern direction theta " + fixed(dir.theta, 1) + ", phi " +
                            fixed(dir.phi, 1));
        samples[d] = linear(*g);
    }
    f.gainDbi = toDecibels(samples[0]);
    frontToBackFromPattern(samples, nBack, f.frontToBackAverageDb, f.frontToBackPeakDb);
    bool found = false;
    for (const NecSource& s : result.sources) {
        // nec2c numbers the source segment over the whole structure; the tag alone names the wire.
        if (s.tag == deck.feedTag) {
            f.resistance = s.impedance.real();
            f.reactance = s.impedance.imag();
            found = true;
            break;
        }
    }
    if (!found)
        throw ToolError("nec2c's output lacks the feed point's input parameters");
    return f;
}

CrossCheck runCrossCheck(App& app, const std::string& program) {
    app.options.calibration = 1; // NEC
    invalidateSolverCache(app);
    analyseAsAfterLoading(app);

    const NecDeck deck = buildNecDeck(app);
    const std::vector<NecFrequencyResult> results = parseNecOutput(runNec2c(program, deck.text));
    if (results.size() != deck.frequencyMhz.size())
        throw ToolError("nec2c's output has " + std::to_string(results.size()) + " frequency blocks, expected " +
                        std::to_string(deck.frequencyMhz.size()));

    CrossCheck check;
    check.title = app.design.title;
    check.program = program;
    check.segments = deck.segmentCount;
    check.fbRegionDegrees = 5 * app.tradeoffs.fbRegion;
    for (std::size_t k = 0; k < results.size(); ++k) {
        CrossRow row;
        row.index = deck.frequencyIndex[k];
        row.name = nameOf(row.index);
        row.mhz = deck.frequencyMhz[k];
        row.qv = qvFigures(app, row.index);
        row.nec = necFigures(deck, results[k], app.tradeoffs.fbRegion);
        const CrossTolerances& t = kCrossTolerances;
        row.gainFlag = beyond(row.qv.gainDbi, row.nec.gainDbi, t.gainDb);
        row.averageFlag = beyond(row.qv.frontToBackAverageDb, row.nec.frontToBackAverageDb, t.frontToBackAverageDb);
        row.peakFlag = beyond(row.qv.frontToBackPeakDb, row.nec.frontToBackPeakDb, t.frontToBackPeakDb);
        row.resistanceFlag = beyond(row.qv.resistance, row.nec.resistance, t.resistanceOhm);
        row.reactanceFlag = beyond(row.qv.reactance, row.nec.reactance, t.reactanceOhm);
        check.rows.push_back(row);
    }
    return check;
}

std::string crossCheckText(const CrossCheck& check) {
    std::ostringstream out;
    out << check.title << '\n';
    out << "QV (NEC calibration) against " << check.program << " (" << check.segments
        << " segments); F/B over " << check.fbRegionDegrees << "..180 degrees\n";
    char line[160];
    const auto put = [&](const char* label, double qv, double nec, int decimals, bool flag) {
        std::snprintf(line, sizeof line, "  %-16s %9s %9s %+9.*f%s\n", label, fixed(qv, decimals).c_str(),
                      fixed(nec, decimals).c_str(), decimals, qv - nec, flag ? "  *" : "");
        out << line;
    };
    for (const CrossRow& r : check.rows) {
        std::string name = r.name;
        name[0] = static_cast<char>(name[0] - 'a' + 'A');
        std::snprintf(line, sizeof line, "%-5s %9.3f MHz        QV     NEC-2      diff\n", name.c_str(), r.mhz);
        out << line;
        put("Gain dBi", r.qv.gainDbi, r.nec.gainDbi, 2, r.gainFlag);
        put("F/B average dB", r.qv.frontToBackAverageDb, r.nec.frontToBackAverageDb, 2, r.averageFlag);
        put("F/B peak dB", r.qv.frontToBackPeakDb, r.nec.frontToBackPeakDb, 2, r.peakFlag);
        put("R ohm", r.qv.resistance, r.nec.resistance, 1, r.resistanceFlag);
        put("X ohm", r.qv.reactance, r.nec.reactance, 1, r.reactanceFlag);
    }
    const CrossTolerances& t = kCrossTolerances;
    std::snprintf(line, sizeof line,
                  "%s beyond the cross-validated tolerances (gain %.1f dB, F/B %.1f/%.1f dB, R %.0f ohm, X %.0f ohm)\n",
                  check.anyFlag() ? "* marks a difference" : "No difference is", t.gainDb, t.frontToBackAverageDb,
                  t.frontToBackPeakDb, t.resistanceOhm, t.reactanceOhm);
    out << line;
    return out.str();
}

std::string crossCheckJson(const CrossCheck& check) {
    std::ostringstream out;
    const auto figures = [](const CrossFigures& f) {
        return "{\"gain_dbi\": " + fixed(f.gainDbi, 3) + ", \"front_to_back_avg_db\": " +
               fixed(f.frontToBackAverageDb, 3) + ", \"front_to_back_peak_db\": " + fixed(f.frontToBackPeakDb, 3) +
               ", \"r_ohm\": " + fixed(f.resistance, 3) + ", \"x_ohm\": " + fixed(f.reactance, 3) + "}";
    };
    const CrossTolerances& t = kCrossTolerances;
    out << "{\"title\": " << jsonString(check.title) << ", \"nec2c\": " << jsonString(check.program)
        << ", \"segments\": " << check.segments << ", \"fb_region_deg\": " << check.fbRegionDegrees
        << ", \"tolerances\": {\"gain_db\": " << t.gainDb << ", \"front_to_back_avg_db\": " << t.frontToBackAverageDb
        << ", \"front_to_back_peak_db\": " << t.frontToBackPeakDb << ", \"r_ohm\": " << t.resistanceOhm
        << ", \"x_ohm\": " << t.reactanceOhm << "}, \"frequencies\": [";
    for (std::size_t i = 0; i < check.rows.size(); ++i) {
        const CrossRow& r = check.rows[i];
        if (i)
            out << ", ";
        CrossFigures diff;
        diff.gainDbi = r.qv.gainDbi - r.nec.gainDbi;
        diff.frontToBackAverageDb = r.qv.frontToBackAverageDb - r.nec.frontToBackAverageDb;
        diff.frontToBackPeakDb = r.qv.frontToBackPeakDb - r.nec.frontToBackPeakDb;
        diff.resistance = r.qv.resistance - r.nec.resistance;
        diff.reactance = r.qv.reactance - r.nec.reactance;
        std::string flagged;
        const auto flag = [&flagged](bool on, const char* name) {
            if (!on)
                return;
            if (!flagged.empty())
                flagged += ", ";
            flagged += std::string("\"") + name + "\"";
        };
        flag(r.gainFlag, "gain_dbi");
        flag(r.averageFlag, "front_to_back_avg_db");
        flag(r.peakFlag, "front_to_back_peak_db");
        flag(r.resistanceFlag, "r_ohm");
        flag(r.reactanceFlag, "x_ohm");
        out << "{\"name\": \"" << r.name << "\", \"mhz\": " << fixed(r.mhz, 4) << ", \"qv\": " << figures(r.qv)
            << ", \"nec\": " << figures(r.nec) << ", \"difference\": " << figures(diff) << ", \"flagged\": ["
            << flagged << "]}";
    }
    out << "]}";
    return out.str();
}

} // namespace qv
