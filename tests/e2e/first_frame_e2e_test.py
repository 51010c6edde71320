#!/usr/bin/env python3
"""The main window never shows a white frame: from the moment it maps until its page has painted,
every image of it is in the page's dark background, not the toolkit's or the web view's white.

Usage: first_frame_e2e_test.py BUILD_DIR (run inside dbus-run-session)."""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import Xvfb, stop, viewable_windows, wait_until  # noqa: E402

BUILD_DIR = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else "build")
TITLE = "Nimbo Zorbi Coding"


def window_id(display):
    """The id of the application's main window (its largest viewable window with the title), or None."""
    big = [window for window, width, height in viewable_windows(display, TITLE) if width * height > 100 * 100]
    return big[0] if big else None


def light_share(xwd_image):
    """The share of near-white pixels in an XWD image of 24-bit colour in 32-bit pixels."""
    header = struct.unpack(">25I", xwd_image[:100])
    header_size, width, height = header[0], header[4], header[5]
    byte_order, bits_per_pixel, bytes_per_line, ncolors = header[7], header[11], header[12], header[19]
    if bits_per_pixel != 32:
        raise ValueError(f"unexpected {bits_per_pixel} bits per pixel")
    pixels = xwd_image[header_size + ncolors * 12:]
    unpack = "<I" if byte_order == 0 else ">I"
    light = total = 0
    for y in range(0, height, 4):  # every fourth row and column is plenty for a flat colour
        row = pixels[y * bytes_per_line:(y + 1) * bytes_per_line]
        for x in range(0, width, 4):
            (value,) = struct.unpack_from(unpack, row, x * 4)
            red, green, blue = (value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF
            light += red > 200 and green > 200 and blue > 200
            total += 1
    return light / max(total, 1)


class FirstFrame(unittest.TestCase):
    def test_no_white_frame_between_mapping_and_painting(self):
        profile = tempfile.mkdtemp(prefix="loomi-first-frame-")
        with Xvfb() as xvfb:
            env = dict(os.environ, DISPLAY=xvfb.display, HOME=profile, NO_AT_BRIDGE="1",
                       XDG_DATA_HOME=os.path.join(profile, "data"),
                       XDG_CACHE_HOME=os.path.join(profile, "cache"),
                       XDG_CONFIG_HOME=os.path.join(profile, "config"))
            app = subprocess.Popen([os.path.join(BUILD_DIR, "quorvex-loomi")], env=env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
            try:
                window = wait_until(lambda: window_id(xvfb.display), 30, "the main window")
                shares = []
                end = time.monotonic() + 6
                while time.monotonic() < end:
                    image = subprocess.run(["xwd", "-silent", "-id", window], env=env, capture_output=True).stdout
                    if len(image) > 100:
                        shares.append(light_share(image))
                    else:  # the window was replaced or unmapped for a moment: find it again
                        window = window_id(xvfb.display) or window
            finally:
                stop(app)
                shutil.rmtree(profile, ignore_errors=True)
        self.assertGreater(len(shares), 3, "images of the window were taken")
        # The first-run screen holds some light text and a white-ish card border, never a white page.
        self.assertLess(max(shares), 0.2, f"share of near-white pixels in each image: {shares}")


if __name__ == "__main__":
    unittest.main(verbosity=2)
