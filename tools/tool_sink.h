// Where a tool run reports: its log, the errors the user must see, its progress, and the question whether the
// user cancelled. The tools page forwards these to its window from the worker thread; the command-line tool
// prints them.
#pragma once

#include <wx/string.h>

class ToolSink {
 public:
  virtual ~ToolSink() = default;
  virtual void Log(const wxString &text) = 0;
  // An error the user must see at once (the page shows a message box).
  virtual void Error(const wxString &text) { Log(text + "\n"); }
  // done of total steps (total 0: unknown).
  virtual void Progress(long done, long total) {}
  virtual bool Cancelled() { return false; }
};
