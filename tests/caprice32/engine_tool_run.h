// Runs kestrom-tool engine run for the tool tests, with the media layer's dummy drivers.
#pragma once

#include <string>

#include "test_support.h"

namespace cpc_test {

struct ToolRun {
  int status;
  std::string out, err;
};

// What each CPC model shows after it has booted: its banner line and its BASIC line.
struct ModelBanner {
  const char *model, *banner, *basic;
};
extern const ModelBanner kModelBanners[3];

// Quotes a text for the shell.
std::string Quote(const std::string &text);

// kestrom-tool engine run with `arguments` (already quoted for the shell) in `folder`, with the media layer's
// dummy drivers unless `environment` names others; `input` is given on standard input.
ToolRun RunEngineTool(const std::string &arguments, const test_support::ScratchFolder &folder,
                      const std::string &environment = "", const std::string &input = "");

}  // namespace cpc_test
