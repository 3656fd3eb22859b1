#pragma once
// The tools of the pattern and the response graph:
//   qv --pattern FILE.YAG [-o FILE.PLT] [--json]   the Plot command's file, and
//       the cuts with their readouts (peak, -3 dB beamwidth, strongest side
//       or rear lobe) as text or JSON;
//   qv --chart FILE.PLT|FILE.YAG -o FILE.PNG [--rect] [--compare FILE2 |
//       --overlay FILE2] [--adapter NAME]   the plot viewer's chart as a picture;
//   qv --graph FILE.YAG -o FILE.PNG   the Graph command's screen as a picture.
// They draw with the painters on a framebuffer of their own, in the palettes
// of "qv.ini", and write pictures in the screen's 4:3 shape.

#include <string>
#include <vector>

namespace qv {

int runPatternTool(const std::vector<std::string>& args);
int runChartTool(const std::vector<std::string>& args);
int runGraphTool(const std::vector<std::string>& args);

// FILE.PNG -> FILE-2.PNG: where --compare puts the second antenna's page.
std::string secondPageName(const std::string& output);

} // namespace qv
