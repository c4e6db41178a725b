#!/usr/bin/env python3
"""Writes the till's four short sounds into assets/sounds/ as 16-bit mono WAV.

The sounds are plain synthesised tones, so they can be remade at any time:
    python3 scripts/make_till_sounds.py
"""
import math
import pathlib
import struct
import wave

RATE = 22050
OUT = pathlib.Path(__file__).resolve().parent.parent / "assets" / "sounds"


def tone(freq, ms, volume=0.5, decay=6.0):
    """A sine tone that fades out, with a 5 ms fade-in so it does not click."""
    count = int(RATE * ms / 1000)
    fade_in = int(RATE * 0.005)
    samples = []
    for i in range(count):
        t = i / RATE
        env = math.exp(-decay * t) * min(1.0, i / fade_in if fade_in else 1.0)
        # Taper the last 10 ms to zero.
        tail = count - i
        if tail < RATE * 0.01:
            env *= tail / (RATE * 0.01)
        samples.append(volume * env * math.sin(2 * math.pi * freq * t))
    return samples


def silence(ms):
    return [0.0] * int(RATE * ms / 1000)


def write(name, samples):
    OUT.mkdir(parents=True, exist_ok=True)
    with wave.open(str(OUT / name), "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(b"".join(struct.pack("<h", int(max(-1.0, min(1.0, s)) * 32767)) for s in samples))


# A bright rising two-note chime for a loyalty member.
write("member_chime.wav", tone(880, 160) + tone(1318.5, 320))
# A low double buzz for a barcode the shop does not know.
write("unknown_barcode.wav", tone(220, 150, 0.6, 2.0) + silence(60) + tone(196, 220, 0.6, 2.0))
# Three falling notes for the X report and end-of-shift reminder.
write("z_reminder.wav", tone(1046.5, 180) + tone(784, 180) + tone(523.25, 400))
# One short soft ding as the amount goes to the card machine.
write("card_processing.wav", tone(1568, 220, 0.45, 10.0))
