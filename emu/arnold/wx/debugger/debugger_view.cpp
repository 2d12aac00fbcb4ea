/*
 * Holds what the debugger's tool windows share. The base frame keeps the target and turns a typed
 * expression into an address. The text canvas paints monospaced lines with at most one highlighted
 * cell. The info windows rebuild their lines from a callback each time Redraw runs. An info view's
 * LineSource gets the headless machine and returns finished lines, and SetLines repaints only when
 * they differ. The CPC and PLUS builders set their text columns side by side by padding each one
 * to a fixed width.
 */
#include "emu/arnold/wx/debugger/debugger_view.h"

#include <algorithm>

#include <wx/dcbuffer.h>
#include <wx/intl.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include "emu/arnold/wx/debugger/debugger_dialogs.h"
#include "emu/arnold/wx/debugger/debugger_text.h"
#include "platform/wx/message_box.h"

namespace {

std::vector<wxString> ToLines(const std::vector<std::string> &lines) {
  std::vector<wxString> out;
  out.reserve(lines.size());
  for (const std::string &line : lines) out.emplace_back(line);
  return out;
}

}  // namespace

CDebuggerView::CDebuggerView(wxWindow *parent, const DebuggerTarget &target, const wxString &title,
                             const wxSize &client_size)
    : wxFrame(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
              wxDEFAULT_FRAME_STYLE | wxFRAME_TOOL_WINDOW | wxFRAME_FLOAT_ON_PARENT),
      m_target(target) {
  // wxDefaultSize leaves the frame at its default size. CInfoView passes it and sets the size
  // itself once its canvas knows the character cell.
  if (client_size != wxDefaultSize) SetClientSize(client_size);
}

bool CDebuggerView::AskAddress(const wxString &prompt, uint16_t *address) {
  wxString text;
  if (!AskEquation(this, prompt, &text)) return false;
  // Register names are read from the CPU registers when the dialog closes, so "PC+3" depends on
  // where the processor stands at that moment.
  const auto value = debugger_parse_equation(text.ToStdString(), Machine().cpu.regs);
  if (!value) {
    // Text that does not parse is reported and then treated like a cancel; `*address` is left
    // untouched.
    ShowNotAnAddress(this, text);
    return false;
  }
  *address = *value;
  return true;
}

void ShowNotAnAddress(wxWindow *parent, const wxString &text) {
  ShowMessageBox(wxString::Format(_("\"%s\" is not an address."), text), _("Arnold Debugger Error"),
                 wxOK | wxICON_WARNING, parent);
}

CTextCanvas::CTextCanvas(wxWindow *parent) : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS) {
  // With this background style the system does not erase the panel, so OnPaint must clear it
  // itself.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  SetFont(wxFont(wxFontInfo(10).Family(wxFONTFAMILY_TELETYPE)));
  // The cell is measured once, from the fixed font set just above. VisibleRows, CellAt and OnPaint
  // all convert with it, so it must come after SetFont.
  m_char = wxSize(GetCharWidth(), GetCharHeight());
  Bind(wxEVT_PAINT, &CTextCanvas::OnPaint, this);
}

void CTextCanvas::SetLines(std::vector<wxString> lines) {
  // A Redraw that produced the same text causes no repaint.
  if (lines == m_lines) return;
  m_lines = std::move(lines);
  Refresh(false);
}

void CTextCanvas::SetCursorCell(int row, int column, int width) {
  m_cursor_row = row;
  m_cursor_column = column;
  m_cursor_width = width;
  Refresh(false);
}

// Integer division drops a partly visible last row; for example, a client height of 250 with
// 16-pixel lines gives 15 rows. The floor of 1 keeps callers' "VisibleRows() - 1" from going
// negative.
int CTextCanvas::VisibleRows() const { return std::max(1, GetClientSize().y / m_char.y); }

// Points left of the margin give column 0. Neither the row nor the column is clamped above, so
// callers clamp them.
void CTextCanvas::CellAt(const wxPoint &point, int *row, int *column) const {
  *row = point.y / m_char.y;
  *column = std::max(0, point.x - kMargin) / m_char.x;
}

void CTextCanvas::OnPaint(wxPaintEvent &) {
  wxAutoBufferedPaintDC dc(this);
  dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)));
  dc.Clear();
  dc.SetFont(GetFont());
  // The highlight is filled before the text so that the characters are drawn on top of it.
  if (m_cursor_row >= 0) {
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT)));
    dc.DrawRectangle(kMargin + m_cursor_column * m_char.x, m_cursor_row * m_char.y, m_cursor_width * m_char.x, m_char.y);
  }
  dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
  for (size_t i = 0; i < m_lines.size(); ++i) dc.DrawText(m_lines[i], kMargin, int(i) * m_char.y);
}

CInfoView::CInfoView(wxWindow *parent, const DebuggerTarget &target, const wxString &title,
                     const wxSize &characters, LineSource lines)
    : CDebuggerView(parent, target, title, wxDefaultSize), m_source(std::move(lines)) {
  m_canvas = new CTextCanvas(this);
  const wxSize cell = m_canvas->CharSize();
  // The window fits the requested characters plus a margin on each side. For example, 37 × 18 with
  // 8 × 16 cells gives 304 × 288 pixels.
  SetClientSize(wxSize(characters.x * cell.x + 2 * CTextCanvas::kMargin, characters.y * cell.y));
  Redraw();
}

// The source is called afresh on every Redraw, so the text always reflects the current machine
// state.
void CInfoView::Redraw() { m_canvas->SetLines(m_source(m_target.headless)); }

CInfoView *CreateCpcInfoView(wxWindow *parent, const DebuggerTarget &target) {
  // Three columns side by side: the sound chip, the gate array's pens and its registers.
  auto lines = [](const ArnoldHeadless *headless) {
    const CpcInfoColumns columns = debugger_cpc_info(headless);
    // The three columns can differ in length; a shorter column yields empty cells for its missing
    // rows.
    const size_t rows = std::max({columns.psg.size(), columns.pens.size(), columns.ga.size()});
    std::vector<wxString> out;
    for (size_t row = 0; row < rows; ++row) {
      auto cell = [row](const std::vector<std::string> &column, int width) {
        const std::string text = row < column.size() ? column[row] : "";
        // Pad appends spaces up to the width. A longer text gets no padding and pushes the columns
        // after it to the right.
        return wxString(text).Pad(size_t(std::max(0, width - int(text.size()))));
      };
      // The widths 10 + 10 + 16 make 36 characters, within the 37-column window.
      out.push_back(cell(columns.psg, 10) + cell(columns.pens, 10) + cell(columns.ga, 16));
    }
    return out;
  };
  return new CInfoView(parent, target, _("CPC Info"), wxSize(37, 18), lines);
}

CInfoView *CreatePlusInfoView(wxWindow *parent, const DebuggerTarget &target) {
  // The registers and palette on the left, the DMA channels beside them.
  auto lines = [](const ArnoldHeadless *headless) {
    const std::vector<wxString> all = ToLines(debugger_plus_info(&headless->machine));
    const auto dma = std::find(all.begin(), all.end(), wxString("DMA0"));
    // The text is split at the "DMA0" line: the channels go to the right and the lines before go
    // to the left. The line just before "DMA0" goes in neither column, unless "DMA0" is the first
    // line.
    const std::vector<wxString> left(all.begin(), dma == all.begin() ? dma : dma - 1), right(dma, all.end());
    std::vector<wxString> out;
    for (size_t row = 0; row < std::max(left.size(), right.size()); ++row) {
      const wxString cell = row < left.size() ? left[row] : wxString();
      // The left cell is padded to 24 characters; a longer line is neither padded nor cut.
      out.push_back(cell + wxString(' ', 24 - std::min<size_t>(24, cell.size())) +
                    (row < right.size() ? right[row] : wxString()));
    }
    return out;
  };
  return new CInfoView(parent, target, _("CPC PLUS Info"), wxSize(72, 26), lines);
}

CInfoView *CreateCrtcInfoView(wxWindow *parent, const DebuggerTarget &target) {
  auto lines = [](const ArnoldHeadless *headless) { return ToLines(debugger_crtc_info(&headless->machine.crtc)); };
  return new CInfoView(parent, target, _("CRTC Info"), wxSize(16, 26), lines);
}
