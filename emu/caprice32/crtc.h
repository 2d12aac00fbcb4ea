// The 6845 CRTC, stepped one microsecond (one character) at a time, and the monitor that follows its syncs:
// a horizontal flywheel with limited correction places each line, the vertical flyback comes with vertical sync
// or, free-running, after 350 lines. Each microsecond of the picture is drawn into the screen as it passes.
#pragma once

#include <cstdint>

#include "emu/caprice32/gate_array.h"
#include "emu/caprice32/screen.h"

struct Crtc {
  // Registers
  uint8_t regs[18];
  uint8_t selected;                   // register-select latch
  uint8_t hsync_width, vsync_width;   // from R3
  uint16_t start_address;             // (R12 AND 0x3F)·256 + R13, taken at the next row counter wrap
  // Counters
  uint8_t char_count;                 // horizontal position in the line
  uint8_t raster;                     // line within the character row
  uint8_t row;                        // character row
  uint16_t row_address, next_row_address;
  uint16_t raster_bits;               // (raster AND 7)·2048
  uint16_t screen_address;            // RAM offset of the character drawn next
  uint8_t hsync_count, vsync_count;
  bool in_hsync, in_vsync, vsync_ended;
  bool in_adjust;
  uint8_t adjust_limit;               // R5 as latched after each line end
  uint8_t line_length;                // R0 latched at the last line end
  // Decisions latched for the next line end
  bool end_of_line, last_raster, end_of_row, frame_end, r7_matched;
  bool adjust_start_pending, frame_end_pending;
  // Display enable
  uint8_t display_start, display_end; // character positions (R8 skew, skew + R1)
  uint8_t vertical_display;           // 0xFF or 0
  uint8_t horizontal_display;         // bit 0 inside the displayed columns, bit 1 the skew allows display
  uint8_t draw_vertical, draw_horizontal;  // the flags as copied for the next draw
  // Deferred actions (one-shot, run each microsecond before the line-end work)
  uint8_t r5_latch_delay;             // microseconds until the adjust limit takes R5; 0 none
  uint8_t last_row_stage;             // 1: check for the last row; 2: its second microsecond; 0 none
  bool last_row_detected;
  bool mode_latch_armed, flywheel_armed;
  // Monitor (times in 1/256 us)
  int32_t beam;                       // position in the line; the visible part runs from 0 to period
  int32_t period;                     // visible line length
  int32_t free_period;                // period the flywheel drifts toward
  int64_t now;                        // time since reset
  int64_t line_start;                 // when the current monitor line started
  int64_t sync_point;                 // 3 us into the last horizontal sync
  int64_t flywheel_time;              // last flywheel run
  bool line_adjusted;                 // the flywheel has corrected the current line
  int monitor_line;                   // lines since the vertical flyback, from a negative centring start
  int lines_since_flyback;
  int vsync_blanking;                 // horizontal syncs left in the vertical blanking
  // Render position
  int render_position;                // microseconds into the visible line; negative during the flyback
  int render_limit;                   // characters drawn per line
  int pixel_offset;                   // pixels of a partial first character
  bool line_drawn;
  bool frame_done;                    // set at the vertical flyback, taken by the caller
  // Connections
  const uint8_t *ram;                 // main 64 KB: the screen
  CpcScreen *screen;
  GateArray *ga;
  uint8_t *int_pending;               // the processor's interrupt request
};

// Connects the CRTC to screen RAM, the screen, the gate array and the processor's interrupt request.
void crtc_init(Crtc *crtc, const uint8_t *ram, CpcScreen *screen, GateArray *ga, uint8_t *int_pending);
// Zeroes registers and counters, then R0 = 63, R2 = 46, R3 = 0x8E; the monitor restarts.
void crtc_reset(Crtc *crtc);
// Advances `microseconds` characters.
void crtc_step(Crtc *crtc, int microseconds);
void crtc_select(Crtc *crtc, uint8_t reg);
void crtc_write(Crtc *crtc, uint8_t value);
// Recomputes the values derived from the registers (sync widths, start address, display-enable positions) after
// the registers were set directly, as snapshot loading does.
void crtc_update_derived(Crtc *crtc);
// R12-R17 read back; the others read 0.
uint8_t crtc_read(const Crtc *crtc);
// True while vertical sync is on (PPI port B bit 0).
inline bool crtc_vsync(const Crtc *crtc) { return crtc->in_vsync; }
// CPC screen address (two bytes) of CRTC memory address `ma` at raster bits `raster_bits`.
inline uint16_t crtc_screen_address(uint16_t ma, uint16_t raster_bits) {
  return uint16_t(((ma & 0x3000) << 2) | ((ma & 0x3FF) << 1) | raster_bits);
}
