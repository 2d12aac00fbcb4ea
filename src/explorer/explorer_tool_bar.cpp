/*
 * Builds the explorer's tool bar in a fixed order: run and open tools, pane toggles, copy, list
 * view, the filter box with its filter button, print, options, help and exit, with separators
 * between the groups. Labels come from the string table or the stock labels and serve as short
 * help too. The filter box is created here and kept for GetFilter. Realize runs last, once every
 * tool and control has been added.
 */
#include "src/explorer/explorer_tool_bar.h"

#include <wx/artprov.h>
#include <wx/intl.h>
#include <wx/stockitem.h>
#include <wx/xrc/xmlres.h>

#include "src/art.h"
#include "src/explorer/explorer_ids.h"
#include "src/string_table.h"

namespace {

// Tool bar art at a fixed 16x16, the same size given to SetToolBitmapSize below.
wxBitmap Art(const wxArtID &id) { return wxArtProvider::GetBitmap(id, wxART_TOOLBAR, wxSize(16, 16)); }

}  // namespace

wxFilterTextCtrl::wxFilterTextCtrl(wxWindow *parent, wxWindowID id)
    : wxTextCtrl(parent, id, wxEmptyString, wxDefaultPosition, wxSize(150, -1), 0, wxDefaultValidator, "filter") {
  // One string serves as the grey hint in the empty box and as its tool tip.
  SetHint(GetString(STR_TITLE_FILTER, false));
  SetToolTip(GetString(STR_TITLE_FILTER, false));
}

ExplorerToolBar::ExplorerToolBar(wxWindow *parent)
    : wxAuiToolBar(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                   wxAUI_TB_DEFAULT_STYLE | wxAUI_TB_HORIZONTAL | wxAUI_TB_PLAIN_BACKGROUND) {
  SetName("tb1");
  SetToolBitmapSize(wxSize(16, 16));
  // Adds a tool whose string-table label is also its short help text.
  auto tool = [this](int id, int text, const wxBitmap &picture, wxItemKind kind = wxITEM_NORMAL) {
    const wxString label = GetString(text, false);
    AddTool(id, label, picture, label, kind);
  };
  tool(explorer_id::Run(), STR_RUN, Art(wxART_EXECUTABLE_FILE));
  tool(explorer_id::RunSnapshot(), STR_OPEN_SNAPSHOT, Art("wxART_FILE_OPEN"));
  tool(explorer_id::WebLink(), STR_WEB_LINK, CommandPicture("www"));
  tool(explorer_id::Map(), STR_MAP, CommandPicture("map"));
  tool(explorer_id::Recent(), STR_OPEN_RECENT, Art(wxART_FILE_OPEN));
  // The drop-down arrow is set after AddTool, because it refers to a tool that must already exist.
  SetToolDropDown(explorer_id::Recent(), true);
  tool(explorer_id::Favorites(), STR_OPEN_FAVORITE, CommandPicture("favorite"));
  SetToolDropDown(explorer_id::Favorites(), true);
  AddSeparator();
  // Check tools toggle, so these three can show whether the tree, the side panes and full screen
  // are on.
  tool(XRCID("wnd_tree"), STR_TREE, CommandPicture("sideleft"), wxITEM_CHECK);
  tool(explorer_id::SidePanes(), STR_INFO, CommandPicture("sideright"), wxITEM_CHECK);
  tool(CommandId(kCommandFullScreen), STR_FULLSCREEN, Art(wxART_FULL_SCREEN), wxITEM_CHECK);
  AddSeparator();
  AddTool(wxID_COPY, wxGetStockLabel(wxID_COPY, wxSTOCK_NOFLAGS), Art(wxART_COPY), wxGetStockLabel(wxID_COPY, wxSTOCK_NOFLAGS));
  AddSeparator();
  // The list-view button has no label, only a tool tip.
  AddTool(explorer_id::ListView(), wxString(), Art(wxART_REPORT_VIEW), _("List view"));
  SetToolDropDown(explorer_id::ListView(), true);
  AddSeparator();
  // The box is created with the tool bar as parent before AddControl places it among the tools.
  m_filter = new wxFilterTextCtrl(this, XRCID("filter"));
  AddControl(m_filter, GetString(STR_TITLE_FILTER, false));
  tool(explorer_id::FilterCheck(), STR_FILTER, Art(wxART_FIND));
  SetToolDropDown(explorer_id::FilterCheck(), true);
  AddSeparator();
  AddTool(wxID_PRINT, wxGetStockLabel(wxID_PRINT, wxSTOCK_NOFLAGS), Art(wxART_PRINT), wxGetStockLabel(wxID_PRINT, wxSTOCK_NOFLAGS));
  AddTool(wxID_PREVIEW, wxGetStockLabel(wxID_PREVIEW, wxSTOCK_NOFLAGS), CommandPicture("wxART_PREVIEW"),
          wxGetStockLabel(wxID_PREVIEW, wxSTOCK_NOFLAGS));
  AddSeparator();
  tool(wxID_PREFERENCES, STR_OPTIONS, CommandPicture("wxART_PREFERENCES"));
  AddSeparator();
  AddTool(wxID_HELP, wxGetStockLabel(wxID_HELP, wxSTOCK_NOFLAGS), Art(wxART_HELP), wxGetStockLabel(wxID_HELP, wxSTOCK_NOFLAGS));
  AddTool(wxID_EXIT, wxGetStockLabel(wxID_EXIT, wxSTOCK_NOFLAGS), Art(wxART_QUIT), wxGetStockLabel(wxID_EXIT, wxSTOCK_NOFLAGS));
  // Realize lays out everything added above; tools added after it would not appear until it is
  // called again.
  Realize();
}
