/*
 * Draws two picture windows. The sprite view paints every ASIC hardware sprite from the ASIC page,
 * with its position and magnification registers. The graphics view decodes a run of processor
 * memory as screen bytes in a chosen mode. DebuggerMemoryPicture builds the raw image, Redraw
 * scales it into a cached bitmap, and OnPaint draws that bitmap under a title line. The menu, the
 * keys and GoTo change the address, width or mode, and each of them redraws.
 */
#include "emu/arnold/wx/debugger/picture_views.h"

#include <algorithm>
#include <cstring>

#include <wx/dcbuffer.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/settings.h>

namespace {

constexpr int kSpriteScale = 4;          // each sprite pixel drawn 4 × 4
// Each cell holds a 64-pixel sprite picture with three text lines below it.
constexpr int kSpriteCellWidth = 112, kSpriteCellHeight = 120;
constexpr int kPictureWidth = 640, kPictureLines = 200;

enum { ID_GO_TO = wxID_HIGHEST + 1, ID_INCREASE, ID_DECREASE, ID_MODE0 };


}  // namespace

CSpritesView::CSpritesView(wxWindow *parent, const DebuggerTarget &target)
    : CDebuggerView(parent, target, _("ASIC Hardware Sprites"), wxSize(4 * kSpriteCellWidth, 4 * kSpriteCellHeight)) {
  m_canvas = new wxPanel(this);
  m_canvas->SetBackgroundStyle(wxBG_STYLE_PAINT);
  m_canvas->SetFont(wxFont(wxFontInfo(9).Family(wxFONTFAMILY_TELETYPE)));
  m_canvas->Bind(wxEVT_PAINT, &CSpritesView::OnPaint, this);
}

// Redraw only invalidates the panel; the sprite data is read again on every paint.
void CSpritesView::Redraw() { m_canvas->Refresh(false); }

void CSpritesView::OnPaint(wxPaintEvent &) {
  wxAutoBufferedPaintDC dc(m_canvas);
  dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)));
  dc.Clear();
  dc.SetFont(m_canvas->GetFont());
  dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
  const Asic &asic = Machine().asic;
  const int line = dc.GetCharHeight();
  for (int sprite = 0; sprite < kAsicSpriteCount; ++sprite) {
    // Sprites fill the grid row by row: sprite 5 sits at column 1, row 1, so left is 120 and top
    // is 124.
    const int left = (sprite % 4) * kSpriteCellWidth + 8, top = (sprite / 4) * kSpriteCellHeight + 4;
    // Pen 0 is transparent: a grey check shows through it.
    wxImage image(16, 16);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        // Each sprite takes 256 bytes, one per pixel in rows of 16, and the low four bits give the
        // pen.
        const int pen = asic.page[ASIC_SPRITE_PIXELS + sprite * 256 + y * 16 + x] & 15;
        // Sprite pens use the colour entries from 16 up: pen 3 reads colours[19].
        const uint32_t rgb = pen ? asic.colours[16 + pen] : ((x ^ y) & 1 ? 0x606060u : 0x909090u);
        image.SetRGB(x, y, uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb));
      }
    // Nearest-neighbour scaling keeps each sprite pixel a sharp 4 × 4 block.
    dc.DrawBitmap(wxBitmap(image.Scale(16 * kSpriteScale, 16 * kSpriteScale, wxIMAGE_QUALITY_NEAREST)), left, top);
    const AsicSprite &s = asic.sprites[sprite];
    const int text_top = top + 16 * kSpriteScale + 2;
    // The cast prints the low 16 bits of the coordinate as four hex digits.
    dc.DrawText(wxString::Format("X  : %04x", uint16_t(s.x)), left, text_top);
    dc.DrawText(wxString::Format("Y  : %04x", uint16_t(s.y)), left, text_top + line);
    dc.DrawText(wxString::Format("Mag: %02x", s.mag), left, text_top + 2 * line);
  }
}

wxImage DebuggerMemoryPicture(const ArnoldMachine *machine, uint16_t address, int width, int mode) {
  wxImage image(kPictureWidth, kPictureLines);
  unsigned char *rgb = image.GetData();
  // The image is zeroed so that pixels beyond width × 8 on each line stay black.
  std::memset(rgb, 0, size_t(kPictureWidth) * kPictureLines * 3);
  // Plus machines take their colours from the ASIC; other machines use cpc_colours.
  const uint32_t *colours = arnold_is_plus(machine->type) ? machine->asic.colours : machine->cpc_colours;
  for (int y = 0; y < kPictureLines; ++y)
    for (int byte = 0; byte < width; ++byte) {
      const uint8_t value = arnold_peek(machine, uint16_t(address + y * width + byte));
      // Each byte becomes eight image pixels, starting at x = byte × 8.
      unsigned char *out = rgb + (size_t(y) * kPictureWidth + size_t(byte) * 8) * 3;
      for (int pixel = 0; pixel < 8; ++pixel) {
        // mode_pens gives the eight pens of a byte value in the given mode; masking with 15 keeps
        // the index among 16 colours.
        const uint32_t colour = colours[machine->mode_pens[mode & 3][value][pixel] & 15];
        *out++ = uint8_t(colour >> 16);
        *out++ = uint8_t(colour >> 8);
        *out++ = uint8_t(colour);
      }
    }
  return image;
}

CGraphicsView::CGraphicsView(wxWindow *parent, const DebuggerTarget &target)
    : CDebuggerView(parent, target, _("Memory as Graphics"), wxDefaultSize) {
  auto *modes = new wxMenu;
  for (int mode = 0; mode < 4; ++mode) modes->AppendRadioItem(ID_MODE0 + mode, wxString::Format(_("Mode %d"), mode));
  auto *menu = new wxMenu;
  menu->AppendSubMenu(modes, _("Mode"));
  menu->Append(ID_INCREASE, _("Increase"));
  menu->Append(ID_DECREASE, _("Decrease"));
  menu->Append(ID_GO_TO, _("Go to Address..."));
  auto *bar = new wxMenuBar;
  bar->Append(menu, _("ShowAsGfx"));
  SetMenuBar(bar);
  Bind(wxEVT_MENU, [this](wxCommandEvent &event) { SetMode(event.GetId() - ID_MODE0); }, ID_MODE0, ID_MODE0 + 3);
  // The checked radio item follows m_mode, whatever changed it.
  Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent &event) { event.Check(event.GetId() - ID_MODE0 == m_mode); },
       ID_MODE0, ID_MODE0 + 3);
  Bind(wxEVT_MENU, [this](wxCommandEvent &) { ChangeWidth(1); }, ID_INCREASE);
  Bind(wxEVT_MENU, [this](wxCommandEvent &) { ChangeWidth(-1); }, ID_DECREASE);
  Bind(wxEVT_MENU, [this](wxCommandEvent &) {
    uint16_t address;
    if (AskAddress(_("Go to Address..."), &address)) GoTo(address);
  }, ID_GO_TO);

  m_canvas = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS);
  m_canvas->SetBackgroundStyle(wxBG_STYLE_PAINT);
  m_canvas->SetFont(wxFont(wxFontInfo(10).Family(wxFONTFAMILY_TELETYPE)));
  m_canvas->Bind(wxEVT_PAINT, &CGraphicsView::OnPaint, this);
  m_canvas->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent &event) { Key(event.GetKeyCode()); });
  // The client height holds the title line, a 4-pixel gap and the picture at double height: 400
  // lines.
  SetClientSize(wxSize(kPictureWidth, m_canvas->GetCharHeight() + 4 + 2 * kPictureLines));
  Redraw();
}

// The address is shown as four hex digits and the width in decimal.
wxString CGraphicsView::TitleLine() const { return wxString::Format("Addr: %04x Width: %02d", m_address, m_width); }

void CGraphicsView::Redraw() {
  // Mode 2 pixels are half a mode 1 pixel: the 640 × 200 picture is shown at double height.
  m_picture = wxBitmap(DebuggerMemoryPicture(&Machine(), m_address, m_width, m_mode)
                           .Scale(kPictureWidth, 2 * kPictureLines, wxIMAGE_QUALITY_NEAREST));
  m_canvas->Refresh(false);
}

void CGraphicsView::GoTo(uint16_t address) {
  m_address = address;
  Redraw();
}

void CGraphicsView::SetMode(int mode) {
  // Masking with 3 keeps the mode a valid index into mode_pens.
  m_mode = mode & 3;
  Redraw();
}

void CGraphicsView::ChangeWidth(int step) {
  // The width is in bytes per line and is clamped to between 1 and kMaxWidth.
  m_width = std::clamp(m_width + step, 1, kMaxWidth);
  Redraw();
}

void CGraphicsView::Key(int key) {
  switch (key) {
    // Up and Down move one line (width bytes), Left and Right move one byte, and the page keys
    // move 200 lines. With width 80, Page Down adds 16000.
    case WXK_UP: GoTo(uint16_t(m_address - m_width)); break;
    case WXK_DOWN: GoTo(uint16_t(m_address + m_width)); break;
    case WXK_LEFT: GoTo(uint16_t(m_address - 1)); break;
    case WXK_RIGHT: GoTo(uint16_t(m_address + 1)); break;
    case WXK_PAGEUP: GoTo(uint16_t(m_address - m_width * kPictureLines)); break;
    case WXK_PAGEDOWN: GoTo(uint16_t(m_address + m_width * kPictureLines)); break;
    case '+': case '=': case WXK_NUMPAD_ADD: ChangeWidth(1); break;
    case '-': case WXK_NUMPAD_SUBTRACT: ChangeWidth(-1); break;
    default: break;
  }
}

void CGraphicsView::OnPaint(wxPaintEvent &) {
  wxAutoBufferedPaintDC dc(m_canvas);
  dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)));
  dc.Clear();
  dc.SetFont(m_canvas->GetFont());
  dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
  dc.DrawText(TitleLine(), 4, 2);
  // The picture sits below the title at the same offset the client size allowed for.
  dc.DrawBitmap(m_picture, 0, dc.GetCharHeight() + 4);
}
