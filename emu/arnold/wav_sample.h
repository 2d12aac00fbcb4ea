// WAV files played as the cassette input: the PCM samples (8 or 16 bits, one or two channels) turned into the
// 8-bit mono sound data of a VOC file, at the nearest rate the VOC rate byte can give, for the tape deck.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

bool wav_to_voc(const uint8_t *data, size_t size, std::vector<uint8_t> *voc, std::string *error);
