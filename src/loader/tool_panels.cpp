/*
 * Builds the tool panels from XRC resources and turns each panel's entries into a job closure that
 * is run later with a file system library and a sink. Load binds each numbered edit control to a
 * ToolValues entry through a validator and each browse button to a dialog. MakeJob reads the
 * values by key and copies them into the closure. CreateToolPanel picks the panel type and field
 * list by index and deletes the panel when loading fails.
 */
#include "src/loader/tool_panels.h"

#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/dirdlg.h>
#include <wx/filename.h>
#include <wx/filedlg.h>
#include <wx/radiobut.h>
#include <wx/spinbutt.h>
#include <wx/stdpaths.h>
#include <wx/textctrl.h>
#include <wx/valgen.h>
#include <wx/valnum.h>
#include <wx/valtext.h>
#include <wx/xrc/xmlres.h>

#include "tools/convert_games.h"
#include "tools/convert_maps.h"
#include "tools/disc_tools.h"
#include "tools/tacgr.h"
#include "tools/tool_sink.h"

namespace {

// The folder of the running executable, used for the default map output path.
wxString ProgramFolder() {
  return wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath();
}

wxString DialogFilter(const char *extension) {
  // A null extension offers only "All files"; otherwise a filter like "DSK (*.dsk)|*.dsk" comes
  // first, then all files.
  if (!extension) return _("All files") + " (*)|*";
  return wxString::Format("%s (*.%s)|*.%s|%s (*)|*", wxString(extension).Upper(), extension, extension,
                          _("All files"));
}

}  // namespace

const std::vector<std::pair<const char *, wxString>> &ToolSettingDefaults() {
  // Built once, on the first call, so the executable folder and DefaultTacgrLocation are read only
  // then; the keys match the field keys passed to Load.
  static const std::vector<std::pair<const char *, wxString>> defaults = {
      {"ExtractIn", ""},       {"ExtractOut", ""},
      {"CreateIn", ""},        {"CreateOut", ""},
      {"ConvertDskIn", ""},    {"ConvertDskOut", ""},
      {"ConvertMapIn", "nvg/gamedocs/maps"},
      {"ConvertMapOut", ProgramFolder() + "/maps.zip"},
      {"Explore", ""},
      {"TacgrDownloadIn", DefaultTacgrLocation()},
      {"TacgrDownloadOut", "tacgr.xml"},
      {"TacgrMergeIn", "tacgr.xml"},
      {"TacgrMergeOut", "kestrom.dbf"},
  };
  return defaults;
}

bool CToolPanel::Load(wxWindow *parent, const wxString &resource, ToolValues *values, const std::vector<Field> &fields) {
  m_values = values;
  // The resource must be loaded into this object before FindWindow can find its controls.
  if (!wxXmlResource::Get()->LoadPanel(this, parent, resource)) return false;
  for (const Field &field : fields) {
    wxTextCtrl *edit = wxDynamicCast(FindWindow(wxString::Format("edit%d", field.index)), wxTextCtrl);
    // The validator keeps a pointer into the values, so they must outlive the panel; a field with
    // a null key still gets its browse button.
    if (edit && field.key) edit->SetValidator(wxTextValidator(wxFILTER_NONE, &(*m_values)[field.key]));
    wxButton *browse = wxDynamicCast(FindWindow(wxString::Format("browse%d", field.index)), wxButton);
    // The field is captured by copy, since the list passed to Load is a temporary.
    if (browse) browse->Bind(wxEVT_BUTTON, [this, field](wxCommandEvent &) { OnBrowse(field); });
  }
  // Copies the stored values into the edit controls through the validators just set.
  TransferDataToWindow();
  return true;
}

void CToolPanel::OnBrowse(const Field &field) {
  wxTextCtrl *edit = wxDynamicCast(FindWindow(wxString::Format("edit%d", field.index)), wxTextCtrl);
  if (!edit) return;
  const wxString current = edit->GetValue();
  if (field.pick == Pick::FOLDER) {
    wxDirDialog dialog(this, _("Choose a folder"), current);
    if (dialog.ShowModal() == wxID_OK) edit->SetValue(dialog.GetPath());
    return;
  }
  // Save dialogs ask before overwriting; open dialogs require existing files.
  long style = field.pick == Pick::SAVE_FILE ? wxFD_SAVE | wxFD_OVERWRITE_PROMPT : wxFD_OPEN | wxFD_FILE_MUST_EXIST;
  if (field.pick == Pick::OPEN_FILES) style |= wxFD_MULTIPLE;
  // The current entry splits into the start folder and the suggested file name.
  wxFileDialog dialog(this, _("Choose a file"), wxFileName(current).GetPath(), wxFileName(current).GetFullName(),
                      DialogFilter(field.extension), style);
  if (dialog.ShowModal() != wxID_OK) return;
  if (field.pick != Pick::OPEN_FILES) {
    edit->SetValue(dialog.GetPath());
    return;
  }
  wxArrayString paths;
  dialog.GetPaths(paths);
  // Several chosen files are joined with ';' into one entry, with no escape character.
  edit->SetValue(wxJoin(paths, ';', 0));
}

ToolJob CExtractDskPanel::MakeJob(const XmlProfile *) {
  const wxString in = Value("ExtractIn"), out = Value("ExtractOut");
  // The values are copied when the job is made, so later edits do not change a built job.
  return [in, out](FS_LIB *lib, ToolSink &sink) { return ExtractDiscImage(lib, in, out, sink); };
}

ToolJob CCreateDskPanel::MakeJob(const XmlProfile *) {
  const wxString in = Value("CreateIn"), out = Value("CreateOut");
  return [in, out](FS_LIB *lib, ToolSink &sink) { return CreateDiscImage(lib, in, out, sink); };
}

ToolJob CConvertDskPanel::MakeJob(const XmlProfile *profile) {
  ConvertGamesOptions options;
  options.input = Value("ConvertDskIn");
  options.output = Value("ConvertDskOut");
  options.profile = profile;
  if (wxCheckListBox *checks = wxDynamicCast(FindWindow("check0"), wxCheckListBox)) {
    // The count checks avoid querying items a shorter check list lacks; a missing list or item
    // leaves that option as constructed.
    options.extract = checks->GetCount() > 0 && checks->IsChecked(0);
    options.compress = checks->GetCount() > 1 && checks->IsChecked(1);
  }
  return [options](FS_LIB *lib, ToolSink &sink) { return ConvertNvgGames(lib, options, sink).done; };
}

ToolJob CConvertMapPanel::MakeJob(const XmlProfile *) {
  const wxString in = Value("ConvertMapIn"), out = Value("ConvertMapOut");
  return [in, out](FS_LIB *lib, ToolSink &sink) {
    const ConvertMapsReport report = ConvertNvgMaps(lib, in, out, sink);
    // Logs a summary such as "Done: 3 of 5 map packages" before returning the flag.
    sink.Log(wxString::Format("%s: %ld of %ld map packages\n", report.done ? "Done" : "Failed", report.converted,
                              report.packages));
    return report.done;
  };
}

bool CMergeTacgrPanel::LoadTacgr(wxWindow *parent, ToolValues *values) {
  if (!Load(parent, "tool_merge_tacgr", values,
            {{0, "TacgrDownloadIn", Pick::OPEN_FILE, nullptr},
             {1, "TacgrDownloadOut", Pick::SAVE_FILE, "xml"},
             {2, "TacgrMergeIn", Pick::OPEN_FILE, "xml"},
             {3, "TacgrMergeOut", Pick::OPEN_FILE, "dbf"}}))
    return false;
  // Edits 4 and 5, with spin buttons 4 and 5, bind to m_first and m_last, both limited to the
  // record range; a pair missing either control is skipped.
  int *bounds[] = {&m_first, &m_last};
  for (int i = 0; i < 2; i++) {
    wxTextCtrl *edit = wxDynamicCast(FindWindow(wxString::Format("edit%d", i + 4)), wxTextCtrl);
    wxSpinButton *spin = wxDynamicCast(FindWindow(wxString::Format("spin%d", i + 4)), wxSpinButton);
    if (!edit || !spin) continue;
    wxIntegerValidator<int> validator(bounds[i]);
    validator.SetRange(kTacgrFirstRecord, kTacgrLastRecord);
    edit->SetValidator(validator);
    spin->SetRange(kTacgrFirstRecord, kTacgrLastRecord);
    spin->SetValue(*bounds[i]);
    // The spin button writes only to the edit; the number reaches the member through the validator
    // on the next transfer from the window.
    spin->Bind(wxEVT_SPIN, [edit](wxSpinEvent &event) { edit->SetValue(wxString::Format("%d", event.GetPosition())); });
  }
  TransferDataToWindow();
  return true;
}

ToolJob CMergeTacgrPanel::MakeJob(const XmlProfile *) {
  wxRadioButton *merge = wxDynamicCast(FindWindow("radio1"), wxRadioButton);
  // A checked radio1 chooses merging; otherwise, or when it is absent, the panel downloads.
  if (merge && merge->GetValue()) {
    const wxString in = Value("TacgrMergeIn"), out = Value("TacgrMergeOut");
    return [in, out](FS_LIB *, ToolSink &sink) { return MergeTacgr(in, out, sink); };
  }
  TacgrDownloadOptions options;
  options.location = Value("TacgrDownloadIn");
  options.output = Value("TacgrDownloadOut");
  options.first = m_first;
  options.last = m_last;
  return [options](FS_LIB *, ToolSink &sink) { return DownloadTacgr(options, sink); };
}

CToolPanel *CreateToolPanel(int index, wxWindow *parent, ToolValues *values) {
  using Pick = CToolPanel::Pick;
  CToolPanel *panel = nullptr;
  bool loaded = false;
  // Indices 0 to 5 give extract, create, convert discs, convert maps, tacgr and experimental
  // panels; any other index gives null.
  switch (index) {
    case 0:
      panel = new CExtractDskPanel;
      loaded = panel->Load(parent, "tool_extract_dsk", values,
                           {{0, "ExtractIn", Pick::OPEN_FILE, "dsk"}, {1, "ExtractOut", Pick::FOLDER, nullptr}});
      break;
    case 1:
      panel = new CCreateDskPanel;
      loaded = panel->Load(parent, "tool_create_dsk", values,
                           {{0, "CreateIn", Pick::OPEN_FILES, nullptr}, {1, "CreateOut", Pick::SAVE_FILE, "dsk"}});
      break;
    case 2:
      panel = new CConvertDskPanel;
      loaded = panel->Load(parent, "tool_convert_dsk", values,
                           {{0, "ConvertDskIn", Pick::FOLDER, nullptr}, {1, "ConvertDskOut", Pick::FOLDER, nullptr}});
      break;
    case 3:
      panel = new CConvertMapPanel;
      loaded = panel->Load(parent, "tool_convert_map", values,
                           {{0, "ConvertMapIn", Pick::FOLDER, nullptr}, {1, "ConvertMapOut", Pick::SAVE_FILE, "zip"}});
      break;
    case 4: {
      CMergeTacgrPanel *tacgr = new CMergeTacgrPanel;
      panel = tacgr;
      loaded = tacgr->LoadTacgr(parent, values);
      break;
    }
    case 5:
      panel = new ExperimentalPanel;
      loaded = panel->Load(parent, "tool_experimental", values, {{0, "Explore", Pick::FOLDER, nullptr}});
      break;
    default:
      return nullptr;
  }
  // On a failed load the half-built panel is deleted and the caller gets null.
  if (!loaded) {
    delete panel;
    return nullptr;
  }
  return panel;
}
