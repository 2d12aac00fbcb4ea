/*
 * Emulates a 6845-style CRTC one character per microsecond, together with the monitor that follows
 * its syncs. On each microsecond crtc_step works in a fixed order. It draws the character chosen
 * on the microsecond before, latches the next address and display flags, and moves the beam on. It
 * then ends the monitor line if the beam has passed the period, counts characters and runs
 * horizontal sync, which drives the flywheel and the mode latch. Last come the deferred R4 and R5
 * checks and the line end, which moves raster, row, vertical sync and the vertical flyback.
 * crtc_write can set the same latches in the middle of a line. crtc_init must come first, because
 * crtc_reset keeps only the connections already stored.
 */
#include "emu/caprice32/crtc.h"

#include <cstring>

namespace {

// Monitor timing, in 1/256 us.
constexpr int32_t kMicrosecond = 256;
// 0x3600 is 13824, which is 54 × 256. Monitor times use the same unit, so kFlyback is 10 × 256.
constexpr int32_t kLinePeriod = 0x3600;       // 54 us visible
constexpr int32_t kFlyback = 2560;            // 10 us
// The flywheel keeps both period and free_period inside these bounds.
constexpr int32_t kMinPeriod = 13567, kMaxPeriod = 14081;
constexpr int32_t kMaxCorrection = 80;
// Five microseconds in, so render_position starts at 1280 >> 8 = 5.
constexpr int32_t kInitialBeam = 1280;
constexpr int kVsyncBlanking = 26;             // horizontal syncs of blank picture from the start of vertical sync
constexpr int kMinLinesForVsync = 295;
constexpr int kFreeRunningLines = 350;
constexpr int kCentreLines = 249;
constexpr int kCharactersPerLine = 48;
constexpr int kSyncPoint = 3, kModeLatchPoint = 7;  // microseconds into horizontal sync

enum Register { R0, R1, R2, R3, R4, R5, R6, R7, R8, R9, R10, R11, R12, R13, R14, R15, R16, R17 };
constexpr uint8_t kRegisterMasks[18] = {0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x1F, 0x7F, 0x7F, 0xFF,
                                         0x1F, 0x7F, 0x1F, 0x3F, 0xFF, 0x3F, 0xFF, 0xFF, 0xFF};

// A one-shot latch. It is armed when horizontal sync starts and applied at the mode latch point or
// at the end of sync, whichever comes first. It copies the gate array's requested mode into the
// screen.
void ApplyModeLatch(Crtc *c) {
  if (!c->mode_latch_armed) return;
  c->mode_latch_armed = false;
  c->screen->mode = c->ga->requested_mode;
}

// One eighth of the error, at least 1 and at most kMaxCorrection. For example, an error of 5 gives
// 1, 400 gives 50 and 1000 gives 80.
int32_t Correction(int64_t x) {
  if (x < 8) return 1;
  return x >> 3 > kMaxCorrection ? kMaxCorrection : int32_t(x >> 3);
}

int64_t Min(int64_t a, int64_t b) { return a < b ? a : b; }

// Sets the period from the free-running one, corrected toward the sync by the signed error d.
void CorrectPeriod(Crtc *c, int64_t d, int64_t since_sync) {
  // A negative d lengthens the period and a d of zero or more shortens it. Even d = 0 shortens it
  // by 1, because Correction never returns 0. The size of the correction uses the smaller of |d|
  // and the time since the sync point.
  if (d < 0) {
    int32_t period = c->free_period + Correction(Min(-d, since_sync));
    c->period = period > kMaxPeriod ? kMaxPeriod : period;
  } else {
    int32_t period = c->free_period - Correction(Min(d, since_sync));
    c->period = period < kMinPeriod ? kMinPeriod : period;
  }
}

// Locks the monitor's line start to the point 3 us into horizontal sync; only the first run of a line counts.
void RunFlywheel(Crtc *c) {
  // flywheel_time moves on at every run, even when the line is already adjusted, so since_run
  // always measures the gap between two runs in a row.
  c->flywheel_armed = false;
  const int64_t since_run = c->now - c->flywheel_time;
  const int64_t previous_run = c->flywheel_time;
  c->flywheel_time = c->now;
  if (c->line_adjusted) return;
  c->line_adjusted = true;
  const int64_t since_line = c->now - c->line_start;
  const int64_t since_sync = c->now - c->sync_point;
  // Here line_start lies after sync_point.
  if (since_line < since_sync) {
    // The line started after this sync's point: aim for a start halfway between that point and now.
    const int64_t from_sync = c->line_start - c->sync_point;
    // Equal means the line start sits exactly halfway between the sync point and now. For example,
    // with sync at 0, line start at 300 and now at 400, from_sync is 300 and since_line is 100, so
    // d = 200 and the period shortens by 25.
    if (since_line == from_sync)
      c->period = c->free_period;
    else
      CorrectPeriod(c, from_sync - since_line, since_sync);
    return;
  }
  // The free period drifts by one unit per run toward the gap between runs minus the flyback. A
  // gap of 16384 gives a target of 13824 and no drift from the initial period.
  const int64_t target = since_run - kFlyback;
  if (target < c->free_period && c->free_period > kMinPeriod) --c->free_period;
  if (target > c->free_period && c->free_period < kMaxPeriod) ++c->free_period;
  // d is zero when the line started halfway between the previous run and this one.
  CorrectPeriod(c, since_line - (c->line_start - previous_run), since_sync);
}

// Each end of horizontal sync uses up one line of vertical blanking. The mode latch and the
// flywheel also get a last chance here if the sync ended before its count reached their points.
void EndHsync(Crtc *c) {
  c->in_hsync = false;
  gate_array_hsync_end(c->ga, c->int_pending);
  if (c->vsync_blanking) --c->vsync_blanking;
  ApplyModeLatch(c);
  if (c->flywheel_armed) RunFlywheel(c);
}

void HsyncStep(Crtc *c) {
  // The width is tested before the increment, so a width of 0 ends sync on the same microsecond it
  // starts.
  if (c->hsync_count == c->hsync_width) {
    EndHsync(c);
    return;
  }
  c->hsync_count = (c->hsync_count + 1) & 15;
  if (c->hsync_count == kSyncPoint) {
    c->sync_point = c->now;
    c->flywheel_armed = true;
  } else if (c->hsync_count == kModeLatchPoint) {
    ApplyModeLatch(c);
    if (c->flywheel_armed) RunFlywheel(c);
  }
}

void StartVsync(Crtc *c) {
  c->vsync_count = 0;
  c->in_vsync = true;
  c->vsync_blanking = kVsyncBlanking;
  gate_array_vsync_start(c->ga);
}

// A match with R6 turns vertical display off until FirstRow turns it back on. A match with R7
// starts vertical sync unless one is already running. r7_matched makes a match count only once
// while it lasts.
void RowChecks(Crtc *c) {
  if (c->regs[R6] == c->row) c->vertical_display = 0;
  if (c->regs[R7] == c->row) {
    if (c->line_length > 1 && !c->r7_matched) c->vsync_ended = false;
    if (!c->in_vsync) StartVsync(c);
    c->r7_matched = true;
  } else {
    c->r7_matched = false;
  }
}

void FirstRow(Crtc *c) {
  c->row_address = c->next_row_address = c->start_address;
  c->vertical_display = 0xFF;
  RowChecks(c);
}

void NewFrame(Crtc *c) {
  c->in_adjust = c->frame_end = c->end_of_row = c->last_raster = false;
  c->raster = 0;
  c->raster_bits = 0;
  c->row = 0;
  FirstRow(c);
}

// Centres the picture from the length of the last frame. With 312 lines, monitor_line becomes
// −((312 − 249) >> 1) = −31, so drawing starts 31 lines later. With 200 lines it becomes 25.
void Flyback(Crtc *c) {
  c->monitor_line = -((c->lines_since_flyback - kCentreLines) >> 1);
  c->lines_since_flyback = 0;
  c->line_drawn = false;
  screen_select_line(c->screen, -1);
  c->frame_done = true;
}

void MonitorLineEnd(Crtc *c) {
  // The amount by which the beam passed the period carries into the next line. line_start is dated
  // back by that amount, and the flyback makes beam negative. For example, period 13824 and beam
  // 13900 give beam −2484, render_position −10 and pixel_offset 4. A nonzero offset draws one
  // extra character.
  c->line_start = c->now - (c->beam - c->period);
  c->beam = c->beam - c->period - kFlyback;
  c->render_position = c->beam >> 8;
  c->pixel_offset = (c->beam & 0xF0) >> (c->screen->half ? 5 : 4);
  c->render_limit = c->pixel_offset ? kCharactersPerLine + 1 : kCharactersPerLine;
  c->line_adjusted = false;
  ++c->monitor_line;
  ++c->lines_since_flyback;
  c->line_drawn = c->monitor_line >= 0 && c->monitor_line < kScreenLines;
  screen_select_line(c->screen, c->line_drawn ? c->monitor_line : -1);
}

// R5 becomes the adjust limit two microseconds after each line end. Stage 1 runs one microsecond
// after a line end that reached R9 and tests R4 against the row. Stage 2 runs on the next
// microsecond: when R5 is 0, it skips the adjust and ends the frame directly.
void DeferredActions(Crtc *c) {
  if (c->r5_latch_delay && --c->r5_latch_delay == 0) c->adjust_limit = c->regs[R5];
  if (c->last_row_stage == 1) {
    c->last_row_detected = c->regs[R4] == c->row;
    if (c->last_row_detected) {
      c->in_adjust = false;
      c->adjust_start_pending = true;
    }
    c->last_row_stage = 2;
  } else if (c->last_row_stage == 2) {
    if (c->last_row_detected && c->regs[R5] == 0) {
      c->adjust_start_pending = false;
      c->frame_end_pending = true;
    }
    c->last_row_stage = 0;
  }
}

void LineEnd(Crtc *c) {
  c->end_of_line = false;
  c->row_address = c->next_row_address;
  if (c->in_vsync) {
    // A vsync width of 0 is reached only when the count wraps, so vertical sync then lasts 16
    // lines.
    c->vsync_count = (c->vsync_count + 1) & 15;
    if (c->vsync_count == c->vsync_width) {
      c->vsync_count = 0;
      c->vsync_ended = true;
    }
  }
  if (c->frame_end) {
    NewFrame(c);
  } else if (c->end_of_row) {
    c->end_of_row = false;
    c->raster = 0;
    c->raster_bits = 0;
  } else {
    // The raster wraps at 32, and on the wrap the row checks run again. raster_bits steps by 2048
    // within 0x3800, keeping (raster AND 7)·2048.
    c->raster = (c->raster + 1) & 31;
    if (c->raster == 0) RowChecks(c);
    c->raster_bits = (c->raster_bits + 2048) & 0x3800;
  }
  c->r5_latch_delay = 2;
  if (c->raster == c->regs[R9]) {
    c->end_of_row = true;
    c->last_row_stage = 1;
  }
  // The vertical adjust ends when the raster reaches the R5 value latched earlier.
  if (c->in_adjust && c->raster == c->adjust_limit) {
    NewFrame(c);
    if (c->regs[R9] == 0) c->end_of_row = true;
  }
  if (c->last_raster) {
    // The row wraps at 128. On the wrap it restarts as the first row of a frame.
    c->row = (c->row + 1) & 127;
    if (c->row == 0) {
      FirstRow(c);
    } else {
      RowChecks(c);
    }
  }
  // Vertical flyback: on vertical sync once enough lines have passed, else free-running.
  if (!c->in_vsync) {
    if (c->lines_since_flyback >= kFreeRunningLines) Flyback(c);
  } else if (!c->vsync_ended) {
    if (c->lines_since_flyback > kMinLinesForVsync) Flyback(c);
  } else {
    c->in_vsync = c->vsync_ended = false;
    if (c->lines_since_flyback >= kFreeRunningLines) Flyback(c);
  }
}

void UpdateDisplayPositions(Crtc *c) {
  const uint8_t skew = (c->regs[R8] >> 4) & 3;
  // Skew 3 clears bit 1, so no characters are displayed. display_end wraps as uint8_t.
  if (skew == 3)
    c->horizontal_display &= ~2;
  else
    c->horizontal_display |= 2;
  c->display_start = skew;
  c->display_end = uint8_t(skew + c->regs[R1]);
}

}  // namespace

void crtc_init(Crtc *crtc, const uint8_t *ram, CpcScreen *screen, GateArray *ga, uint8_t *int_pending) {
  memset(crtc, 0, sizeof *crtc);
  crtc->ram = ram;
  crtc->screen = screen;
  crtc->ga = ga;
  crtc->int_pending = int_pending;
  crtc_reset(crtc);
}

void crtc_reset(Crtc *crtc) {
  const uint8_t *ram = crtc->ram;
  CpcScreen *screen = crtc->screen;
  GateArray *ga = crtc->ga;
  uint8_t *int_pending = crtc->int_pending;
  // The memset clears everything, so the four connections are saved first and put back afterwards.
  memset(crtc, 0, sizeof *crtc);
  crtc->ram = ram;
  crtc->screen = screen;
  crtc->ga = ga;
  crtc->int_pending = int_pending;
  // Through crtc_update_derived, R3 = 0x8E gives a horizontal sync width of 14 and a vertical sync
  // width of 8.
  crtc->regs[R0] = 63;
  crtc->regs[R2] = 46;
  crtc->regs[R3] = 0x8E;
  crtc->vertical_display = 0xFF;
  crtc->horizontal_display = 3;
  crtc_update_derived(crtc);
  crtc->beam = kInitialBeam;
  crtc->period = crtc->free_period = kLinePeriod;
  crtc->render_limit = kCharactersPerLine;
  crtc->render_position = kInitialBeam >> 8;
  crtc->line_drawn = true;
  screen_select_line(screen, 0);
}

void crtc_select(Crtc *crtc, uint8_t reg) { crtc->selected = reg; }

void crtc_update_derived(Crtc *crtc) {
  crtc->hsync_width = crtc->regs[R3] & 0x0F;
  crtc->vsync_width = crtc->regs[R3] >> 4;
  crtc->start_address = uint16_t((crtc->regs[R12] & 0x3F) << 8 | crtc->regs[R13]);
  UpdateDisplayPositions(crtc);
}

uint8_t crtc_read(const Crtc *crtc) {
  return crtc->selected >= R12 && crtc->selected <= R17 ? crtc->regs[crtc->selected] : 0;
}

void crtc_write(Crtc *crtc, uint8_t value) {
  const uint8_t reg = crtc->selected;
  if (reg > R17) return;
  // Each register keeps only the bits its mask allows. Selections above R17 have no effect on
  // writes.
  value &= kRegisterMasks[reg];
  crtc->regs[reg] = value;
  switch (reg) {
    case R1:
    case R8: UpdateDisplayPositions(crtc); break;
    case R3:
    case R12:
    case R13: crtc_update_derived(crtc); break;
    case R4:
      // A write that makes R4 equal to the current row during stage 2, on the last raster, still
      // marks the last row.
      if (crtc->last_row_stage == 2 && value == crtc->row && crtc->regs[R9] == crtc->raster)
        crtc->last_row_detected = true;
      break;
    case R6:
      if (value == crtc->row) crtc->vertical_display = 0;
      break;
    case R7:
      if (value == crtc->row) {
        if (!crtc->r7_matched) {
          crtc->r7_matched = true;
          // A matching R7 write starts vertical sync only from the third character of the line
          // onward.
          if (crtc->char_count >= 2) {
            crtc->vsync_ended = false;
            if (!crtc->in_vsync) StartVsync(crtc);
          }
        }
      } else {
        crtc->r7_matched = false;
      }
      break;
    case R9:
      // A write that makes R9 equal to the current raster takes effect on the line in progress. It
      // can also set the next row address and last_raster when the count sits on R1 or R0.
      if (value == crtc->raster) {
        crtc->end_of_row = true;
        crtc->last_row_stage = 1;
        if (crtc->char_count == crtc->regs[R1]) crtc->next_row_address = uint16_t(crtc->row_address + crtc->regs[R1]);
        if (crtc->char_count == crtc->regs[R0]) crtc->last_raster = true;
      } else if (!crtc->in_adjust) {
        crtc->end_of_row = false;
      }
      break;
    default: break;
  }
}

void crtc_step(Crtc *c, int microseconds) {
  // Sets the width of a character: 16 pixels, or 8 on a half-width screen.
  const int width = c->screen->half ? 8 : 16;
  for (; microseconds > 0; --microseconds) {
    // 1. Draw the character the previous microsecond decided on.
    if (c->line_drawn && c->render_position >= 0 && c->render_position < c->render_limit) {
      const int x = c->render_position * width - c->pixel_offset;
      // RAM bytes are drawn only outside blanking and horizontal sync, with vertical display 0xFF
      // and both horizontal bits set. Otherwise the character is drawn as blank or border.
      if (!c->vsync_blanking && !c->in_hsync && c->draw_vertical == 0xFF && c->draw_horizontal == 3)
        screen_draw_bytes(c->screen, x, c->ram[c->screen_address], c->ram[c->screen_address + 1]);
      else
        screen_draw_pen(c->screen, x, (c->vsync_blanking || c->in_hsync) ? PEN_BLANK : PEN_BORDER);
    }
    // 2. Address and display flags for the next draw; the beam moves on.
    c->screen_address = crtc_screen_address(uint16_t(c->row_address + c->char_count), c->raster_bits);
    c->draw_vertical = c->vertical_display;
    c->draw_horizontal = c->horizontal_display;
    ++c->render_position;
    c->beam += kMicrosecond;
    c->now += kMicrosecond;
    // 3. The monitor's line ends.
    if (c->beam >= c->period) MonitorLineEnd(c);
    // 4. Horizontal counting.
    if (c->char_count == c->regs[R0]) {
      c->line_length = c->regs[R0];
      c->end_of_line = true;
      c->char_count = 0;
    } else {
      ++c->char_count;
    }
    // On the last character, the decisions for the coming line end are latched.
    if (c->char_count == c->regs[R0]) {
      c->last_raster = c->raster == c->regs[R9];
      if (c->frame_end_pending) {
        c->frame_end_pending = false;
        c->frame_end = true;
      }
      if (c->adjust_start_pending) {
        c->adjust_start_pending = false;
        c->in_adjust = true;
      }
      if (c->in_adjust && c->raster == c->regs[R9] && c->regs[R4] == c->row) c->end_of_row = true;
    }
    if (c->char_count == c->regs[R1] && c->raster == c->regs[R9])
      c->next_row_address = uint16_t(c->row_address + c->regs[R1]);
    // 5. Horizontal sync.
    if (c->in_hsync) {
      HsyncStep(c);
    } else if (c->char_count == c->regs[R2]) {
      c->in_hsync = true;
      c->mode_latch_armed = true;
      c->hsync_count = 0;
      HsyncStep(c);
    }
    // 6. Deferred actions, 7. the line end.
    if (c->r5_latch_delay | c->last_row_stage) DeferredActions(c);
    if (c->end_of_line) LineEnd(c);
    // 8. Horizontal display enable.
    if (c->char_count == c->display_start) c->horizontal_display |= 1;
    if (c->char_count == c->display_end) c->horizontal_display &= ~1;
  }
}
