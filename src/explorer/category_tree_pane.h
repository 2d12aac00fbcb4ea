// The category tree pane: "All games" and the TYPE/SUBTYPE groups, with its menu.
#pragma once

#include <functional>

#include <wx/panel.h>
#include <wx/treectrl.h>

#include "src/explorer/game_group_index.h"

// The group a node stands for (none for "All games").
class MyTreeItemData : public wxTreeItemData {
 public:
  explicit MyTreeItemData(const GameGroup *group) : m_group(group) {}
  const GameGroup *Group() const { return m_group; }

 private:
  const GameGroup *m_group;
};

class CCategoryTreePane : public wxPanel {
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

 private:
  void OnSelChanged(wxTreeEvent &event);
  void OnRightClick(wxTreeEvent &event);
  wxTreeItemId FindCaption(const wxTreeItemId &parent, const wxString &caption) const;

  wxTreeCtrl *m_tree = nullptr;
  wxTreeItemId m_menu_item;  // the node the menu opened on
  std::function<void(const GameGroup *, const wxString &)> m_on_group;
  bool m_building = false;
};
