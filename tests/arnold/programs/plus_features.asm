; A cartridge (page 0, started at address 0 with no firmware) that shows the Plus ASIC's features at once:
; it unlocks the ASIC, maps its register page, sets 12-bit colours, puts sprite 0 (32 x 16 pixels) at 320,100,
; moves the picture 4 pixels right with the soft scroll, splits the screen after line 180 to a second screen at
; &4000, changes the border colour with raster interrupts on lines 150 and 240, and runs a DMA list that
; writes sound chip registers 0 and 8. It leaves three register read-backs at &8000.

RESULTS:      equ 0x8000
DMA_LIST:     equ 0x9000
SPRITE0:      equ 0x4000
SPRITE0_X:    equ 0x6000
SPRITE0_Y:    equ 0x6002
SPRITE0_MAG:  equ 0x6004
PALETTE:      equ 0x6400
BORDER:       equ 0x6420
SPRITE_PEN1:  equ 0x6422
PRI:          equ 0x6800
SPLT:         equ 0x6801
SSA:          equ 0x6802
SSCR:         equ 0x6804
ANALOGUE0:    equ 0x6808
DMA0_ADDRESS: equ 0x6C00
DMA0_PRESCALE: equ 0x6C02
DMA_CONTROL:  equ 0x6C0F

RMR2_PAGE_ON:  equ 0xB8               ; lower ROM page 0 at 0, register page at &4000
RMR2_PAGE_OFF: equ 0xA0               ; lower ROM page 0 at 0, RAM at &4000
FIRST_LINE:   equ 150
SECOND_LINE:  equ 240

  org 0
  di
  ld sp,0xBFF0
  jp start

  defs 0x38 - $
; Raster interrupt: magenta border from line 150, green again from line 240.
raster:
  push af
  push hl
  ld a,(PRI)
  cp FIRST_LINE
  jr nz,back_to_green
  ld hl,0x00FF                        ; red and blue full, no green
  ld (BORDER),hl
  ld a,SECOND_LINE
  jr raster_done
back_to_green:
  ld hl,0x0F00
  ld (BORDER),hl
  ld a,FIRST_LINE
raster_done:
  ld (PRI),a
  pop hl
  pop af
  ei
  reti

start:
  ld hl,unlock_sequence
  ld bc,0xBC00
  ld d,unlock_end - unlock_sequence
unlock:
  ld a,(hl)
  out (c),a
  inc hl
  dec d
  jr nz,unlock
  ld bc,0x7F00 + RMR2_PAGE_ON
  out (c),c
  ld bc,0x7F89                        ; mode 1, lower ROM on, upper ROM off
  out (c),c
  ld hl,crtc_values
  ld e,0
crtc:
  ld b,0xBC
  out (c),e
  ld a,(hl)
  ld b,0xBD
  out (c),a
  inc hl
  inc e
  ld a,e
  cp crtc_end - crtc_values
  jr nz,crtc

; Read-backs: SPLT keeps what is written, an analogue input keeps its value, MAG reads as X low.
  ld a,0xFF
  ld (SPLT),a
  ld a,(SPLT)
  ld (RESULTS),a
  xor a
  ld (SPLT),a
  ld a,0x12
  ld (ANALOGUE0),a
  ld a,(ANALOGUE0)
  ld (RESULTS + 1),a
  ld hl,320
  ld (SPRITE0_X),hl
  ld hl,100
  ld (SPRITE0_Y),hl
  ld a,0x09                           ; twice as wide, normal height
  ld (SPRITE0_MAG),a
  ld a,(SPRITE0_MAG)
  ld (RESULTS + 2),a

  ld hl,SPRITE0                       ; every pixel of sprite 0 in sprite pen 1
  ld (hl),1
  ld de,SPRITE0 + 1
  ld bc,255
  ldir
  ld hl,pens
  ld de,PALETTE
  ld bc,pens_end - pens
  ldir
  ld hl,0x0F00                        ; green border
  ld (BORDER),hl
  ld hl,0x0FFF                        ; white sprite pen 1
  ld (SPRITE_PEN1),hl

; The first screen at &C000 in pen 0 with a stripe of pen 3 at byte 10 of every line.
  ld hl,0xC000
  ld de,0xC001
  ld bc,0x3FFF
  ld (hl),0
  ldir
  ld hl,0xC000 + 10
  ld c,8
stripe_block:
  push hl
  ld b,25
  ld de,80
stripe_row:
  ld (hl),0xFF
  add hl,de
  djnz stripe_row
  pop hl
  ld de,0x0800
  add hl,de
  dec c
  jr nz,stripe_block

; The second screen at &4000 in pen 2, written with the register page out of the way.
  ld bc,0x7F00 + RMR2_PAGE_OFF
  out (c),c
  ld hl,0x4000
  ld de,0x4001
  ld bc,0x3FFF
  ld (hl),0x0F
  ldir
  ld bc,0x7F00 + RMR2_PAGE_ON
  out (c),c

  ld a,0x10                           ; split to CRTC address &1000 (RAM &4000) after line 180
  ld (SSA),a
  xor a
  ld (SSA + 1),a
  ld a,180
  ld (SPLT),a
  ld a,0x04                           ; 4 pixels of soft scroll
  ld (SSCR),a

  ld hl,dma_list
  ld de,DMA_LIST
  ld bc,dma_end - dma_list
  ldir
  ld hl,DMA_LIST
  ld (DMA0_ADDRESS),hl
  xor a
  ld (DMA0_PRESCALE),a
  ld a,1
  ld (DMA_CONTROL),a

  ld a,FIRST_LINE
  ld (PRI),a
  im 1
  ei
idle:
  halt
  jr idle

unlock_sequence:
  defb 0xFF, 0x00, 0xFF, 0x77, 0xB3, 0x51, 0xA8, 0xD4, 0x62, 0x39, 0x9C, 0x46, 0x2B, 0x15, 0x8A, 0xCD, 0xEE
unlock_end:
crtc_values:
  defb 63, 40, 46, 0x8E, 38, 0, 25, 30, 0, 7, 0, 0, 0x30, 0x00
crtc_end:
; Pens 0-3: blue, white, yellow, red (red and blue in the first byte, green in the second).
pens:
  defb 0x0F, 0x00, 0xFF, 0x0F, 0xF0, 0x0F, 0xF0, 0x00
pens_end:
; LOAD R0,&55; LOAD R8,&0F; STOP
dma_list:
  defw 0x0055, 0x080F, 0x4020
dma_end:
