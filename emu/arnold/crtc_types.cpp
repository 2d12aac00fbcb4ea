/*
 * Models a 6845 CRTC one character at a time, with the differences between types chosen by `type`.
 * Writes go through arnold_crtc_write into `raw`, and the type's write mask turns them into the
 * effective `regs` that the counters use; arnold_crtc_set_type redoes that masking for all of
 * R0-R15. arnold_crtc_step runs once per character. It advances hcc, and at R0 calls LineEnd,
 * which moves the raster, row, adjust and vertical sync counters and starts new frames; it then
 * tracks horizontal sync. The returned event bits tell the caller where line ends, frame starts
 * and horizontal syncs fell.
 */
#include "emu/arnold/crtc_types.h"

#include <cstring>

namespace {

enum Register { R0, R1, R2, R3, R4, R5, R6, R7, R8, R9, R10, R11, R12, R13, R14, R15, R16, R17 };

// Write masks of R0-R15: types 0, 3 and 4 keep the vertical sync width and the skew bits, types 1 and 2 do not.
constexpr uint8_t kWriteMasks[2][16] = {
    {0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x1F, 0x7F, 0x7F, 0xF3, 0x1F, 0x7F, 0x1F, 0x3F, 0xFF, 0x3F, 0xFF},
    {0xFF, 0xFF, 0xFF, 0x0F, 0x7F, 0x1F, 0x7F, 0x7F, 0x03, 0x1F, 0x7F, 0x1F, 0x3F, 0xFF, 0x3F, 0xFF},
};

// Row 1 of kWriteMasks serves types 1 and 2, and row 0 serves every other type.
const uint8_t *WriteMask(int type) { return kWriteMasks[type == 1 || type == 2 ? 1 : 0]; }

// The first register a type reads back (all up to R17 are readable from there).
int FirstReadable(int type) {
  // Registers below the returned one read as 0 through arnold_crtc_read_register; for example,
  // type 1 reads back only R14 to R17.
  switch (type) {
    case 1:
    case 2: return R14;
    case 3: return R10;  // the ASIC's CRTC also shows the cursor registers
    default: return R12;
  }
}

// Interlace is on when both low bits of R8 are set.
bool Interlaced(const ArnoldCrtc *c) { return (c->regs[R8] & 3) == 3; }

void StartVsync(ArnoldCrtc *c) {
  // A vertical sync that is already running is not restarted, so a second R7 match cannot lengthen
  // it.
  if (c->in_vsync) return;
  c->in_vsync = true;
  c->vsync_count = 0;
}

// The checks a new row runs: display off on R6, vertical sync on R7.
void RowChecks(ArnoldCrtc *c) {
  if (c->row == c->regs[R6]) c->vertical_display = false;
  c->r7_matched = c->row == c->regs[R7];
  // Type 2 does not start vertical sync while its horizontal sync is active.
  if (c->r7_matched && !(c->type == 2 && c->in_hsync)) StartVsync(c);
}

void NewFrame(ArnoldCrtc *c) {
  c->in_adjust = false;
  c->adjust_count = 0;
  // In interlace, except on type 2, the frame's raster count starts at the field parity, so field
  // 1 begins at rc 1.
  c->rc = Interlaced(c) && c->type != 2 ? c->field & 1 : 0;
  c->row = 0;
  c->row_address = c->next_row_address = arnold_crtc_start_address(c);
  c->vertical_display = true;
  RowChecks(c);
}

bool LastRaster(const ArnoldCrtc *c) {
  const uint8_t r9 = c->regs[R9];
  switch (c->type) {
    // Interlaced type 0 alternates row lengths. With R9 = 7, the last raster is 1 + 3 = 4 when
    // field and row parity differ, and 3 otherwise.
    case 0: return c->rc == (Interlaced(c) ? uint8_t((((c->field ^ c->row) & 1 & r9) + r9 / 2)) : r9);
    // Type 3 uses >=, so a raster count already past a newly lowered R9 still ends the row.
    case 3: return c->rc >= r9;
    default: return c->rc == (Interlaced(c) ? r9 / 2 : r9);
  }
}

bool LastRow(const ArnoldCrtc *c) {
  switch (c->type) {
    // Interlaced type 2 compares half the row count with R4.
    case 2: return (Interlaced(c) ? c->row / 2 : c->row) == c->regs[R4];
    case 3: return c->row >= c->regs[R4];
    default: return c->row == c->regs[R4];
  }
}

void NextRow(ArnoldCrtc *c) {
  // The row counter is 7 bits wide and wraps from 127 to 0.
  c->row = (c->row + 1) & 127;
  c->row_address = c->next_row_address;
  RowChecks(c);
}

unsigned LineEnd(ArnoldCrtc *c) {
  unsigned events = CRTC_EVENT_LINE_END;
  if (c->in_vsync) {
    if (c->type == 2) {
      // Type 2 ends vertical sync after vsync_width full lines.
      if (++c->vsync_count >= c->vsync_width) c->in_vsync = false;
    } else {
      // Other types count in 4 bits. A width of 16 becomes 0 after & 15, and the counter returns
      // to 0 after 16 lines: 1, 2, ... 15, 0.
      c->vsync_count = (c->vsync_count + 1) & 15;
      if (c->vsync_count == (c->vsync_width & 15)) c->in_vsync = false;
    }
  }
  // Type 3 in interlace steps the raster count by 2 per line.
  const uint8_t step = c->type == 3 && Interlaced(c) ? 2 : 1;
  if (c->in_adjust) {
    bool done;
    if (c->type == 3) {
      c->rc = (c->rc + step) & 31;
      // Type 3 ends the adjust when the raster count reaches R5; other types end it after R5
      // adjust lines. With R5 = 2, the others add two lines before the new frame.
      done = c->rc >= c->regs[R5];
    } else {
      c->rc = (c->rc + 1) & 31;
      done = ++c->adjust_count >= c->regs[R5];
    }
    if (done) {
      NewFrame(c);
      events |= CRTC_EVENT_FRAME_START;
    }
  } else if (LastRaster(c)) {
    c->rc = 0;
    if (LastRow(c)) {
      // The field flips once per frame, at the last raster line of the last row.
      c->field ^= 1;
      if (c->regs[R5]) {
        c->in_adjust = true;
        c->adjust_count = 0;
        // Types other than 3 move to the next row for the adjust lines, so R6 and R7 are compared
        // against that row too.
        if (c->type != 3) NextRow(c);
      } else {
        NewFrame(c);
        events |= CRTC_EVENT_FRAME_START;
      }
    } else {
      NextRow(c);
    }
  } else {
    c->rc = (c->rc + step) & 31;
  }
  // Types 1 and 4 take the screen start again at every line of the first row.
  if ((c->type == 1 || c->type == 4) && c->row == 0 && !c->in_adjust)
    c->row_address = c->next_row_address = arnold_crtc_start_address(c);
  return events;
}

}  // namespace

void arnold_crtc_init(ArnoldCrtc *crtc, int type) {
  memset(crtc, 0, sizeof *crtc);
  // A type outside 0-4 falls back to 0.
  crtc->type = type >= 0 && type < kCrtcTypeCount ? type : 0;
  arnold_crtc_reset(crtc);
}

void arnold_crtc_reset(ArnoldCrtc *crtc) {
  const int type = crtc->type;
  // Everything except the type is cleared. The raw values are set before arnold_crtc_set_type so
  // that the masked regs and the derived widths follow from them.
  memset(crtc, 0, sizeof *crtc);
  crtc->type = type;
  crtc->raw[R0] = 63;
  crtc->raw[R2] = 46;
  crtc->raw[R3] = 0x8E;
  crtc->vertical_display = true;
  arnold_crtc_set_type(crtc, type);
}

void arnold_crtc_update_derived(ArnoldCrtc *c) {
  const uint8_t width = c->regs[R3] & 15;
  // A horizontal sync width of 0 means 16 on types 2 and 3, and no sync at all on the others;
  // arnold_crtc_step never starts a sync whose width is 0.
  c->hsync_width = width ? width : (c->type == 2 || c->type == 3) ? 16 : 0;
  const uint8_t lines = c->regs[R3] >> 4;
  // For example, R3 = 0x8E gives a horizontal sync of 14 characters and a vertical sync of 8
  // lines. Types 1 and 2 mask off the upper nibble, so their vertical sync is always 16 lines.
  c->vsync_width = lines ? lines : 16;
  const uint8_t skew = (c->regs[R8] >> 4) & 3;
  c->skew_off = skew == 3;
  c->display_start = skew;
  // display_end is a uint8_t, so skew + R1 wraps at 256.
  c->display_end = uint8_t(skew + c->regs[R1]);
}

void arnold_crtc_set_type(ArnoldCrtc *crtc, int type) {
  crtc->type = type >= 0 && type < kCrtcTypeCount ? type : 0;
  const uint8_t *mask = WriteMask(crtc->type);
  // Only R0-R15 are masked again; R16 and R17 keep their values.
  for (int reg = 0; reg < 16; ++reg) crtc->regs[reg] = crtc->raw[reg] & mask[reg];
  arnold_crtc_update_derived(crtc);
}

// Masking to 5 bits keeps raw[selected] within its 32 entries.
void arnold_crtc_select(ArnoldCrtc *crtc, uint8_t reg) { crtc->selected = reg & 31; }

void arnold_crtc_write(ArnoldCrtc *c, uint8_t value) {
  const uint8_t reg = c->selected;
  // Every write lands in raw, including writes to registers 16-31.
  c->raw[reg] = value;
  if (reg >= 16) return;  // the light pen registers and the rest are not written
  value &= WriteMask(c->type)[reg];
  c->regs[reg] = value;
  switch (reg) {
    case R1:
    case R3:
    case R8: arnold_crtc_update_derived(c); break;
    case R6:
      // Writing the current row into R6 turns the display off at once; on type 3 this happens only
      // at the row's first raster line.
      if (value == c->row && (c->type != 3 || c->rc == 0)) c->vertical_display = false;
      break;
    case R7:
      // A mismatch re-arms the match. A match starts vertical sync at most once per row: on type 3
      // only at raster 0, and on type 2 only outside horizontal sync.
      if (value != c->row) {
        c->r7_matched = false;
      } else if (!c->r7_matched) {
        const bool starts = c->type == 3 ? c->rc == 0 : c->type == 2 ? !c->in_hsync : true;
        if (starts) {
          c->r7_matched = true;
          StartVsync(c);
        }
      }
      break;
    default: break;
  }
}

uint8_t arnold_crtc_read_register(ArnoldCrtc *crtc) {
  const uint8_t reg = crtc->selected;
  if (reg < FirstReadable(crtc->type) || reg > R17) return 0;
  // On type 1, reading a light pen register clears the flag that the status register reports in
  // bit 0.
  if (crtc->type == 1 && reg >= R16) crtc->light_pen_flag = false;
  return crtc->regs[reg];
}

uint8_t arnold_crtc_read_status(ArnoldCrtc *crtc) {
  switch (crtc->type) {
    // Type 1 status has 0x20 set during vertical sync and bit 0 as the light pen flag. Types 3 and
    // 4 return the selected register instead, and all other types return 0xFF.
    case 1: return uint8_t((crtc->in_vsync ? 0x20 : 0) | (crtc->light_pen_flag ? 1 : 0));
    case 3:
    case 4: return arnold_crtc_read_register(crtc);
    default: return 0xFF;
  }
}

unsigned arnold_crtc_step(ArnoldCrtc *c) {
  unsigned events = 0;
  // The line end is handled first, so the address latch and the sync checks below see the new
  // character. The latch, for example, turns a row_address of 0x0100 with R1 = 40 into a
  // next_row_address of 0x0128.
  if (c->hcc == c->regs[R0]) {
    c->hcc = 0;
    events |= LineEnd(c);
  } else {
    ++c->hcc;
  }
  // The next row continues where the displayed part of its last raster line ended.
  if (c->hcc == c->display_end && LastRaster(c) && !c->in_adjust)
    c->next_row_address = uint16_t(c->row_address + c->regs[R1]);
  if (c->in_hsync) {
    // The width counts characters from the start, so a width of 14 ends the sync on the 14th step
    // after it began.
    if (++c->hsync_count >= c->hsync_width) {
      c->in_hsync = false;
      events |= CRTC_EVENT_HSYNC_END;
    }
  } else if (c->hcc == c->regs[R2] && c->hsync_width) {
    c->in_hsync = true;
    c->hsync_count = 0;
    events |= CRTC_EVENT_HSYNC_START;
  }
  return events;
}
