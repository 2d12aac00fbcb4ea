; CRTC.BIN: tells the CRTC type (0-4) by what the chip reads back and shows at its status port, prints
; "CRTC TYPE n" and returns to BASIC. Run it with MEMORY &7FFF:LOAD"CRTC.BIN":CALL &8000.
;   status port (&BExx) reads &FF          -> type 0 or 2; R12 reads back on type 0 only
;   otherwise R12 reads 0                  -> type 1 (only R14-R17 read back)
;   otherwise R10 reads back what was written -> type 3 (the ASIC's CRTC), else type 4

  include 'firmware.inc'

amsdos_type: equ 2
  include 'amsdos_header.inc'

CRTC_SELECT: equ 0xBC
CRTC_WRITE:  equ 0xBD
CRTC_STATUS: equ 0xBE
CRTC_READ:   equ 0xBF
R10_PROBE:   equ 0x55                 ; within R10's write mask (&7F)

  org 0x8000
body_start:
entry:
  ld bc,CRTC_SELECT * 256 + 12        ; R12 (the screen start, &30 after the firmware's set-up)
  out (c),c
  ld b,CRTC_STATUS
  in a,(c)
  cp 0xFF
  jr nz,not_0_or_2
  ld b,CRTC_READ
  in a,(c)
  ld e,'0'
  or a
  jr nz,found
  ld e,'2'
  jr found
not_0_or_2:
  ld b,CRTC_READ
  in a,(c)
  ld e,'1'
  or a
  jr z,found
  ld bc,CRTC_SELECT * 256 + 10
  out (c),c
  ld bc,CRTC_WRITE * 256 + R10_PROBE
  out (c),c
  ld b,CRTC_READ
  in a,(c)
  ld e,'3'
  cp R10_PROBE
  jr z,found
  ld e,'4'
found:
  ld hl,message
print:
  ld a,(hl)
  or a
  jr z,print_type
  call TXT_OUTPUT
  inc hl
  jr print
print_type:
  ld a,e
  call TXT_OUTPUT
  ld a,13
  call TXT_OUTPUT
  ld a,10
  jp TXT_OUTPUT

message:
  defm "CRTC TYPE "
  defb 0
body_end:
