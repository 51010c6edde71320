"""How many distinct colours the X server's screen shows, read straight from the server.

A window that has only been mapped shows one or two flat colours; an interface with text on it
shows many, because antialiased glyph edges blend text and background into dozens of shades. So
"drawn" is read the same way for any program, from the screen alone, with no help from it.

The image is taken with libX11's XGetImage through ctypes: `xwd` needs about 0.4 s per picture of
the whole screen here, XGetImage a few tens of milliseconds, which is what lets the poll be fine
enough to time a start-up.
"""
import ctypes

DRAWN_COLOURS = 40  # "more than a few dozen": a heading and a line of text give well over a hundred

_ZPIXMAP = 2
_ALL_PLANES = 0xFFFFFFFF


class _XImageHead(ctypes.Structure):
    """The leading fields of Xlib's XImage, as far as the ones read here."""
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


def _xlib():
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XDisplayWidth.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XGetImage.restype = ctypes.c_void_p
    x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                              ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    x11.XFree.argtypes = [ctypes.c_void_p]
    return x11


class Screen:
    """The root window of one X display."""

    def __init__(self, display):
        self._x11 = _xlib()
        self._display = self._x11.XOpenDisplay(display.encode())
        if not self._display:
            raise RuntimeError(f"cannot open the X display {display}")
        self._root = self._x11.XDefaultRootWindow(self._display)
        self.width = self._x11.XDisplayWidth(self._display, 0)
        self.height = self._x11.XDisplayHeight(self._display, 0)

    def close(self):
        if self._display:
            self._x11.XCloseDisplay(self._display)
            self._display = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def distinct_colours(self, row_step=2):
        """The number of distinct pixel values on every `row_step`-th row of the screen."""
        address = self._x11.XGetImage(self._display, self._root, 0, 0, self.width, self.height,
                                      _ALL_PLANES, _ZPIXMAP)
        if not address:
            raise RuntimeError("XGetImage failed")
        image = _XImageHead.from_address(address)
        try:
            if image.bits_per_pixel != 32:
                raise RuntimeError(f"unexpected {image.bits_per_pixel} bits per pixel")
            pixels = memoryview(ctypes.string_at(image.data, image.bytes_per_line * image.height))
            row_bytes = image.width * 4
            seen = set()
            for start in range(0, image.height * image.bytes_per_line, row_step * image.bytes_per_line):
                seen.update(pixels[start:start + row_bytes].cast("I"))
            return len(seen)
        finally:
            self._x11.XFree(image.data)
            self._x11.XFree(address)
