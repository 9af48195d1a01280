#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace measure_tool {

// Exit codes of tavrillon-measure.
inline constexpr int kExitReading = 0;     // a final reading was reached
inline constexpr int kExitUnreadable = 2;  // bad arguments or input that cannot be read
inline constexpr int kExitNoReading = 3;   // the input ran out or the measurement failed

// Runs the tool with the arguments after the program name. The reading goes to `out`, reasons
// and the progress bar (when `terminal`) to `err`.
int runMeasureTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                   bool terminal);

}  // namespace measure_tool
