// The panels of the tools page: one per tool, loaded from the "tool_*" resource objects. Each binds its edit
// fields to the page's stored values through validators and, when the page runs it, hands over a job that
// works on copies of those values (the job runs on a worker thread).
#pragma once

#include <functional>
#include <map>
#include <vector>

#include <wx/panel.h>
#include <wx/string.h>

#include "fs/fs.h"

class ToolSink;
class XmlProfile;

// The page's stored values by setting key ("ConvertDskIn", ...), kept across panels and runs.
using ToolValues = std::map<wxString, wxString>;
// A run of one tool: true on success. Empty: the tool has nothing to run.
using ToolJob = std::function<bool(FS_LIB *lib, ToolSink &sink)>;

class CToolPanel : public wxPanel {
 public:
  // How a "browse<n>" button fills its "edit<n>".
  enum class Pick { OPEN_FILE, OPEN_FILES, SAVE_FILE, FOLDER };
  struct Field {
    int index;         // edit<n>, browse<n>
    const char *key;   // setting key; null when not kept
    Pick pick;
    const char *extension;  // file dialogs: "dsk", "zip", ...; null for any file
  };

  // Loads the resource object into parent and binds the fields to values.
  bool Load(wxWindow *parent, const wxString &resource, ToolValues *values, const std::vector<Field> &fields);
  virtual ToolJob MakeJob(const XmlProfile *profile) { return ToolJob(); }

 protected:
  wxString Value(const char *key) const { return (*m_values)[key]; }

 private:
  void OnBrowse(const Field &field);

  ToolValues *m_values = nullptr;
};

class CExtractDskPanel : public CToolPanel {
 public:
  ToolJob MakeJob(const XmlProfile *profile) override;
};

class CCreateDskPanel : public CToolPanel {
 public:
  ToolJob MakeJob(const XmlProfile *profile) override;
};

class CConvertDskPanel : public CToolPanel {
 public:
  ToolJob MakeJob(const XmlProfile *profile) override;
};

class CConvertMapPanel : public CToolPanel {
 public:
  ToolJob MakeJob(const XmlProfile *profile) override;
};

class CMergeTacgrPanel : public CToolPanel {
 public:
  bool LoadTacgr(wxWindow *parent, ToolValues *values);
  ToolJob MakeJob(const XmlProfile *profile) override;

 private:
  int m_first = 1, m_last = 4004;
};

// Its buttons open the BASIC and Lua windows at once (the frame's handlers take their events); only its
// folder is kept.
class ExperimentalPanel : public CToolPanel {};

// Creates tool `index` (0 to 5) in parent; null when its resource is missing.
CToolPanel *CreateToolPanel(int index, wxWindow *parent, ToolValues *values);
// Setting keys and default values of the page.
const std::vector<std::pair<const char *, wxString>> &ToolSettingDefaults();
