#!/usr/bin/env python3
"""Writes the three cue sounds of the timer into resources/:

  short.wav   countdown beep, about 0.15 s
  long.wav    end-of-step bell, about 1.6 s with a natural decay
  melody.wav  agitation melody, played looped while the tank must be agitated

All are 16-bit PCM, 44.1 kHz, mono. Every sound starts and ends at zero amplitude
so it never clicks, and the melody loops seamlessly. Standard library only.

Usage: python3 scripts/make_cues.py [output folder]   (default: resources/ beside this script)
"""
import math
import os
import struct
import sys
import wave

RATE = 44100
PEAK = 32767


def fade(n, i, attack, release):
    """Raised-cosine fade-in over `attack` samples and fade-out over `release` samples."""
    g = 1.0
    if attack > 0 and i < attack:
        g *= 0.5 - 0.5 * math.cos(math.pi * i / attack)
    if release > 0 and i >= n - release:
        k = n - 1 - i
        g *= 0.5 - 0.5 * math.cos(math.pi * k / release)
    return g


def to_pcm(samples):
    frames = bytearray()
    for s in samples:
        v = int(round(max(-1.0, min(1.0, s)) * PEAK))
        frames += struct.pack('<h', v)
    return bytes(frames)


def write_wav(path, samples):
    with wave.open(path, 'wb') as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(to_pcm(samples))


def beep():
    """A clear 1 kHz beep with a little second harmonic, faded in and out over 6 ms."""
    n = int(0.15 * RATE)
    ramp = int(0.006 * RATE)
    out = []
    for i in range(n):
        t = i / RATE
        s = 0.55 * math.sin(2 * math.pi * 1000.0 * t) + 0.12 * math.sin(2 * math.pi * 2000.0 * t)
        out.append(s * fade(n, i, ramp, ramp))
    return out


def bell():
    """A struck bell: inharmonic partials, the higher ones dying away faster."""
    n = int(1.6 * RATE)
    f0 = 660.0
    # (frequency ratio, amplitude, decay time constant in seconds)
    partials = [(0.5, 0.18, 0.90), (1.0, 0.45, 0.70), (1.19, 0.20, 0.55), (1.56, 0.14, 0.45),
                (2.0, 0.16, 0.40), (2.74, 0.09, 0.28), (3.76, 0.06, 0.20), (5.40, 0.04, 0.12)]
    total = sum(a for _, a, _ in partials)
    attack = int(0.003 * RATE)
    release = int(0.08 * RATE)
    out = []
    for i in range(n):
        t = i / RATE
        s = sum(a * math.exp(-t / tau) * math.sin(2 * math.pi * f0 * r * t) for r, a, tau in partials)
        out.append(0.8 * s / total * fade(n, i, attack, release))
    return out


def melody():
    """Eight soft notes of a pentatonic phrase; each note fades to silence before the next,
    so the end joins the beginning without a click when the sound is looped."""
    notes = [523.25, 659.25, 783.99, 880.00, 783.99, 659.25, 587.33, 659.25]
    note_seconds = 0.2
    out = []
    for f in notes:
        # A whole number of cycles per note, so each one ends where its sine starts.
        cycles = max(1, round(f * note_seconds))
        n = int(round(cycles * RATE / f))
        attack = int(0.008 * RATE)
        release = int(0.06 * RATE)
        for i in range(n):
            t = i / RATE
            s = 0.42 * math.sin(2 * math.pi * f * t) + 0.08 * math.sin(4 * math.pi * f * t)
            s *= math.exp(-t / 0.35)
            out.append(s * fade(n, i, attack, release))
    out[0] = 0.0
    out[-1] = 0.0
    return out


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, '..', 'resources')
    os.makedirs(folder, exist_ok=True)
    for name, make in (('short.wav', beep), ('long.wav', bell), ('melody.wav', melody)):
        path = os.path.join(folder, name)
        write_wav(path, make())
        print('wrote', os.path.normpath(path))


if __name__ == '__main__':
    main()
