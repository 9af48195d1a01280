#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "tools/measure/measure_tool.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return measure_tool::runMeasureTool(args, std::cout, std::cerr, isatty(STDERR_FILENO) != 0);
}
