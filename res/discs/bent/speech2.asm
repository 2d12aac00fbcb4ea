; SPEECH2.BIN: a two-syllable word on channel A, for BENTTALK.BAS (CALL &9000).

LOAD_ADDRESS: equ 0x9000
  include 'speech.inc'

syllables:
  defb 1, 0, 0
  defw 0
  defb 14, 10
  defw 4                            ; breath: noise only
  defb 1, 0, 0
  defw 284
  defb 0, 13
  defw 14                           ; vowel, 440 Hz
  defb 1, 0, 0
  defw 0
  defb 6, 8
  defw 3
  defb 1, 0, 0
  defw 358
  defb 0, 12
  defw 22                           ; falling vowel, 349 Hz
  defb 0
body_end:
