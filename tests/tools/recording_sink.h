// A tool sink that keeps what a run reported, for the tests.
#pragma once

#include "tools/tool_sink.h"

class RecordingSink : public ToolSink {
 public:
  void Log(const wxString &text) override { log += text; }
  void Error(const wxString &text) override { errors += text + "\n"; }
  wxString log, errors;
};
