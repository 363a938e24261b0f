#!/usr/bin/env python3
"""Writes the accelerometer readings that tests/shake_detector_test.cpp replays.

No phone is attached to the machines the game is built on, so these readings are modelled, not
captured: each is the device's motion (a hand shaking it, tilting it, walking with it, putting it down)
turned into what a phone's accelerometer reports 60 times a second, in g along the device's axes, with
gravity included and the sensor's noise and a hand's tremor added. Held normally (landscape) gravity
reads (-1, 0, 0), upside down (1, 0, 0), screen to the floor (0, 0, 1).

Run it from this folder to write the .csv files again: python3 model.py
"""
import math
import random

RATE = 60.0


def rotate(g, axis, angle):
    """Rotates vector g about the unit axis by angle (Rodrigues)."""
    ax, ay, az = axis
    c, s = math.cos(angle), math.sin(angle)
    x, y, z = g
    dot = ax * x + ay * y + az * z
    cx, cy, cz = ay * z - az * y, az * x - ax * z, ax * y - ay * x
    return (x * c + cx * s + ax * dot * (1 - c),
            y * c + cy * s + ay * dot * (1 - c),
            z * c + cz * s + az * dot * (1 - c))


def smooth(u):
    """0 to 1 with zero speed at both ends."""
    u = min(max(u, 0.0), 1.0)
    return u * u * (3 - 2 * u)


def write(name, comment, seconds, reading, seed):
    rnd = random.Random(seed)
    with open(name + ".csv", "w") as f:
        f.write("# " + comment + "\n")
        f.write("# ms, x, y, z (g, gravity included), 60 readings a second\n")
        for i in range(int(seconds * RATE)):
            t = i / RATE
            x, y, z = reading(t, rnd)
            # Sensor noise and the tremor of a hand that holds the device.
            tremor = 0.015 * math.sin(2 * math.pi * 9.0 * t + seed)
            x += rnd.gauss(0, 0.012) + tremor
            y += rnd.gauss(0, 0.012) - 0.6 * tremor
            z += rnd.gauss(0, 0.012)
            f.write("%.1f, %.4f, %.4f, %.4f\n" % (t * 1000, x, y, z))


HELD = (-1.0, 0.0, 0.0)
# A hand holds a phone with its screen tilted a little up, towards the player's face.
TILTED = rotate(HELD, (0, 1, 0), math.radians(-25))


def shake(axis, hz, peak_g, start, length, wobble=0.25):
    """A hand shaking the device along `axis`, the strokes ramping up and down at both ends."""
    def motion(t, rnd):
        u = (t - start) / length
        if u < 0 or u > 1:
            return (0.0, 0.0, 0.0)
        ramp = min(0.15, 0.25 / length)  # the strokes grow over a quarter of a second at most
        envelope = smooth(u / ramp) * smooth((1 - u) / ramp)
        a = peak_g * envelope * math.sin(2 * math.pi * hz * (t - start)) * (1 + rnd.gauss(0, 0.08))
        # A real stroke is not along one axis only: some of it leaks into the others.
        side = wobble * a * math.sin(2 * math.pi * 0.7 * t)
        return (axis[0] * a + side * axis[1], axis[1] * a + side * axis[2], axis[2] * a + side * axis[0])
    return motion


def add(*parts):
    def reading(t, rnd):
        x = y = z = 0.0
        for p in parts:
            dx, dy, dz = p(t, rnd) if callable(p) else p
            x, y, z = x + dx, y + dy, z + dz
        return (x, y, z)
    return reading


write("shake_side_to_side",
      "a brisk shake from side to side (4.5 strokes a second, about 2.8 g), between two calm seconds",
      4.0, add(TILTED, shake((0, 1, 0), 4.5, 2.8, 1.0, 1.6)), 1)
write("shake_up_and_down",
      "a shake up and down along gravity (4 strokes a second, about 2.4 g): only one side of each stroke "
      "reads above 2 g",
      3.5, add(TILTED, shake((1, 0, 0), 4.0, 2.4, 0.8, 1.8)), 2)
write("shake_long",
      "a long shake, four seconds of strokes (5 a second, about 3 g), as a player punching three times",
      5.0, add(TILTED, shake((0, 0.6, 0.8), 5.0, 3.0, 0.5, 4.0)), 3)


def calm(t, rnd):
    # The hand drifts a few degrees while it holds still.
    g = rotate(TILTED, (0, 1, 0), math.radians(4) * math.sin(2 * math.pi * 0.3 * t))
    return rotate(g, (0, 0, 1), math.radians(3) * math.sin(2 * math.pi * 0.17 * t + 1))


write("calm_hand", "the device held still in a hand for four seconds", 4.0, calm, 4)


def turn(start_g, axis, degrees, start, length, hand_g):
    """The device turned about `axis` over `length` seconds; the hand's push shows as a small
    acceleration along the turn, forwards then backwards."""
    def reading(t, rnd):
        u = (t - start) / length
        g = rotate(start_g, axis, math.radians(degrees) * smooth(u))
        push = hand_g * math.sin(2 * math.pi * min(max(u, 0), 1)) if 0 <= u <= 1 else 0.0
        return (g[0] + 0.3 * push, g[1] + push, g[2] + 0.5 * push)
    return reading


write("slow_tilt", "the device tilted slowly to upside down over two seconds and back over two",
      5.0, lambda t, rnd: turn(HELD, (0, 0, 1), 180, 0.5, 2.0, 0.1)(t, rnd) if t < 2.5
      else turn(rotate(HELD, (0, 0, 1), math.pi), (0, 0, 1), -180, 2.7, 2.0, 0.1)(t, rnd), 5)
write("quick_turn_upside_down",
      "the device turned upside down in a third of a second (the recorder question), then held",
      2.5, turn(TILTED, (0, 0, 1), 180, 0.5, 0.33, 0.6), 6)
write("quick_turn_face_down",
      "the screen turned to face the floor in a third of a second (the bat question), then held",
      2.5, turn(TILTED, (0, 1, 0), 115, 0.5, 0.33, 0.6), 7)


def walking(t, rnd):
    step = (t * 1.9) % 1.0
    bounce = 0.45 * math.exp(-((step - 0.1) / 0.06) ** 2) - 0.12
    sway = 0.15 * math.sin(2 * math.pi * 0.95 * t)
    g = calm(t, rnd)
    return (g[0] - bounce, g[1] + sway, g[2] + 0.2 * bounce)


write("walking", "walking with the device in hand, 1.9 steps a second", 4.0, walking, 8)


def put_down(t, rnd):
    # Lowered onto a table, screen up: a knock of about 2.7 g and a short ringing, then lying still.
    if t < 0.8:
        return calm(t, rnd)
    g = rotate(TILTED, (0, 1, 0), math.radians(-65) * smooth((t - 0.8) / 0.5))
    if t < 1.3:
        return g
    k = t - 1.3
    knock = 1.7 * math.exp(-k / 0.02) + 0.25 * math.exp(-k / 0.05) * math.sin(2 * math.pi * 22 * k)
    return (g[0], g[1], g[2] - knock)


write("put_down_on_a_table", "the device put down on a table: one knock", 2.5, put_down, 9)
