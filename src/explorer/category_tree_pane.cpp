/*
 * Shows the game groups as a two-level tree of types and subtypes, plus a first node for all
 * games. Selection changes are reported through a callback, and a popup menu offers copy, expand,
 * collapse and XML export. Build fills the tree while selection callbacks are suppressed, then
 * selects the all-games node so the callback fires exactly once. The right-click handler records
 * the clicked node so the copy command can act on it while the popup is open.
 */
#include "src/explorer/category_tree_pane.h"

#include <memory>

#include <wx/clipbrd.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/xrc/xmlres.h>

#include "code/wx/widget_strings.h"
#include "platform/wx/message_box.h"
#include "src/explorer/explorer_ids.h"
#include "src/list_export.h"
#include "src/string_table.h"

CCategoryTreePane::CCategoryTreePane(wxWindow *parent,
                                     std::function<void(const GameGroup *, const wxString &)> on_group)
    : m_on_group(std::move(on_group)) {
  // The panel and its tree come from the XRC resource when it holds a control named treeCtrl.
  wxXmlResource::Get()->LoadPanel(this, parent, "panel_explorer0");
  m_tree = XRCCTRL(*this, "treeCtrl", wxTreeCtrl);
  if (!m_tree) {  // a resource without the tree still gives a working pane
    Create(parent, wxID_ANY);
    SetSizer(new wxBoxSizer(wxVERTICAL));
    // Fallback tree with a hidden root, so types appear as top-level nodes, and single selection.
    // It fills the panel through the sizer.
    m_tree = new wxTreeCtrl(this, wxID_ANY, wxDefaultPosition, wxSize(160, 250),
                            wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT | wxTR_SINGLE | wxBORDER_NONE);
    GetSizer()->Add(m_tree, 1, wxEXPAND);
  }
  m_tree->Bind(wxEVT_TREE_SEL_CHANGED, &CCategoryTreePane::OnSelChanged, this);
  m_tree->Bind(wxEVT_TREE_ITEM_RIGHT_CLICK, &CCategoryTreePane::OnRightClick, this);
  Bind(wxEVT_MENU, [this](wxCommandEvent &) {
    // The right-clicked node wins over the selection, because the popup's command arrives while
    // m_menu_item is still set.
    wxTreeItemId item = m_menu_item.IsOk() ? m_menu_item : m_tree->GetSelection();
    // Nothing is copied when no node is at hand or the clipboard cannot be opened. Close runs only
    // after a successful Open.
    if (item.IsOk() && wxTheClipboard->Open()) {
      wxTheClipboard->SetData(new wxTextDataObject(m_tree->GetItemText(item)));
      wxTheClipboard->Close();
    }
  }, XRCID("copy"));
  Bind(wxEVT_MENU, [this](wxCommandEvent &) { ExpandAll(); }, XRCID("expand"));
  Bind(wxEVT_MENU, [this](wxCommandEvent &) { CollapseAll(); }, XRCID("collapse"));
  Bind(wxEVT_MENU, [this](wxCommandEvent &) { Export(); }, explorer_id::Export());
}

void CCategoryTreePane::OnExplorerNotice(const ExplorerNotice &notice) {
  // Only appearance notices that carry data are used. Selection notices and other codes are
  // ignored by this pane.
  if (notice.code != NOTICE_APPEARANCE || !notice.appearance) return;
  m_tree->SetBackgroundColour(notice.appearance->background);
  m_tree->SetForegroundColour(notice.appearance->text);
  // An invalid font keeps the tree's current font, while the colours still change.
  if (notice.appearance->font.IsOk()) m_tree->SetFont(notice.appearance->font);
  m_tree->Refresh();
}

// Depth first: each child is opened, its own children are written inside it, and then it is
// closed, so the element nesting mirrors the tree.
void CCategoryTreePane::WriteNodes(XmlWriter &writer, const wxTreeItemId &parent) const {
  wxTreeItemIdValue cookie;
  for (wxTreeItemId child = m_tree->GetFirstChild(parent, cookie); child.IsOk();
       child = m_tree->GetNextChild(parent, cookie)) {
    writer.OpenElement("node");
    writer.WriteAttribute("text", m_tree->GetItemText(child));
    WriteNodes(writer, child);
    writer.CloseElement();
  }
}

void CCategoryTreePane::WriteXml(XmlWriter &writer) const {
  writer.SetIndentUnit(2);
  writer.StartDocument("tree");
  // A tree with no root yet still yields an empty tree element.
  if (m_tree->GetRootItem().IsOk()) WriteNodes(writer, m_tree->GetRootItem());
  writer.EndDocument();
}

void CCategoryTreePane::Export() {
  // Unattended runs show no dialog. ExportTo can still be called directly with a path.
  if (IsUnattended()) return;
  wxFileDialog dialog(this, GetString(STR_EXPORT, false), wxString(), "tree",
                      GetString(STR_FILTER_XML, false) + " (*.xml)|*.xml|" + GetWidgetString(WSTR_FILTER_ALL_FILES, false) +
                          " (*)|*",
                      wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  if (dialog.ShowModal() == wxID_OK) ExportTo(dialog.GetPath());
}

bool CCategoryTreePane::ExportTo(const wxString &path) {
  // The lambda reports whether the XML writer flushed. That result feeds the overall success
  // value.
  const bool written = WriteFileSafely(path, [this](wxOutputStream &stream) {
    wxXmlWriter writer(stream);
    WriteXml(writer);
    return writer.Flush();
  });
  if (!written)
    ShowMessageBox(GetWidgetString(WSTR_FAILED, false) + "\n" + path, wxString(), wxOK | wxICON_ERROR, this);
  return written;
}

void CCategoryTreePane::Build(const GameGroupIndex &groups) {
  // m_building makes OnSelChanged ignore the selection events raised while items are deleted and
  // appended.
  m_building = true;
  m_tree->Freeze();
  m_tree->DeleteAllItems();
  const wxTreeItemId root = m_tree->AddRoot(wxEmptyString);
  for (const GameTypeGroup &type : groups.Types()) {
    // The item data only points into the group index. The index owns the groups, so it must
    // outlive the tree.
    const wxTreeItemId node = m_tree->AppendItem(root, type.caption, -1, -1, new MyTreeItemData(&type));
    for (const GameGroup &subtype : type.subtypes)
      m_tree->AppendItem(node, subtype.caption, -1, -1, new MyTreeItemData(&subtype));
    // Subtypes are sorted by caption within each type, and the types are then sorted among
    // themselves.
    m_tree->SortChildren(node);
  }
  m_tree->SortChildren(root);
  // Prepended after sorting so that all games stays first. It has no item data, which OnSelChanged
  // turns into a null group.
  const wxTreeItemId all = m_tree->PrependItem(root, GetString(STR_ALL_GAMES, false));
  m_tree->Thaw();
  m_building = false;
  // Selected after m_building is cleared, so the callback runs and the list is filled for all
  // games.
  m_tree->SelectItem(all);
}

// Pre-order depth-first search that returns the first match, or an invalid id when nothing
// matches.
wxTreeItemId CCategoryTreePane::FindCaption(const wxTreeItemId &parent, const wxString &caption) const {
  wxTreeItemIdValue cookie;
  for (wxTreeItemId child = m_tree->GetFirstChild(parent, cookie); child.IsOk();
       child = m_tree->GetNextChild(parent, cookie)) {
    if (m_tree->GetItemText(child) == caption) return child;
    const wxTreeItemId found = FindCaption(child, caption);
    if (found.IsOk()) return found;
  }
  return wxTreeItemId();
}

bool CCategoryTreePane::SelectCaption(const wxString &caption) {
  const wxTreeItemId found = FindCaption(m_tree->GetRootItem(), caption);
  if (!found.IsOk()) return false;
  m_tree->SelectItem(found);
  m_tree->EnsureVisible(found);
  return true;
}

void CCategoryTreePane::ExpandAll() {
  wxTreeItemIdValue cookie;
  const wxTreeItemId root = m_tree->GetRootItem();
  // The root is hidden, so each top-level node's subtree is expanded separately.
  for (wxTreeItemId child = m_tree->GetFirstChild(root, cookie); child.IsOk(); child = m_tree->GetNextChild(root, cookie))
    m_tree->ExpandAllChildren(child);
  // Keeps the selected node on screen after the tree has grown.
  if (m_tree->GetSelection().IsOk()) m_tree->EnsureVisible(m_tree->GetSelection());
}

void CCategoryTreePane::CollapseAll() {
  wxTreeItemIdValue cookie;
  const wxTreeItemId root = m_tree->GetRootItem();
  for (wxTreeItemId child = m_tree->GetFirstChild(root, cookie); child.IsOk(); child = m_tree->GetNextChild(root, cookie))
    m_tree->CollapseAllChildren(child);
}

void CCategoryTreePane::OnSelChanged(wxTreeEvent &event) {
  // Events raised during Build, and events without an item, are dropped.
  if (m_building || !event.GetItem().IsOk()) return;
  const MyTreeItemData *data = static_cast<const MyTreeItemData *>(m_tree->GetItemData(event.GetItem()));
  // Picking a subtype passes its GameGroup and caption. Picking all games passes null and that
  // node's localized caption.
  m_on_group(data ? data->Group() : nullptr, m_tree->GetItemText(event.GetItem()));
}

void CCategoryTreePane::OnRightClick(wxTreeEvent &event) {
  // Set only while the popup is up. PopupMenu returns after the menu closes, and the node is
  // cleared then.
  m_menu_item = event.GetItem();
  std::unique_ptr<wxMenu> menu(wxXmlResource::Get()->LoadMenu("popup_tree"));
  if (menu) m_tree->PopupMenu(menu.get());
  m_menu_item = wxTreeItemId();
}
