/*
 * Runs wav_measure.py from the source tree under /usr/bin/python3 through a shell pipe, with
 * stderr merged into the output. The printed key=value tokens, separated by spaces or newlines,
 * are gathered into a map and copied into a Measure.
 */
#include "sound_measure.h"

#include <cstdio>
#include <cstdlib>
#include <map>

namespace sound_test {

Measure MeasureWav(const std::string &path) {
  Measure measure;
  const std::string command = "/usr/bin/python3 '" + std::string(KESTROM_SOURCE_DIR) +
                              "/tests/caprice32/wav_measure.py' '" + path + "' 2>&1";
  FILE *pipe = popen(command.c_str(), "r");
  if (!pipe) {
    measure.error = "cannot run " + command;
    return measure;
  }
  std::string output;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
  const int status = pclose(pipe);
  std::map<std::string, double> values;
  size_t at = 0;
  while (at < output.size()) {
    const size_t space = output.find_first_of(" \n", at);
    const std::string pair = output.substr(at, space == std::string::npos ? std::string::npos : space - at);
    const size_t equals = pair.find('=');
    // Tokens without '=' are skipped; a key printed twice keeps its last value.
    if (equals != std::string::npos) values[pair.substr(0, equals)] = atof(pair.c_str() + equals + 1);
    if (space == std::string::npos) break;
    at = space + 1;
  }
  // A failed run or output without a duration returns the captured text as the error; any other
  // key missing from the output reads as 0.
  if (status != 0 || !values.count("duration")) {
    measure.error = output;
    return measure;
  }
  measure.ok = true;
  measure.duration = values["duration"];
  measure.peak = values["peak"];
  measure.rms = values["rms"];
  measure.dominant = values["dominant"];
  measure.dominant_share = values["dominant_share"];
  measure.above_2k = values["above_2k"];
  return measure;
}

}  // namespace sound_test
