#pragma once
// The engine's records with a design built in code: single-section elements
// (the equivalent element equals the tube), the program's default material,
// free space, H plane, MININEC calibration, no losses.

#include "analysis/analysis.h"
#include "analysis/model.h"

#include <memory>
#include <vector>

namespace qv::test {

struct ElementSpec {
    double position = 0.0;
    double halfLength = 0.0;
    double radius = 0.0;
};

struct AnalysisFixture {
    std::unique_ptr<Model> model = std::make_unique<Model>();

    AnalysisFixture() {
        model->options.calibration = Calibration::Mininec;         // MININEC
        model->options.conductorLosses = ConductorLosses::No;      // No
        model->options.analysisPlane = AnalysisPlane::H;           // H
        model->options.backlobeMeasure = BacklobeMeasure::Average; // Average
        model->options.optimizationFrequency = OptimizationFrequency::Middle;
        model->tradeoffs.fbRegion = 18;
    }

    void setElements(const std::vector<ElementSpec>& specs) {
        Design& d = model->design;
        d.elementCount = static_cast<std::int16_t>(specs.size());
        for (std::size_t i = 0; i < specs.size(); ++i) {
            Element& e = d.elements[i + 1];
            e.position = static_cast<float>(specs[i].position);
            e.halfLength = static_cast<float>(specs[i].halfLength);
            e.radius = static_cast<float>(specs[i].radius);
            e.taper.sectionCount = 1;
            e.taper.diameter[1] = static_cast<float>(2.0 * specs[i].radius);
            e.taper.length[1] = static_cast<float>(specs[i].halfLength);
        }
    }

    void setBand(double low, double mid, double high) {
        model->design.band.low = static_cast<float>(low);
        model->design.band.mid = static_cast<float>(mid);
        model->design.band.high = static_cast<float>(high);
        model->design.band.match = static_cast<float>(mid);
    }

    // The worked 3-element example: 12.5 mm tubes at 0, 2.5 and 5 m, 14 MHz.
    void workedExample() {
        setElements({{0.0, 5.4, 0.0125}, {2.5, 5.1, 0.0125}, {5.0, 4.8, 0.0125}});
        setBand(0.0, 14.0, 0.0);
        prepareAnalysis(*model);
    }

    AnalysisState& state() { return model->analysis; }
    Response& response(int f) { return model->analysis.responses.response[static_cast<std::size_t>(f)]; }
};

// A plausible Yagi of n elements for mhz: reflector, driven element, directors
// tapering off, spacings growing from 0.1 to about 0.3 wavelengths.
inline std::vector<ElementSpec> yagiElements(int n, double mhz) {
    const double lambda = 299.8 / mhz;
    std::vector<ElementSpec> out;
    double pos = 0.0;
    for (int e = 1; e <= n; ++e) {
        double h;
        if (e == 1)
            h = 0.253;
        else if (e == 2)
            h = 0.240;
        else
            h = 0.232 - 0.010 * std::min(1.0, (e - 3) / 8.0) - 0.0004 * (e - 3);
        out.push_back({pos * lambda, h * lambda, 0.002 * lambda});
        const double spacing = e == 1 ? 0.12 : (e == 2 ? 0.10 : std::min(0.32, 0.14 + 0.02 * (e - 2)));
        pos += spacing;
    }
    return out;
}

} // namespace qv::test
