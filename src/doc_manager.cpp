#include "src/doc_manager.h"

#include "src/explorer_document.h"
#include "src/image_window.h"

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
      {"Text Files", "*.txt", "txt", "List doc", "text view", CLASSINFO(wxTextDocument), CLASSINFO(wxTextView)},
      {"BASIC Files", "*.bas", "bas", "Bramlet", "VDU view", CLASSINFO(wxTextDocument), CLASSINFO(wxViewEx)},
      {"Image Files", "*.bmp", "bmp", "Image doc", "Image view", CLASSINFO(wxImageDocument), CLASSINFO(ImageView)},
  };
  for (const TemplateRow &row : rows) {
    // The manager owns its templates.
    new wxDocTemplateEx(this, row.description, row.filter, wxEmptyString, row.extension, row.document_type,
                        row.view_type, row.document_class, row.view_class, wxTEMPLATE_VISIBLE);
  }
}
