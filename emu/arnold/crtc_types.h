// The CRTC of the second engine: one 6845 counter model with the differences of the five CRTC types the CPC
// range was built with (0 HD6845SP/UM6845, 1 UM6845R, 2 MC6845, 3 the Plus ASIC's CRTC, 4 the pre-ASIC one):
// write and read masks, the status register, sync widths and the rules at the end of each line.
#pragma once

#include <cstdint>

constexpr int kCrtcTypeCount = 5;

// What one character step reported.
enum ArnoldCrtcEvent : unsigned {
  CRTC_EVENT_HSYNC_START = 1,
  CRTC_EVENT_HSYNC_END = 2,
  CRTC_EVENT_LINE_END = 4,
  CRTC_EVENT_VSYNC_START = 8,
  CRTC_EVENT_FRAME_START = 16,
};

struct ArnoldCrtc {
  int type;                           // 0-4
  uint8_t raw[32];                    // registers as last written
  uint8_t regs[18];                   // effective: raw value AND the type's write mask (R16, R17 the light pen)
  uint8_t selected;
  uint8_t hsync_width;                // characters; 0 with no horizontal sync
  uint8_t vsync_width;                // lines, 1-16
  // Counters
  uint8_t hcc;                        // character in the line
  uint8_t rc;                         // raster line in the row
  uint8_t row;                        // character row
  uint8_t adjust_count;               // lines of the vertical total adjust so far
  bool in_adjust;
  uint8_t field;                      // interlace field, toggled by each last row
  uint16_t row_address;               // memory address of the row's first character
  uint16_t next_row_address;          // latched at the end of the displayed part of the last raster line
  uint8_t hsync_count, vsync_count;
  bool in_hsync, in_vsync;
  bool r7_matched;                    // vertical sync already started on this row
  bool vertical_display;
  bool light_pen_flag;
  uint8_t display_start, display_end; // character positions of the displayed part (R8 skew, skew + R1)
  bool skew_off;                      // skew 3: no display at all
};

// Type 0 after reset; the type is kept across resets.
void arnold_crtc_init(ArnoldCrtc *crtc, int type);
// Counters and registers 0; R0 = 63, R2 = 46, R3 = 0x8E as the firmware finds them after power-on.
void arnold_crtc_reset(ArnoldCrtc *crtc);
// Recomputes every effective register, the sync widths and the display positions from the raw values.
void arnold_crtc_set_type(ArnoldCrtc *crtc, int type);
void arnold_crtc_select(ArnoldCrtc *crtc, uint8_t reg);
void arnold_crtc_write(ArnoldCrtc *crtc, uint8_t value);
// Port group 0xBFxx: the selected register through the type's read mask.
uint8_t arnold_crtc_read_register(ArnoldCrtc *crtc);
// Port group 0xBExx.
uint8_t arnold_crtc_read_status(ArnoldCrtc *crtc);
// Moves one character on: ArnoldCrtcEvent bits.
unsigned arnold_crtc_step(ArnoldCrtc *crtc);
// The screen start address R12/R13 as a 14-bit memory address.
inline uint16_t arnold_crtc_start_address(const ArnoldCrtc *crtc) {
  return uint16_t((crtc->regs[12] & 0x3F) << 8 | crtc->regs[13]);
}
// Inside the displayed area at the current character.
inline bool arnold_crtc_display(const ArnoldCrtc *crtc) {
  return crtc->vertical_display && !crtc->skew_off && crtc->hcc >= crtc->display_start &&
         crtc->hcc < crtc->display_end;
}
// The memory address of the current character.
inline uint16_t arnold_crtc_address(const ArnoldCrtc *crtc) {
  return uint16_t(crtc->row_address + crtc->hcc - crtc->display_start);
}
// Recomputes the sync widths and display positions after the registers were set directly (snapshot loading).
void arnold_crtc_update_derived(ArnoldCrtc *crtc);
