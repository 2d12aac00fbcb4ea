#include "src/doc_manager.h"

#include "src/explorer_document.h"
#include "vdu/wx/display/basic_windows.h"
#include "vdu/wx/display/vdu_doc.h"

namespace {

struct TemplateRow {
  const char *description;
  const char *filter;
  const char *extension;
  const char *document_type;
  const char *view_type;
  wxClassInfo *document_class;
  wxClassInfo *view_class;
};

}  // namespace

DocManager::DocManager() {
  const TemplateRow rows[] = {
      {"Explorer Files", "*.exp", "exp", "Vantor", "explorer view", CLASSINFO(ExplorerDocument), CLASSINFO(wxViewEx)},
      {"Text Files", "*.txt", "txt", "List doc", "text view", CLASSINFO(wxTextDocument), CLASSINFO(wxViewEx)},
      {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},  // BASIC: opens its own window
      {"Image Files", "*.bmp", "bmp", "Image doc", "Image view", CLASSINFO(wxImageDocument), CLASSINFO(wxViewEx)},
  };
  for (const TemplateRow &row : rows) {
    // The manager owns its templates.
    if (!row.description) {
      new MyBasicDocTemplate(this);
      continue;
    }
    new wxDocTemplateEx(this, row.description, row.filter, wxEmptyString, row.extension, row.document_type,
                        row.view_type, row.document_class, row.view_class, wxTEMPLATE_VISIBLE);
  }
  // Every frame of the manager hands it the commands it does not handle itself.
  BindBasicCommands(this, this);
}
