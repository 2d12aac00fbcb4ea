; The system tracks of the built-in disc "CPM". |CPM reads the first sector of track 0 (id &41) to &0100
; and jumps there with the firmware in place; this boot shows who made the disc, waits for a key and
; restarts the computer. Only the first 512 bytes are loaded; the rest of the two tracks is filler.

  include 'firmware.inc'

SECTOR_SIZE:  equ 512
SYSTEM_BYTES: equ 9216              ; two tracks of nine 512-byte sectors

  org 0x0100
boot:
  ld a,1
  call SCR_SET_MODE
  ld bc,0x0101                      ; border and paper blue, text bright yellow, highlights cyan
  call SCR_SET_BORDER
  xor a
  ld bc,0x0101
  call SCR_SET_INK
  ld a,1
  ld bc,0x1818
  call SCR_SET_INK
  ld a,2
  ld bc,0x1414
  call SCR_SET_INK
  ld hl,banner
  call print_text
  call KM_WAIT_CHAR
  rst 0                             ; the firmware's restart: back to the start-up screen

  include 'print.inc'

banner:
  defb CC_PEN, 2, CC_LOCATE, 8, 3
  defm "Kestrom built-in CP/M disc"
  defb CC_PEN, 1, CC_LOCATE, 1, 6
  defm "This is a placeholder boot: the system\r\n"
  defm "tracks of this disc hold no CP/M, only\r\n"
  defm "this message.\r\n\r\n"
  defm "The other files of the disc are small\r\n"
  defm "stand-ins that say what they are.\r\n"
  defb CC_PEN, 2, CC_LOCATE, 1, 20
  defm "Press any key to restart the computer."
  defb 0
boot_end:

  defs SECTOR_SIZE - (boot_end - boot), 0     ; fails to assemble when the boot outgrows its sector
  defs SYSTEM_BYTES - SECTOR_SIZE, 0xE5
