#!/usr/bin/python3
"""Measures a WAV file the engine wrote, independently of the engine: prints one line of key=value pairs.

duration: seconds; peak and rms: of the first channel, as fractions of full scale; dominant: the frequency in Hz
of the strongest spectral line of the sounding part; dominant_share: the part of that part's energy (DC removed)
within 1 % of the dominant frequency; above_2k: the part of the energy above 2 kHz.
"""
import sys
import wave

import numpy


def main(path):
    with wave.open(path, "rb") as wav:
        rate, channels, width, frames = wav.getframerate(), wav.getnchannels(), wav.getsampwidth(), wav.getnframes()
        raw = wav.readframes(frames)
    if width == 2:
        samples = numpy.frombuffer(raw, dtype="<i2").astype(numpy.float64) / 32768.0
    else:
        samples = (numpy.frombuffer(raw, dtype=numpy.uint8).astype(numpy.float64) - 128.0) / 128.0
    first = samples[::channels] if channels else samples
    result = {"duration": frames / rate, "peak": 0.0, "rms": 0.0, "dominant": 0.0, "dominant_share": 0.0,
              "above_2k": 0.0}
    if len(first):
        result["peak"] = float(numpy.max(numpy.abs(first)))
        result["rms"] = float(numpy.sqrt(numpy.mean(first * first)))
        # The sounding part: 10 ms windows whose spread stands out from the quietest ones.
        window = rate // 100
        count = len(first) // window
        if count:
            spreads = numpy.array([numpy.ptp(first[i * window:(i + 1) * window]) for i in range(count)])
            loud = numpy.nonzero(spreads > max(0.01, spreads.max() * 0.25))[0]
            if len(loud):
                part = first[loud[0] * window:(loud[-1] + 1) * window]
                part = part - numpy.mean(part)
                power = numpy.abs(numpy.fft.rfft(part * numpy.hanning(len(part)))) ** 2
                freqs = numpy.fft.rfftfreq(len(part), 1.0 / rate)
                power[0] = 0
                total = power.sum()
                if total > 0:
                    dominant = freqs[int(numpy.argmax(power))]
                    near = numpy.abs(freqs - dominant) <= dominant * 0.01 + rate / len(part)
                    result["dominant"] = float(dominant)
                    result["dominant_share"] = float(power[near].sum() / total)
                    result["above_2k"] = float(power[freqs > 2000].sum() / total)
    print(" ".join("%s=%.6f" % (key, value) for key, value in result.items()))


if __name__ == "__main__":
    main(sys.argv[1])
