; AMSBACK.BIN: covers the screen with a brick wall, puts Kestrom's name on it and waits for a key.
; Runs from BASIC with RUN"AMSBACK.BIN", or after MEMORY &7FFF and LOAD"AMSBACK.BIN" with CALL &8000.

  include 'firmware.inc'

amsdos_type: equ 2
  include 'amsdos_header.inc'

SCREEN: equ 0xC000

  org 0x8000
body_start:
entry:
  ld a,1
  call SCR_SET_MODE
  ld hl,inks                        ; pen, colour pairs; ends with pen 0xFF
set_inks:
  ld a,(hl)
  inc hl
  cp 0xFF
  jr z,draw_wall
  ld b,(hl)
  ld c,b
  inc hl
  push hl
  call SCR_SET_INK
  pop hl
  jr set_inks

; Screen memory holds one scan line of every character row per 2 KB block, and every row starts on a
; multiple of 8 bytes, so the byte at HL takes its value from pattern line (block) and column (HL & 7).
draw_wall:
  ld bc,0x0000                      ; border black
  call SCR_SET_BORDER
  ld hl,SCREEN
  ld de,bricks
fill_block:
  ld bc,0x0800
fill_byte:
  push de
  ld a,l
  and 7
  add a,e
  ld e,a
  jr nc,fill_same_page
  inc d
fill_same_page:
  ld a,(de)
  pop de
  ld (hl),a
  inc hl
  dec bc
  ld a,b
  or c
  jr nz,fill_byte
  ex de,hl                          ; next line of the pattern
  ld bc,8
  add hl,bc
  ex de,hl
  ld a,h                            ; HL passes 0xFFFF after the last block
  or a
  jr nz,fill_block

  ld hl,title
  call print_text
  call KM_WAIT_CHAR
  ld a,1                            ; leave BASIC's pen and paper as they were
  call TXT_SET_PEN
  xor a
  jp TXT_SET_PAPER

  include 'print.inc'

inks:                               ; pen 0 mortar, 1 brick, 2 text, 3 text paper
  defb 0, 13, 1, 6, 2, 24, 3, 1, 0xFF

; Mode 1 bytes: pen 0 everywhere is 0x00, pen 1 everywhere 0xF0, pen 1 with its left pixel pen 0 0x70.
bricks:
  defb 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00
  defb 0x70, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0
  defb 0x70, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0
  defb 0x70, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0
  defb 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00
  defb 0xF0, 0xF0, 0xF0, 0xF0, 0x70, 0xF0, 0xF0, 0xF0
  defb 0xF0, 0xF0, 0xF0, 0xF0, 0x70, 0xF0, 0xF0, 0xF0
  defb 0xF0, 0xF0, 0xF0, 0xF0, 0x70, 0xF0, 0xF0, 0xF0

title:
  defb CC_PEN, 2, CC_PAPER, 3
  defb CC_LOCATE, 9, 11
  defm "                         "
  defb CC_LOCATE, 9, 12
  defm "  Kestrom built-in disc  "
  defb CC_LOCATE, 9, 13
  defm "                         "
  defb CC_LOCATE, 13, 15
  defm " Press any key "
  defb 0
body_end:
