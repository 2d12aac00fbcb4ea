; One CP/M program for every .COM name of the built-in disc "CPM": it prints its own file name (from
; file_name.inc, written by the build for each file) and what it is, then returns to the command line.

BDOS:         equ 0x0005
PRINT_STRING: equ 9                 ; BDOS function: print the '$'-terminated text at DE

  org 0x0100
  ld de,message
  ld c,PRINT_STRING
  call BDOS
  jp 0                              ; warm boot

message:
  include 'file_name.inc'
  defm ": placeholder of Kestrom's built-in CP/M disc\r\n$"
