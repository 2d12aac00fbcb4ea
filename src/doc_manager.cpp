/*
 * Builds the program's document manager from a fixed table of rows and registers one template per
 * row, in table order. Rows with no document class get the BASIC template instead of a generic
 * one. TranslateDescriptions later walks the manager's template list in step with the same table
 * and sets each description to its translation.
 */
#include "src/doc_manager.h"

#include <iterator>

#include <wx/translation.h>

#include "src/explorer_document.h"
#include "src/image_window.h"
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

// TranslateDescriptions matches list position to this index, so the rows must stay in the order
// the constructor registers them.
const TemplateRow kTemplates[] = {
    {wxTRANSLATE("Explorer Files"), "*.exp", "exp", "Vantor", "explorer view", CLASSINFO(ExplorerDocument),
     CLASSINFO(wxViewEx)},
    {wxTRANSLATE("Text Files"), "*.txt", "txt", "List doc", "text view", CLASSINFO(wxTextDocument),
     CLASSINFO(wxTextView)},
    // BASIC programs open in their own window, through their own template (no classes here).
    {wxTRANSLATE("BASIC Files"), "*.bas", "bas", "Bramlet", "VDU view", nullptr, nullptr},
    {wxTRANSLATE("Image Files"), "*.bmp", "bmp", "Image doc", "Image view", CLASSINFO(wxImageDocument),
     CLASSINFO(ImageView)},
};

}  // namespace

DocManager::DocManager() {
  for (const TemplateRow &row : kTemplates) {
    // The manager owns its templates.
    if (!row.document_class) {
      new MyBasicDocTemplate(this);
      continue;
    }
    // The wxDocTemplate constructor adds the template to the manager's list, so the returned
    // pointer is not stored.
    new wxDocTemplateEx(this, row.description, row.filter, wxEmptyString, row.extension, row.document_type,
                        row.view_type, row.document_class, row.view_class, wxTEMPLATE_VISIBLE);
  }
  // Every frame of the manager hands it the commands it does not handle itself.
  BindBasicCommands(this, this);
}

void DocManager::TranslateDescriptions() {
  size_t index = 0;
  // Stops at whichever is shorter, the template list or the table, so any template beyond the
  // table keeps its own description.
  for (wxList::compatibility_iterator node = GetTemplates().GetFirst(); node && index < std::size(kTemplates);
       node = node->GetNext(), ++index) {
    // wxTRANSLATE only marks the strings for extraction. The lookup happens here, once the
    // catalogue is loaded.
    static_cast<wxDocTemplate *>(node->GetData())->SetDescription(wxGetTranslation(kTemplates[index].description));
  }
}
