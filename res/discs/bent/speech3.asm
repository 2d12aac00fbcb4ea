; SPEECH3.BIN: a three-syllable word on channel A, for BENTTALK.BAS (CALL &9100).

LOAD_ADDRESS: equ 0x9100
  include 'speech.inc'

syllables:
  defb 1, 0, 0
  defw 0
  defb 3, 11
  defw 2                            ; hard consonant: short high noise
  defb 1, 0, 0
  defw 319
  defb 0, 13
  defw 10                           ; vowel, 392 Hz
  defb 1, 0, 0
  defw 0
  defb 8, 9
  defw 2
  defb 1, 0, 0
  defw 239
  defb 0, 14
  defw 10                           ; rising vowel, 523 Hz
  defb 1, 0, 0
  defw 0
  defb 3, 10
  defw 2
  defb 1, 0, 0
  defw 426
  defb 0, 12
  defw 20                           ; closing vowel, 293 Hz
  defb 0
body_end:
