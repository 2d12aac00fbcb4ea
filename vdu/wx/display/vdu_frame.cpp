/*
 * Builds the BASIC window: a row of buttons that type test lines, the canvas below them, and menus
 * loaded from the "menubar_basic" resource. Copy and paste move text between the clipboard and the
 * canvas, and the zoom commands step through a fixed list or ask for a percentage. New and Open
 * are caught before the document manager sees them, so they always open BASIC windows. The frame
 * reaches the document through m_view, which DetachView clears when the view goes away.
 */
#include "vdu/wx/display/vdu_frame.h"

#include <wx/aboutdlg.h>
#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/numdlg.h>
#include <wx/sizer.h>
#include <wx/xrc/xmlres.h>

#include "code/wx/command_ids.h"
#include "platform/wx/message_box.h"
#include "vdu/wx/display/vdu_canvas.h"
#include "vdu/wx/display/vdu_doc.h"

namespace {

// The list is ascending, and its ends match the 0.25 to 4 range of SetZoom. Zoom in and out pick
// the nearest step strictly above or below the current zoom.
const double kZoomSteps[] = {0.25, 0.5, 0.75, 1, 1.5, 2, 3, 4};

// The test buttons and the lines they type.
const struct {
  // The name serves as the XRC id as well as the button's window name.
  const char *name;
  const char *text;
} kTestButtons[] = {{"test1", "end\n"}, {"test2", "print 2*pi\n"}, {"test3", "print pi*2\n"}};

}  // namespace

VduFrame::VduFrame(wxDocManager *manager, VduView *view) : m_view(view) {
  Create(manager, nullptr, wxID_ANY, "Bramlet", wxDefaultPosition, wxDefaultSize, wxDEFAULT_FRAME_STYLE, "vdu");
  wxBoxSizer *sizer = new wxBoxSizer(wxVERTICAL);
  wxBoxSizer *buttons = new wxBoxSizer(wxHORIZONTAL);
  for (const auto &button : kTestButtons) {
    // The label drops the trailing line feed, so "end\n" shows as "end".
    wxString label = wxString(button.text).Trim();
    wxButton *control = new wxButton(this, XRCID(button.name), label, wxDefaultPosition, wxDefaultSize,
                                     wxBU_EXACTFIT, wxDefaultValidator, button.name);
    control->SetToolTip(wxString::Format(_("Types \"%s\""), label));
    // The lambda keeps the full text with its line feed, so the line is entered as if Return were
    // pressed.
    const wxString text = button.text;
    control->Bind(wxEVT_BUTTON, [this, text](wxCommandEvent &) {
      m_canvas->TypeText(text);
      m_canvas->SetFocus();
    });
    buttons->Add(control, 0, wxRIGHT, 4);
  }
  sizer->Add(buttons, 0, wxALL, 4);
  m_canvas = new VduCanvas(this);
  // The canvas is never given less room than the zoom 1 picture.
  m_canvas->SetMinClientSize(wxSize(VduCanvas::kBaseWidth, VduCanvas::kBaseHeight));
  sizer->Add(m_canvas, 1, wxEXPAND);
  SetSizerAndFit(sizer);
  // An END from the worker closes the frame through the normal close path.
  m_canvas->on_close = [this] { Close(); };
  BuildMenus();
  PushFullScreenHandler(CommandId(kCommandFullScreen));
  Bind(wxEVT_ACTIVATE, [this](wxActivateEvent &event) {
    // Activating the frame makes its view active again, so document commands act on this window.
    // m_view is null once the view has detached.
    if (event.GetActive() && m_view) m_view->Activate(true);
    event.Skip();
  });
}

void VduFrame::BuildMenus() {
  if (wxMenuBar *menus = wxXmlResource::Get()->LoadMenuBar(this, "menubar_basic")) SetMenuBar(menus);
  Bind(wxEVT_MENU, &VduFrame::OnCopy, this, wxID_COPY);
  Bind(wxEVT_MENU, &VduFrame::OnPaste, this, wxID_PASTE);
  Bind(wxEVT_MENU, &VduFrame::OnProperties, this, wxID_PROPERTIES);
  Bind(wxEVT_MENU, &VduFrame::OnAbout, this, wxID_ABOUT);
  // All four zoom commands share one command handler and one update handler, which tell them apart
  // by id.
  for (int id : {int(wxID_ZOOM_IN), int(wxID_ZOOM_OUT), int(wxID_ZOOM_100), CommandId(kCommandZoom)}) {
    Bind(wxEVT_MENU, &VduFrame::OnZoom, this, id);
    Bind(wxEVT_UPDATE_UI, &VduFrame::OnZoomUpdate, this, id);
  }
}

bool VduFrame::TryBefore(wxEvent &event) {
  if (event.GetEventType() == wxEVT_MENU && event.GetId() == wxID_NEW) {
    MyBasicDocTemplate::OpenWindow(GetDocumentManager());
    return true;
  }
  if (event.GetEventType() == wxEVT_MENU && event.GetId() == wxID_OPEN) {
    OnOpen();
    return true;
  }
  return wxDocumentFrame::TryBefore(event);
}

void VduFrame::OnOpen() {
  wxFileDialog dialog(this, _("Open a BASIC program"), wxString(), wxString(),
                      _("BASIC Files") + " (*.bas)|*.bas;*.BAS|" + _("All files") + "|*",
                      wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  if (dialog.ShowModal() != wxID_OK) return;
  if (!MyBasicDocTemplate::OpenWindow(GetDocumentManager(), dialog.GetPath()))
    ShowMessageBox(wxString::Format(_("Cannot open %s."), dialog.GetPath()), "Bramlet", wxOK | wxICON_ERROR, this);
}

void VduFrame::OnCopy(wxCommandEvent &) {
  wxString text = wxString::From8BitData(m_canvas->Screen().Text().c_str());
  while (text.EndsWith("\n\n")) text.RemoveLast();
  if (wxTheClipboard->Open()) {
    wxTheClipboard->SetData(new wxTextDataObject(text));
    wxTheClipboard->Close();
  }
}

void VduFrame::OnPaste(wxCommandEvent &) {
  wxTextDataObject data;
  if (!wxTheClipboard->Open()) return;
  const bool got = wxTheClipboard->IsSupported(wxDF_UNICODETEXT) && wxTheClipboard->GetData(data);
  wxTheClipboard->Close();
  if (got) {
    wxString text = data.GetText();
    // CR LF is replaced first: done the other way round, "\r\n" would turn into "\n\n" and type
    // two Returns.
    text.Replace("\r\n", "\n");
    text.Replace("\r", "\n");
    m_canvas->TypeText(text);
  }
}

void VduFrame::OnProperties(wxCommandEvent &) {
  VduDoc *doc = m_view ? wxDynamicCast(m_view->GetDocument(), VduDoc) : nullptr;
  std::string text;
  size_t lines = 0, bytes = 0;
  if (!doc || !doc->ProgramText(&text, &lines, &bytes)) {
    ShowMessageBox(_("The program is running: stop it first (Escape)."), "Bramlet", wxOK | wxICON_INFORMATION, this);
    return;
  }
  const wxString file = doc->GetFilename().empty() ? _("(none)") : doc->GetFilename();
  ShowMessageBox(wxString::Format(_("File: %s\nLines: %zu\nSize: %zu bytes"), file, lines, bytes), "Bramlet",
                 wxOK | wxICON_INFORMATION, this);
}

void VduFrame::OnZoom(wxCommandEvent &event) {
  const double zoom = m_canvas->Zoom();
  if (event.GetId() == wxID_ZOOM_100) {
    m_canvas->SetZoom(1);
  } else if (event.GetId() == wxID_ZOOM_IN) {
    // The 1e-9 margin keeps a zoom already on a step from choosing that same step. At 1.5, in
    // gives 2; at 1.2, in gives 1.5 and out gives 1.
    for (double step : kZoomSteps)
      if (step > zoom + 1e-9) {
        m_canvas->SetZoom(step);
        break;
      }
  } else if (event.GetId() == wxID_ZOOM_OUT) {
    for (auto step = std::rbegin(kZoomSteps); step != std::rend(kZoomSteps); ++step)
      if (*step < zoom - 1e-9) {
        m_canvas->SetZoom(*step);
        break;
      }
  } else {
    // The default is the current zoom rounded to a whole percent, so 0.75 shows as 75.
    // wxGetNumberFromUser returns -1 on cancel or invalid input, which the check below skips.
    const long percent = wxGetNumberFromUser(_("Size of the screen in percent:"), wxString(), _("Zoom"),
                                             long(zoom * 100 + 0.5), 25, 400, this);
    if (percent > 0) m_canvas->SetZoom(double(percent) / 100);
  }
}

void VduFrame::OnZoomUpdate(wxUpdateUIEvent &event) {
  const double zoom = m_canvas->Zoom();
  // "100%" is checked only within 0.001 of 1, so a typed 100 still matches.
  if (event.GetId() == wxID_ZOOM_100) event.Check(zoom > 0.999 && zoom < 1.001);
  if (event.GetId() == wxID_ZOOM_IN) event.Enable(zoom < 4 - 1e-9);
  if (event.GetId() == wxID_ZOOM_OUT) event.Enable(zoom > 0.25 + 1e-9);
}

void VduFrame::OnAbout(wxCommandEvent &) {
  wxAboutDialogInfo info;
  info.SetName("Bramlet");
  info.SetVersion("0.1");
  info.SetDescription(_("A small interpreter for Locomotive BASIC, the BASIC of the Amstrad CPC."));
  // When IsUnattended is true, a plain message box is used instead of the about dialog.
  if (IsUnattended()) {
    ShowMessageBox(info.GetName() + " " + info.GetVersion() + "\n" + info.GetDescription(), "Bramlet", wxOK, this);
    return;
  }
  wxAboutBox(info, this);
}
