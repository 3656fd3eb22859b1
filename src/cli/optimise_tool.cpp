// qv --optimise: loads a design as the main sequence does, settles it as the
// command loop's first entry does, runs the same search as the Optimize
// command until it converges, and writes the result.

#include "cli/optimise_tool.h"

#include "cli/report.h"
#include "design/design_file.h"
#include "optimiser/search.h"
#include "shell/app.h"
#include "shell/errors.h"

#include <chrono>
#include <cstdio>
#include <iostream>

namespace qv {

namespace {

constexpr const char* kUsage = "usage: qv --optimise FILE.YAG [-o OUT.YAG] [--json]";

struct OptimiseArgs {
    std::string input;
    std::string output = "OUT.YAG";
    bool json = false;
};

bool parseArgs(const std::vector<std::string>& args, OptimiseArgs& out) {
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--json") {
            out.json = true;
        } else if (a == "-o") {
            if (i + 1 >= args.size()) return false;
            out.output = args[++i];
        } else if (!a.empty() && a[0] == '-') {
            return false;
        } else if (out.input.empty()) {
            out.input = a;
        } else {
            return false;
        }
    }
    return !out.input.empty();
}

} // namespace

int runOptimiseTool(const std::vector<std::string>& args) {
    OptimiseArgs options;
    if (!parseArgs(args, options)) {
        std::cerr << kUsage << "\n";
        return 2;
    }
    try {
        ToolSession session = openToolSession();
        App& app = *session.app;
        loadDesignForTool(app, options.input);
        analyseAsAfterLoading(app);
        const Report before = computeReport(app);

        const std::int32_t countBefore = app.design.analysisCount;
        const auto start = std::chrono::steady_clock::now();
        optimise(app, EndBeep::Off);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const long analyses = static_cast<long>(app.design.analysisCount - countBefore);

        // The figures of the result as the main screen shows them after it
        // is next computed (and as --report shows them for the written file).
        analyseAsAfterLoading(app);
        const Report after = computeReport(app);
        writeDesign(app, options.output);

        if (options.json) {
            char tail[96];
            std::snprintf(tail, sizeof tail, ", \"analyses\": %ld, \"seconds\": %.3f}", analyses, seconds);
            std::cout << "{\"before\": " << reportJson(before) << ", \"after\": " << reportJson(after) << tail
                      << "\n";
        } else {
            const bool dBi = app.env.dBi;
            std::cout << "Before\n" << reportText(before, dBi) << "After\n" << reportText(after, dBi);
            char tail[96];
            std::snprintf(tail, sizeof tail, "Optimisation: %ld analyses in %.3f s\n", analyses, seconds);
            std::cout << tail << "Written " << options.output << "\n";
        }
        return 0;
    } catch (const QvError& error) {
        std::cerr << errorMessage(error.condition(), error.device());
        if (!error.detail().empty()) std::cerr << " (" << error.detail() << ")";
        std::cerr << "\n";
        return 1;
    }
}

} // namespace qv
