; One binary for every .BIN name of the built-in disc "CPM": loaded from BASIC (RUN, or LOAD and CALL)
; it prints its own file name and what it is, then returns.

  include 'firmware.inc'

amsdos_type: equ 2
  include 'amsdos_header.inc'

  org 0x8000
body_start:
entry:
  ld hl,message
  jp print_text

  include 'print.inc'

message:
  defm "\r\n"
  include 'file_name.inc'
  defm ": placeholder of Kestrom's built-in CP/M disc\r\n"
  defb 0
body_end:
