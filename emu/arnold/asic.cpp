/*
 * Models the CPC Plus ASIC's register page, palette, sprites, interrupts, DMA and lock. asic_write
 * decodes each processor write by offset range, keeping `page` (what reads return) in step with
 * the decoded fields that the video and interrupt code use. Once per line, asic_line_step raises
 * the programmable raster interrupt, runs one instruction on each enabled DMA channel through the
 * sound port and tests the split line. asic_interrupt_vector and asic_interrupt_acknowledged then
 * serve the processor. asic_init must run first, and asic_sprite_line must run for a line before
 * asic_sprite_pixels is asked about that line.
 */
#include "emu/arnold/asic.h"

#include <cstring>
#include <initializer_list>

namespace {

// Value read back from page bytes that hold no register; writes outside the decoded ranges put it
// back.
constexpr uint8_t kEmpty = 0xB0;
// The unlock sequence after "non-zero, zero", and the byte that then unlocks.
constexpr uint8_t kUnlockSequence[14] = {0xFF, 0x77, 0xB3, 0x51, 0xA8, 0xD4, 0x62,
                                         0x39, 0x9C, 0x46, 0x2B, 0x15, 0x8A, 0xCD};
// After the full sequence, this byte as the next byte clears `locked`; any other byte leaves the
// ASIC locked.
constexpr uint8_t kUnlockByte = 0xEE;
// What the eight analogue input bytes read; writes to them restore these values instead of storing
// the written byte.
constexpr uint8_t kAnalogueInputs[8] = {63, 63, 63, 63, 63, 0, 63, 0};

// Hardware colours as green, red, blue levels (one hexadecimal digit each).
constexpr uint16_t kHardwareColours[32] = {
    0x666, 0x666, 0xF06, 0xFF6, 0x006, 0x0F6, 0x606, 0x6F6, 0x0F6, 0xFF6, 0xFF0, 0xFFF, 0x0F0, 0x0FF, 0x6F0, 0x6FF,
    0x006, 0xF06, 0xF00, 0xF0F, 0x000, 0x00F, 0x600, 0x60F, 0x066, 0xF66, 0xF60, 0xF6F, 0x060, 0x06F, 0x660, 0x66F,
};

// Both ends are inclusive.
bool InRange(uint16_t offset, uint16_t first, uint16_t last) { return offset >= first && offset <= last; }

// Scales each 4-bit level by 16 into 0xRRGGBB: for grb 0xF06, g is 240, r is 0 and b is 96, giving
// 0x00F060. Monochrome weights the three levels into one grey.
void UpdateColour(Asic *asic, int entry) {
  const uint16_t grb = asic->palette[entry];
  const uint32_t g = ((grb >> 8) & 15) * 16, r = ((grb >> 4) & 15) * 16, b = (grb & 15) * 16;
  if (asic->monochrome) {
    const uint32_t grey = uint32_t(0.299 * r + 0.587 * g + 0.114 * b);
    asic->colours[entry] = grey << 16 | grey << 8 | grey;
  } else {
    asic->colours[entry] = r << 16 | g << 8 | b;
  }
}

// Pen `entry` from the two bytes of its palette pair.
void PaletteFromPage(Asic *asic, int entry) {
  // The even byte holds red in bits 7-4 and blue in bits 3-0, and the odd byte holds green in its
  // low nibble, so 0x06 then 0x0F makes palette 0xF06.
  const uint8_t red_blue = asic->page[ASIC_PALETTE + entry * 2], green = asic->page[ASIC_PALETTE + entry * 2 + 1];
  asic->palette[entry] = uint16_t((green & 15) << 8 | red_blue);
  UpdateColour(asic, entry);
}

// Recomputes the derived fields after X, Y or MAG change. A 2-bit magnification m gives a span of
// 8<<m pixels and a shift of m-1; m 0 gives -1, which asic_sprite_pixels doubles instead of
// shifting. The X span is widened to whole 16-pixel columns, so x 20 with m 1 gives x_first 16 and
// x_end 32. Enabling compares the whole MAG nibble with 5. The on-line bit is updated for `line`,
// so a mid-frame change shows at once.
void RebuildSprite(Asic *asic, int index, int line) {
  AsicSprite &s = asic->sprites[index];
  const int hmag = (s.mag >> 2) & 3, vmag = s.mag & 3;
  s.hshift = hmag - 1;
  s.vshift = vmag - 1;
  s.x_end = (s.x + (1 << (hmag + 3))) & ~15;
  s.x_first = s.x & ~15;
  s.y_end = s.y + (1 << (vmag + 3));
  const uint16_t bit = uint16_t(1u << index);
  if (s.mag >= 5)
    asic->sprites_enabled |= bit;
  else
    asic->sprites_enabled &= ~bit;
  if ((asic->sprites_enabled & bit) && s.y <= line && line < s.y_end)
    asic->sprites_on_line |= bit;
  else
    asic->sprites_on_line &= ~bit;
}

// Each sprite has 8 bytes: 0-1 are X low and high, 2-3 are Y low and high, and a write to any of
// 4-7 sets MAG from the value's low nibble. A write to 0-3 also copies the value into the byte
// four above, and a write to 4-7 stores that copy instead of the value. Unchanged values return
// before the rebuild.
void WriteSpriteAttribute(Asic *asic, uint16_t offset, uint8_t value, int line) {
  const int index = (offset - ASIC_SPRITE_ATTRIBUTES) >> 3, field = offset & 7;
  AsicSprite &s = asic->sprites[index];
  if (field >= 4) {
    asic->page[offset] = asic->page[offset - 4];
    if ((value & 15) == s.mag) return;
    s.mag = value & 15;
  } else {
    asic->page[offset + 4] = value;
    int16_t &coordinate = field < 2 ? s.x : s.y;
    const int shift = (field & 1) * 8;
    // Replaces one byte of the signed coordinate: with x 0x0010, writing 0xFF to byte 1 gives
    // 0xFF10, which is -240.
    const int16_t updated = int16_t((uint16_t(coordinate) & ~(0xFF << shift)) | value << shift);
    if (updated == coordinate) return;
    coordinate = updated;
  }
  RebuildSprite(asic, index, line);
}

// Every DMA register byte reads back as the status byte, so this runs after each change of status
// or channel state.
void RefreshDmaBytes(Asic *asic) { memset(asic->page + ASIC_DMA, asic->status, 16); }

// Bits 4-6 of the value clear the matching DMA interrupt flags (write one to clear; the raster
// flag is untouched), and bits 0-2 become the channel enables. Unless all three enables are set,
// each channel written as disabled loses its pause, prescale and loop state. For example, 0x21
// clears the DMA1 flag, enables channel 0 and resets channels 1 and 2.
void WriteDmaStatus(Asic *asic, uint8_t value) {
  asic->status &= uint8_t(~(value & 0x70));
  if ((value & 7) != 7) {
    for (int channel = 0; channel < kAsicDmaChannels; ++channel) {
      if (value & (1 << channel)) continue;
      AsicDmaChannel &dma = asic->dma[channel];
      dma.paused = false;
      dma.pause_count = 0;
      dma.prescale_count = 0;
      dma.loop_count = 0;
    }
  }
  asic->status = uint8_t((asic->status & ~7) | (value & 7));
}

// Bytes 0-11 give four per channel: address low (bit 0 is forced clear so the address stays even),
// address high, prescaler, and an ignored fourth byte. Bytes 12-14 are ignored. The refresh
// afterwards means written values do not read back.
void WriteDma(Asic *asic, uint16_t offset, uint8_t value) {
  const int index = offset - ASIC_DMA;
  if (offset == ASIC_DMA_STATUS) {
    WriteDmaStatus(asic, value);
  } else if (index < 12) {
    AsicDmaChannel &dma = asic->dma[index / 4];
    switch (index & 3) {
      case 0: dma.address = uint16_t((dma.address & 0xFF00) | (value & 0xFE)); break;
      case 1: dma.address = uint16_t((dma.address & 0x00FF) | value << 8); break;
      case 2: dma.prescaler = value; break;
      default: break;
    }
  }
  RefreshDmaBytes(asic);
}

// Arms the split when the line, taken as (row mod 32)·8 + (raster mod 8), equals SPLT; SPLT 0
// never arms it. Row 5, raster 3 matches SPLT 43.
void SplitTest(Asic *asic, const AsicLine &line) {
  if (asic->splt && uint8_t((line.row & 31) * 8 + (line.raster & 7)) == asic->splt) asic->split_armed = true;
}

void WriteSoundRegister(Asic *asic, uint8_t reg, uint8_t value) {
  if (asic->sound.write_register) asic->sound.write_register(asic->sound.user, reg, value);
}

// Runs one instruction of `channel` per line unless the channel is paused. A pause counts the
// prescaler down each line, then counts pause_count down once per prescaler round. With prescaler
// 0, PAUSE 3 leaves pause_count 2, stalls two lines and fetches the next instruction on the third.
// Instructions are 16-bit little-endian words read from the base RAM, with the address wrapping at
// 64 KB.
void DmaStep(Asic *asic, int channel) {
  AsicDmaChannel &dma = asic->dma[channel];
  if (dma.paused) {
    if (dma.prescale_count) {
      --dma.prescale_count;
      return;
    }
    dma.prescale_count = dma.prescaler;
    if (dma.pause_count) {
      --dma.pause_count;
      return;
    }
    dma.paused = false;
  }
  const uint16_t word = uint16_t(asic->ram[dma.address] | asic->ram[uint16_t(dma.address + 1)] << 8);
  dma.address = uint16_t(dma.address + 2);
  const uint16_t n = word & 0x0FFF;
  // Words with bits 14-12 clear are LOADs, with the register in bits 11-8 and the value in the low
  // byte. Other words may combine PAUSE, REPEAT and the bit 14 group, which act in that order.
  if ((word & 0x7000) == 0) {
    WriteSoundRegister(asic, uint8_t((word >> 8) & 15), uint8_t(word));
  } else {
    if (word & 0x1000) {  // PAUSE
      // PAUSE 1 needs no stall, so it is skipped.
      if (uint32_t(n) - 1 != 0) {
        dma.pause_count = uint32_t(n) - 1;
        dma.prescale_count = dma.prescaler;
        dma.paused = true;
      }
    }
    // A REPEAT n closed by a LOOP runs the block after it n+1 times. LOOP jumps back while
    // loop_count is non-zero and decrements it each time, so REPEAT 2 gives three passes.
    if (word & 0x2000) {  // REPEAT
      dma.loop_count = n;
      dma.loop_address = dma.address;
    }
    if (word & 0x4000) {
      if ((word & 0x01) && dma.loop_count) {  // LOOP
        dma.address = dma.loop_address;
        --dma.loop_count;
      }
      // Channel 0 sets 0x40, channel 1 sets 0x20 and channel 2 sets 0x10; STOP clears the
      // channel's own enable bit.
      if (word & 0x10) asic->status |= uint8_t(ASIC_INT_DMA0 >> channel);  // INT
      if (word & 0x20) asic->status &= uint8_t(~(1 << channel));          // STOP
    }
  }
  RefreshDmaBytes(asic);
}

}  // namespace

// Any int is first masked to a hardware colour 0-31.
uint16_t asic_hardware_colour(int colour) {
  const uint16_t grb = kHardwareColours[colour & 31];
  return grb;
}

void asic_build_colours(Asic *asic) {
  for (int entry = 0; entry < kAsicPaletteSize; ++entry) UpdateColour(asic, entry);
}

// Zeroes everything, including `monochrome` and the sound hook; without a sound port, DMA LOADs
// are dropped. Colours are built before the reset because the reset leaves the palette unchanged.
void asic_init(Asic *asic, const uint8_t *ram, uint8_t *int_pending, const AsicSoundPort *sound) {
  memset(asic, 0, sizeof *asic);
  memset(asic->page, kEmpty, sizeof asic->page);
  memcpy(asic->page + ASIC_ANALOGUE, kAnalogueInputs, sizeof kAnalogueInputs);
  asic->ram = ram;
  asic->int_pending = int_pending;
  if (sound) asic->sound = *sound;
  asic_build_colours(asic);
  asic_reset(asic);
}

// Writes go through asic_write so that `page` and the decoded fields agree. A zero in each
// sprite's byte 4 clears MAG and so disables the sprite, and the DMA status write stops every
// channel and resets its counters. The final mask then drops any interrupt flag, and clearing RMR2
// unmaps the page.
void asic_reset(Asic *asic) {
  const AsicLine top{0, 0, 1};
  asic->locked = false;
  for (int sprite = 0; sprite < kAsicSpriteCount; ++sprite)
    asic_write(asic, uint16_t(ASIC_SPRITE_ATTRIBUTES + sprite * 8 + 4), 0, top);
  asic_write(asic, ASIC_IVR, 1, top);
  asic->sprites_enabled = asic->sprites_on_line = 0;
  asic_write(asic, ASIC_PRI, 0, top);
  asic_write(asic, ASIC_SPLT, 0, top);
  asic_write(asic, ASIC_SSCR, 0, top);
  asic_write(asic, ASIC_DMA_STATUS, 0, top);
  for (int input = 0; input < 8; ++input) asic_write(asic, uint16_t(ASIC_ANALOGUE + input), 0xFF, top);
  asic->locked = true;
  asic->rmr2 = 0;
  asic->unlock_state = UNLOCK_IDLE;
  asic->unlock_position = 0;
  asic->split_armed = false;
  asic->status &= ASIC_DMA_ENABLE_MASK;
  RefreshDmaBytes(asic);
}

// The offset wraps to the 16 KB page. Sprite pixels (0-0xFFF, 256 bytes per sprite) keep only
// their low nibble. Any offset outside the decoded ranges, such as 0x1000-0x1FFF, is reset to the
// empty value.
void asic_write(Asic *asic, uint16_t offset, uint8_t value, const AsicLine &line) {
  offset &= kAsicPageSize - 1;
  const int line_number = line.row * 8 + line.raster;
  if (offset < 0x1000) {
    asic->page[offset] = value & 15;
  } else if (InRange(offset, ASIC_SPRITE_ATTRIBUTES, ASIC_SPRITE_ATTRIBUTES + 0x7F)) {
    if ((offset & 7) < 4) asic->page[offset] = value;
    WriteSpriteAttribute(asic, offset, value, line_number);
  } else if (InRange(offset, ASIC_PALETTE, ASIC_PALETTE + 0x3F)) {
    // Odd palette bytes hold only the green nibble.
    asic->page[offset] = (offset & 1) ? value & 15 : value;
    PaletteFromPage(asic, (offset - ASIC_PALETTE) / 2);
  } else if (InRange(offset, ASIC_PRI, ASIC_PRI + 7)) {
    asic->page[offset] = value;
    switch (offset) {
      case ASIC_PRI: asic->pri = value; break;
      case ASIC_SPLT:
        asic->splt = value;
        SplitTest(asic, line);
        break;
      case ASIC_SSA_HIGH:
      case ASIC_SSA_LOW:
        // A write to either byte rebuilds SSA from both page bytes.
        asic->ssa = uint16_t(asic->page[ASIC_SSA_HIGH] << 8 | asic->page[ASIC_SSA_LOW]);
        break;
      case ASIC_SSCR: {
        asic->sscr = value;
        // The delay is quantised to the mode's pixel width: mode 0 keeps bits 3-2 and mode 1 keeps
        // bits 3-1, so 0x07 gives 4 in mode 0 and 6 in mode 1. It is taken at write time only; a
        // later mode change does not recompute it.
        const uint8_t pixel_mask = line.mode == 0 ? 0x0C : line.mode == 1 ? 0x0E : 0x0F;
        asic->scroll_pixels = value & pixel_mask;
        break;
      }
      case ASIC_IVR: asic->ivr = value; break;
      default: break;
    }
  } else if (InRange(offset, ASIC_ANALOGUE, ASIC_ANALOGUE + 7)) {
    asic->page[offset] = kAnalogueInputs[offset - ASIC_ANALOGUE];
  } else if (InRange(offset, ASIC_DMA, ASIC_DMA_STATUS)) {
    WriteDma(asic, offset, value);
  } else {
    asic->page[offset] = kEmpty;
  }
}

// Needs a non-zero byte, then zero, then the fourteen sequence bytes. A zero while matching goes
// back to waiting for the first sequence byte. A wrong byte restarts from armed, so another zero
// is needed. The completed sequence sets `locked`, and only kUnlockByte as the next byte clears
// it; whatever byte follows re-arms or idles the machine. The result reports any change of
// `locked`, including the relock.
bool asic_unlock_byte(Asic *asic, uint8_t value) {
  const bool was_locked = asic->locked;
  switch (asic->unlock_state) {
    case UNLOCK_IDLE:
      if (value) asic->unlock_state = UNLOCK_ARMED;
      break;
    case UNLOCK_ARMED:
      if (!value) asic->unlock_state = UNLOCK_WAITING;
      break;
    case UNLOCK_WAITING:
      if (value == kUnlockSequence[0]) {
        asic->unlock_state = UNLOCK_MATCHING;
        asic->unlock_position = 1;
      }
      break;
    case UNLOCK_MATCHING:
      if (!value) {
        asic->unlock_state = UNLOCK_WAITING;
      } else if (value == kUnlockSequence[asic->unlock_position]) {
        if (++asic->unlock_position == int(sizeof kUnlockSequence)) {
          asic->locked = true;
          asic->unlock_state = UNLOCK_COMPLETE;
        }
      } else {
        asic->unlock_position = 0;
        asic->unlock_state = UNLOCK_ARMED;
      }
      break;
    case UNLOCK_COMPLETE:
      if (value == kUnlockByte) asic->locked = false;
      asic->unlock_state = value ? UNLOCK_ARMED : UNLOCK_IDLE;
      break;
  }
  return was_locked != asic->locked;
}

// Pens outside 0-16 are ignored. The colour's 12-bit value is split into the same two page bytes
// that a processor write would use, so colour 2 (0xF06) gives 0x06 and 0x0F.
void asic_gate_array_colour(Asic *asic, int pen, int colour) {
  if (pen < 0 || pen > 16) return;
  const uint16_t grb = kHardwareColours[colour & 31];
  asic->page[ASIC_PALETTE + pen * 2] = uint8_t(grb & 0xFF);
  asic->page[ASIC_PALETTE + pen * 2 + 1] = uint8_t(grb >> 8);
  PaletteFromPage(asic, pen);
}

// PRI p fires at row p/8, raster p%8, so PRI 100 fires at row 12, raster 4; PRI 0 leaves the
// raster interrupt to the gate array. Any flag in bits 4-7 re-raises the request each line until
// it is acknowledged or cleared.
void asic_line_step(Asic *asic, const AsicLine &line) {
  if (asic->pri && line.row == asic->pri / 8 && line.raster == (asic->pri & 7)) asic->status |= ASIC_INT_RASTER;
  for (int channel = 0; channel < kAsicDmaChannels; ++channel)
    if (asic->status & (1 << channel)) DmaStep(asic, channel);
  SplitTest(asic, line);
  if (asic->status & 0xF0) *asic->int_pending = 1;
}

// Acts only while PRI is 0; otherwise the programmable raster interrupt replaces it.
void asic_gate_array_interrupt(Asic *asic) {
  if (asic->pri) return;
  asic->status |= ASIC_INT_RASTER;
  *asic->int_pending = 1;
}

// Priority runs raster, DMA2, DMA1, DMA0, giving IVR bits 7-3 with 6, 0, 2 or 4 in the low bits.
// With no flag set, the base alone is returned.
uint8_t asic_interrupt_vector(const Asic *asic) {
  uint8_t vector = asic->ivr & 0xF8;
  if (asic->status & ASIC_INT_RASTER) return vector | 6;
  if (asic->status & ASIC_INT_DMA2) return vector;
  if (asic->status & ASIC_INT_DMA1) return vector | 2;
  if (asic->status & ASIC_INT_DMA0) return vector | 4;
  return vector;
}

// A raster acknowledge clears only that flag and re-raises the request if DMA flags remain.
// Otherwise, with IVR bit 0 clear, the highest-priority DMA flag is cleared; with it set, DMA
// flags stay until a status write clears them.
void asic_interrupt_acknowledged(Asic *asic) {
  if (asic->status & ASIC_INT_RASTER) {
    asic->status &= uint8_t(~ASIC_INT_RASTER);
    if (asic->status & 0x70) *asic->int_pending = 1;
  } else if (!(asic->ivr & 1)) {
    for (uint8_t flag : {ASIC_INT_DMA2, ASIC_INT_DMA1, ASIC_INT_DMA0}) {
      if (asic->status & flag) {
        asic->status &= uint8_t(~flag);
        break;
      }
    }
  }
  RefreshDmaBytes(asic);
}

// Rebuilt from scratch for each line, whereas RebuildSprite updates one sprite's bit.
void asic_sprite_line(Asic *asic, int line) {
  uint16_t on = 0;
  for (int index = 0; index < kAsicSpriteCount; ++index) {
    const AsicSprite &s = asic->sprites[index];
    if ((asic->sprites_enabled >> index) & 1 && s.y <= line && line < s.y_end) on |= uint16_t(1u << index);
  }
  asic->sprites_on_line = on;
}

// Lower sprite numbers win: pixels already taken are skipped, and the scan stops once all 16 are
// taken. Pen value 0 is transparent, and values 1-15 become pens 17-31. A sprite at x 20 with
// horizontal magnification 1 starts at pixel 4 of column 1 (left 16). In column 2 it covers pixels
// 0-3 before its column index passes 15.
uint16_t asic_sprite_pixels(const Asic *asic, int line, int column, uint8_t pens[16]) {
  uint16_t free = 0xFFFF;
  const int left = column * 16;
  for (int index = 0; index < kAsicSpriteCount && free; ++index) {
    if (!((asic->sprites_on_line >> index) & 1)) continue;
    const AsicSprite &s = asic->sprites[index];
    if (left < s.x_first || left >= s.x_end) continue;
    const int dy = line - s.y;
    // Vertical magnification 0 gives vshift -1, so the row doubles instead of shifting.
    const int row = s.vshift >= 0 ? dy >> s.vshift : dy << 1;
    if (row < 0 || row > 15) continue;
    const uint8_t *pixels = asic->page + ASIC_SPRITE_PIXELS + index * 256 + row * 16;
    for (int j = 0; j < 16; ++j) {
      if (!((free >> j) & 1)) continue;
      const int dx = left + j - s.x;
      if (dx < 0) continue;
      const int col = s.hshift >= 0 ? dx >> s.hshift : dx << 1;
      if (col > 15) continue;
      if (const uint8_t v = pixels[col]) {
        pens[j] = uint8_t(16 + v);
        free &= uint16_t(~(1u << j));
      }
    }
  }
  return free;
}
