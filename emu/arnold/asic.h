// The CPC Plus ASIC: the lockable register page at 0x4000-0x7FFF, the 4096-colour palette, 16 hardware
// sprites, the programmable raster interrupt, split screen and soft scroll, three DMA channels that feed the
// sound chip, vectored interrupts and the unlock sequence read from the CRTC's register-select port.
#pragma once

#include <cstdint>

constexpr int kAsicPageSize = 0x4000;
constexpr int kAsicSpriteCount = 16;
constexpr int kAsicPaletteSize = 32;  // 16 screen pens, the border, 15 sprite pens
constexpr int kAsicDmaChannels = 3;

// Register page offsets (from 0x4000).
enum AsicOffset : uint16_t {
  ASIC_SPRITE_PIXELS = 0x0000,
  ASIC_SPRITE_ATTRIBUTES = 0x2000,
  ASIC_PALETTE = 0x2400,
  ASIC_PRI = 0x2800,
  ASIC_SPLT = 0x2801,
  ASIC_SSA_HIGH = 0x2802,
  ASIC_SSA_LOW = 0x2803,
  ASIC_SSCR = 0x2804,
  ASIC_IVR = 0x2805,
  ASIC_ANALOGUE = 0x2808,
  ASIC_DMA = 0x2C00,
  ASIC_DMA_STATUS = 0x2C0F,
};

// DMA status bits: channel enables, channel interrupt flags, the raster interrupt flag.
enum AsicStatus : uint8_t {
  ASIC_DMA_ENABLE_MASK = 0x07,
  ASIC_INT_DMA2 = 0x10,
  ASIC_INT_DMA1 = 0x20,
  ASIC_INT_DMA0 = 0x40,
  ASIC_INT_RASTER = 0x80,
};

struct AsicSprite {
  int16_t x, y;
  uint8_t mag;                        // bits 3-2 horizontal, bits 1-0 vertical magnification
  int hshift, vshift;
  int x_first, x_end;                 // X and X end rounded down to 16
  int y_end;
};

struct AsicDmaChannel {
  uint16_t address;                   // always even
  uint8_t prescaler;
  bool paused;
  uint32_t pause_count;
  uint8_t prescale_count;
  uint16_t loop_address;
  uint16_t loop_count;
};

// The sound chip as a DMA LOAD reaches it.
struct AsicSoundPort {
  void (*write_register)(void *user, uint8_t reg, uint8_t value);
  void *user;
};

enum AsicUnlockState { UNLOCK_IDLE, UNLOCK_ARMED, UNLOCK_WAITING, UNLOCK_MATCHING, UNLOCK_COMPLETE };

struct Asic {
  uint8_t page[kAsicPageSize];        // the register page as the processor reads it
  bool locked;
  AsicUnlockState unlock_state;
  int unlock_position;
  uint8_t rmr2;                       // last RMR2 written
  AsicSprite sprites[kAsicSpriteCount];
  uint16_t sprites_enabled;           // bit n: sprite n's MAG is 5 or more
  uint16_t sprites_on_line;           // enabled sprites covering the current line
  uint16_t palette[kAsicPaletteSize]; // 12 bits: green in 11-8, red in 7-4, blue in 3-0
  uint32_t colours[kAsicPaletteSize]; // host colours (0xRRGGBB) of the palette
  bool monochrome;                    // grey levels for the monochrome monitors
  uint8_t pri, splt, sscr, ivr;
  uint16_t ssa;
  uint8_t scroll_pixels;              // horizontal delay in mode-2 pixels, in whole pixels of the mode in force
  bool split_armed;                   // the next line starts at SSA
  AsicDmaChannel dma[kAsicDmaChannels];
  uint8_t status;                     // AsicStatus bits
  // Connections
  const uint8_t *ram;                 // the base 64 KB, read by the DMA channels
  uint8_t *int_pending;               // the processor's interrupt request
  AsicSoundPort sound;
};

// Fills the page with 0xB0, sets the analogue inputs and builds the colours; then resets.
void asic_init(Asic *asic, const uint8_t *ram, uint8_t *int_pending, const AsicSoundPort *sound);
// Machine reset: sprites off, IVR bit 0 set, PRI, SPLT, SSCR 0, DMA stopped, locked, page unmapped.
void asic_reset(Asic *asic);

// Where the CRTC is, for writes that act on the current line.
struct AsicLine {
  int row, raster;                    // CRTC character row and raster counter
  int mode;                           // screen mode in force
};
// A processor write into the register page (offset 0-0x3FFF).
void asic_write(Asic *asic, uint16_t offset, uint8_t value, const AsicLine &line);
// A byte written to the CRTC's register-select port. True when the lock state changed (the memory map must be
// rebuilt: locking unmaps the page).
bool asic_unlock_byte(Asic *asic, uint8_t value);
// RMR2 (a value 101xxxxx written through the gate array while unlocked).
inline void asic_write_rmr2(Asic *asic, uint8_t value) { asic->rmr2 = value; }
// The register page is mapped at 0x4000 (RMR2 bits 4-3 both set).
inline bool asic_page_mapped(const Asic *asic) { return !asic->locked && (asic->rmr2 & 0x18) == 0x18; }
// A gate array colour write: the palette follows (pen 0-15, 16 for the border; colour 0-31).
void asic_gate_array_colour(Asic *asic, int pen, int colour);
// The per-line step at the end of each horizontal sync: raster interrupt, DMA, split test, interrupt request.
void asic_line_step(Asic *asic, const AsicLine &line);
// The gate array's 52-line interrupt, which the ASIC takes over while PRI is 0.
void asic_gate_array_interrupt(Asic *asic);
// The mode 2 vector byte and the acknowledge.
uint8_t asic_interrupt_vector(const Asic *asic);
void asic_interrupt_acknowledged(Asic *asic);
// At the start of each scan line: which sprites cover line `line` (row·8 + raster).
void asic_sprite_line(Asic *asic, int line);
// The sprite pens (17-31, in `pens`) of the 16 mode-2 pixels of character column `column` on line `line`; the
// result has bit j set where no sprite covers pixel j.
uint16_t asic_sprite_pixels(const Asic *asic, int line, int column, uint8_t pens[16]);
// The 12-bit palette value of a CPC hardware colour (0-31).
uint16_t asic_hardware_colour(int colour);
// Rebuilds the host colours (after a change of monitor).
void asic_build_colours(Asic *asic);
