#include "src/doc_manager.h"

#include <iterator>

#include <wx/translation.h>

#include "src/explorer_document.h"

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

const TemplateRow kTemplates[] = {
    {wxTRANSLATE("Explorer Files"), "*.exp", "exp", "Vantor", "explorer view", CLASSINFO(ExplorerDocument),
     CLASSINFO(wxViewEx)},
    {wxTRANSLATE("Text Files"), "*.txt", "txt", "List doc", "text view", CLASSINFO(wxTextDocument),
     CLASSINFO(wxViewEx)},
    {wxTRANSLATE("BASIC Files"), "*.bas", "bas", "Bramlet", "VDU view", CLASSINFO(wxTextDocument),
     CLASSINFO(wxViewEx)},
    {wxTRANSLATE("Image Files"), "*.bmp", "bmp", "Image doc", "Image view", CLASSINFO(wxImageDocument),
     CLASSINFO(wxViewEx)},
};

}  // namespace

DocManager::DocManager() {
  for (const TemplateRow &row : kTemplates) {
    // The manager owns its templates.
    new wxDocTemplateEx(this, row.description, row.filter, wxEmptyString, row.extension, row.document_type,
                        row.view_type, row.document_class, row.view_class, wxTEMPLATE_VISIBLE);
  }
}

void DocManager::TranslateDescriptions() {
  size_t index = 0;
  for (wxList::compatibility_iterator node = GetTemplates().GetFirst(); node && index < std::size(kTemplates);
       node = node->GetNext(), ++index) {
    static_cast<wxDocTemplate *>(node->GetData())->SetDescription(wxGetTranslation(kTemplates[index].description));
  }
}
