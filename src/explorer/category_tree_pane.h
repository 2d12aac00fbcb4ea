// The category tree pane: "All games" and the TYPE/SUBTYPE groups, with its menu.
#pragma once

#include <functional>

#include <wx/panel.h>
#include <wx/treectrl.h>

#include "code/wx/xml_writer.h"
#include "src/explorer/explorer_pane.h"
#include "src/explorer/game_group_index.h"

// The group a node stands for (none for "All games").
class MyTreeItemData : public wxTreeItemData {
 public:
  explicit MyTreeItemData(const GameGroup *group) : m_group(group) {}
  const GameGroup *Group() const { return m_group; }

 private:
  const GameGroup *m_group;
};

class CCategoryTreePane : public wxPanel, public ExplorerNoticeTarget {
 public:
  // `on_group` receives the chosen group (null: all games) and the node's caption.
  CCategoryTreePane(wxWindow *parent, std::function<void(const GameGroup *, const wxString &)> on_group);

  // Rebuilds the tree from the groups (which must outlive the tree) and selects "All games".
  void Build(const GameGroupIndex &groups);
  wxTreeCtrl *GetTree() const { return m_tree; }
  // Selects the node with that caption (first found, depth first); false when none.
  bool SelectCaption(const wxString &caption);
  void ExpandAll();
  void CollapseAll();
  // The tree below its hidden root as XML: "tree" holding nested "node" elements with their labels in
  // "text", indented by two.
  void WriteXml(XmlWriter &writer) const;
  // Asks for a file and exports the tree to it.
  void Export();
  // Writes the tree to `path`; false (reported) on failure.
  bool ExportTo(const wxString &path);

  // The colours and font of the options (NOTICE_APPEARANCE).
  void OnExplorerNotice(const ExplorerNotice &notice) override;

 private:
  void OnSelChanged(wxTreeEvent &event);
  void OnRightClick(wxTreeEvent &event);
  wxTreeItemId FindCaption(const wxTreeItemId &parent, const wxString &caption) const;
  void WriteNodes(XmlWriter &writer, const wxTreeItemId &parent) const;

  wxTreeCtrl *m_tree = nullptr;
  wxTreeItemId m_menu_item;  // the node the menu opened on
  std::function<void(const GameGroup *, const wxString &)> m_on_group;
  bool m_building = false;
};
