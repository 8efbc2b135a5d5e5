"""Plain geometry for the icon glyphs: filled polygons, circles, rings and
stroked lines, in a 1000-unit em with y up (baseline 0). Outer contours run
clockwise and holes counter-clockwise, so overlapping parts fill under the
non-zero rule of both TrueType and CFF rasterisers."""

import math

from fontTools.pens.transformPen import TransformPen


def _area(points):
    return sum(x0 * y1 - x1 * y0 for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1])) / 2


class Icon:
    """Contours collected first, drawn into any pen at the end."""

    def __init__(self, advance=1000):
        self.advance = advance
        self.contours = []  # ("poly", points) or ("circle", cx, cy, r, clockwise)

    # Filled shapes -----------------------------------------------------
    def polygon(self, points, hole=False):
        points = [(float(x), float(y)) for x, y in points]
        clockwise = _area(points) < 0
        if clockwise == hole:
            points.reverse()
        self.contours.append(("poly", points))
        return self

    def circle(self, cx, cy, r, hole=False):
        self.contours.append(("circle", cx, cy, r, not hole))
        return self

    def ring(self, cx, cy, r, width):
        return self.circle(cx, cy, r + width / 2).circle(cx, cy, r - width / 2, hole=True)

    def rect(self, x, y, w, h, hole=False):
        return self.polygon([(x, y), (x + w, y), (x + w, y + h), (x, y + h)], hole)

    def rounded_rect(self, x, y, w, h, r, hole=False, steps=6):
        points = []
        for cx, cy, start in ((x + w - r, y + r, -90), (x + w - r, y + h - r, 0), (x + r, y + h - r, 90),
                              (x + r, y + r, 180)):
            for i in range(steps + 1):
                a = math.radians(start + 90 * i / steps)
                points.append((cx + r * math.cos(a), cy + r * math.sin(a)))
        return self.polygon(points, hole)

    def ellipse(self, cx, cy, rx, ry, tilt=0, hole=False, steps=32):
        """An ellipse turned by `tilt` degrees counter-clockwise."""
        t = math.radians(tilt)
        points = []
        for i in range(steps):
            a = 2 * math.pi * i / steps
            x, y = rx * math.cos(a), ry * math.sin(a)
            points.append((cx + x * math.cos(t) - y * math.sin(t), cy + x * math.sin(t) + y * math.cos(t)))
        return self.polygon(points, hole)

    def regular(self, cx, cy, radii, count, rotation=90):
        """A star or polygon: the radii repeat around `count` points."""
        points = []
        for i in range(count):
            a = math.radians(rotation + 360 * i / count)
            r = radii[i % len(radii)]
            points.append((cx + r * math.cos(a), cy + r * math.sin(a)))
        return self.polygon(points)

    # Strokes -----------------------------------------------------------
    def line(self, x0, y0, x1, y1, width, caps=True):
        dx, dy = x1 - x0, y1 - y0
        length = math.hypot(dx, dy)
        nx, ny = -dy / length * width / 2, dx / length * width / 2
        self.polygon([(x0 + nx, y0 + ny), (x1 + nx, y1 + ny), (x1 - nx, y1 - ny), (x0 - nx, y0 - ny)])
        if caps:
            self.circle(x0, y0, width / 2).circle(x1, y1, width / 2)
        return self

    def polyline(self, points, width, caps=True):
        for (x0, y0), (x1, y1) in zip(points, points[1:]):
            self.line(x0, y0, x1, y1, width, caps=False)
        for index, (x, y) in enumerate(points):
            if caps or 0 < index < len(points) - 1:
                self.circle(x, y, width / 2)
        return self

    def arc(self, cx, cy, r, start, end, width, steps=24, rx=None):
        """A stroked arc from `start` to `end` degrees, counter-clockwise; rx makes it elliptical."""
        rx = r if rx is None else rx
        outer, inner = [], []
        for i in range(steps + 1):
            a = math.radians(start + (end - start) * i / steps)
            c, s = math.cos(a), math.sin(a)
            outer.append((cx + (rx + width / 2) * c, cy + (r + width / 2) * s))
            inner.append((cx + (rx - width / 2) * c, cy + (r - width / 2) * s))
        return self.polygon(outer + inner[::-1])

    def arrow_head(self, tip_x, tip_y, angle, length, spread=0.9):
        """A solid triangle whose tip points along `angle` degrees."""
        a = math.radians(angle)
        back_x, back_y = tip_x - length * math.cos(a), tip_y - length * math.sin(a)
        half = length * spread / 2
        px, py = -math.sin(a) * half, math.cos(a) * half
        return self.polygon([(tip_x, tip_y), (back_x + px, back_y + py), (back_x - px, back_y - py)])

    # Output ------------------------------------------------------------
    def draw(self, pen, scale=1.0, dx=0.0, dy=0.0):
        pen = TransformPen(pen, (scale, 0, 0, scale, dx, dy))
        for contour in self.contours:
            if contour[0] == "poly":
                points = contour[1]
                pen.moveTo(points[0])
                for point in points[1:]:
                    pen.lineTo(point)
                pen.closePath()
            else:
                _, cx, cy, r, clockwise = contour
                _draw_circle(pen, cx, cy, r, clockwise)


def _draw_circle(pen, cx, cy, r, clockwise):
    # Eight quadratic arcs; clockwise in y-up space means decreasing angle.
    direction = -1 if clockwise else 1
    pen.moveTo((cx + r, cy))
    for i in range(8):
        a0 = math.radians(direction * 45 * i)
        a1 = math.radians(direction * 45 * (i + 1))
        mid = (a0 + a1) / 2
        k = r / math.cos(math.pi / 8)
        pen.qCurveTo((cx + k * math.cos(mid), cy + k * math.sin(mid)), (cx + r * math.cos(a1), cy + r * math.sin(a1)))
    pen.closePath()


# The glyphs ------------------------------------------------------------------
# Centred on x 500; the visual centre sits at y 350, about half the cap height
# of the numbers, so that icons and figures share a line.

CY = 350
W = 90  # stroke width of line icons


def undo_icon(mirror=False):
    icon = Icon()
    # A hooked arrow: a half-circle turning back over the line to the left.
    sign = -1 if mirror else 1
    cx, r = 560, 190
    pts = []
    for i in range(20):
        a = math.radians(90 - 180 * i / 19)
        pts.append((cx + r * math.cos(a), CY - 20 + r * math.sin(a)))
    pts = [(300, CY + 170)] + pts + [(330, CY - 210)]
    if mirror:
        pts = [(1000 - x, y) for x, y in pts]
    icon.polyline(pts, W)
    tip_x = 160 if not mirror else 840
    icon.arrow_head(tip_x, CY + 170, 180 if not mirror else 0, 250, 1.1)
    return icon


def gear_icon():
    icon = Icon()
    points = []
    teeth = 8
    for i in range(teeth * 4):
        a = math.radians(90 + 360 * i / (teeth * 4))
        r = 360 if (i % 4) in (0, 1) else 270
        points.append((500 + r * math.cos(a), CY + r * math.sin(a)))
    icon.polygon(points)
    icon.circle(500, CY, 130, hole=True)
    return icon


def chevron(direction):
    """A stroked chevron pointing right, down, left or up."""
    base = [(-110, 220), (110, 0), (-110, -220)]
    angle = {"right": 0, "down": -90, "left": 180, "up": 90}[direction]
    a = math.radians(angle)
    pts = [(500 + x * math.cos(a) - y * math.sin(a), CY + x * math.sin(a) + y * math.cos(a)) for x, y in base]
    return Icon().polyline(pts, W + 10)


def triangle(direction, size=330):
    a = {"right": 0, "left": 180, "down": -90}[direction]
    icon = Icon()
    icon.regular(500, CY, [size], 3, rotation=a)
    return icon


def sliders_icon():
    icon = Icon()
    for y, knob in ((CY + 220, 620), (CY, 380), (CY - 220, 560)):
        icon.line(170, y, 830, y, 60)
        icon.circle(knob, y, 95)
    return icon


def book_icon():
    icon = Icon()
    left = [(500, CY - 250), (330, CY - 200), (150, CY - 220), (150, CY + 260), (330, CY + 280), (500, CY + 220)]
    icon.polyline(left, 70)
    icon.polyline([(1000 - x, y) for x, y in left], 70)
    icon.line(500, CY - 250, 500, CY + 220, 70)
    return icon


def globe_icon():
    icon = Icon()
    icon.ring(500, CY, 330, 70)
    icon.arc(500, CY, 330, -90, 270, 60, steps=40, rx=140)
    icon.line(170, CY, 830, CY, 60, caps=False)
    icon.arc(500, CY + 330, 330 * 1.15, 205, 335, 55, steps=16, rx=330 * 0.95)
    return icon


def link_icon():
    icon = Icon()
    for cx, cy in ((380, CY - 120), (620, CY + 120)):
        # A stadium tilted by 45 degrees.
        pts_outer, pts_inner = [], []
        half, r = 110, 150
        for side in (0, 1):
            for i in range(13):
                a = math.radians(-90 + 180 * i / 12 + 180 * side)
                ox = (half if side == 0 else -half) + r * math.cos(a)
                oy = r * math.sin(a)
                ix = (half if side == 0 else -half) + (r - 70) * math.cos(a)
                iy = (r - 70) * math.sin(a)
                pts_outer.append((ox, oy))
                pts_inner.append((ix, iy))
        rot = math.radians(45)
        turn = lambda p: (cx + p[0] * math.cos(rot) - p[1] * math.sin(rot), cy + p[0] * math.sin(rot) + p[1] * math.cos(rot))
        icon.polygon([turn(p) for p in pts_outer])
        icon.polygon([turn(p) for p in pts_inner], hole=True)
    return icon


def pulse_icon():
    icon = Icon()
    icon.polyline([(120, CY), (330, CY), (420, CY + 260), (560, CY - 260), (650, CY), (880, CY)], 75)
    return icon


def reset_icon():
    icon = Icon()
    icon.arc(500, CY, 280, 120, 420, W, steps=36)
    a = math.radians(120)
    icon.arrow_head(500 + 280 * math.cos(a) - 60, CY + 280 * math.sin(a) - 110, 240, 240, 1.1)
    return icon


def midi_icon():
    icon = Icon()
    icon.ring(500, CY, 330, 70)
    for angle in (0, 45, 90, 135, 180):
        a = math.radians(angle)
        icon.circle(500 + 190 * math.cos(a), CY + 20 - 190 * math.sin(a), 50)
    icon.rect(440, CY - 290, 120, 90)
    return icon


def arrow_icon(direction):
    icon = Icon()
    if direction == "right":
        icon.line(130, CY, 640, CY, W, caps=False).arrow_head(880, CY, 0, 300, 1.2)
    else:
        icon.line(360, CY, 870, CY, W, caps=False).arrow_head(120, CY, 180, 300, 1.2)
    return icon


def plus_icon():
    return Icon().rect(150, CY - 45, 700, 90).rect(455, CY - 350, 90, 700)


def minus_icon():
    return Icon().rect(150, CY - 45, 700, 90)


def close_icon():
    return Icon().line(230, CY - 270, 770, CY + 270, W).line(230, CY + 270, 770, CY - 270, W)


def star_icon():
    return Icon().regular(500, CY, [360, 150], 10)


def check_icon():
    return Icon().polyline([(170, CY), (400, CY - 250), (840, CY + 300)], 110)


# Task-button symbols of the product's symbol font ------------------------------

def product_mark():
    """The sidebar's current-settings button: a tremolo wave inside a ring."""
    icon = Icon()
    icon.ring(500, CY, 420, 60)
    pts = []
    for i in range(41):
        t = i / 40
        x = 180 + 640 * t
        envelope = 0.35 + 0.65 * abs(math.sin(math.pi * t * 1.5))
        pts.append((x, CY + 200 * envelope * math.sin(2 * math.pi * 3 * t)))
    icon.polyline(pts, 60)
    return icon


def options_mark():
    icon = Icon()
    icon.rounded_rect(90, CY - 300, 820, 600, 120)
    icon.rounded_rect(150, CY - 240, 700, 480, 70, hole=True)
    for x in (330, 500, 670):
        icon.circle(x, CY, 65)
    return icon


def prerelease_mark():
    icon = Icon()
    outline = [(420, CY + 380), (420, CY + 120), (200, CY - 300), (800, CY - 300), (580, CY + 120), (580, CY + 380)]
    icon.polyline(outline + [outline[0]], 60)
    icon.polygon([(280, CY - 270), (720, CY - 270), (600, CY - 40), (400, CY - 40)])
    icon.line(370, CY + 380, 630, CY + 380, 60)
    return icon


# Note values of the numbers font -----------------------------------------------
# Taller than the figures (the note grid shows them alone): the head sits on
# the baseline, the stem rises to NOTE_TOP, and the glyph's ink starts at x 0
# plus a side bearing, so that a dot or triplet mark follows at the advance.

NOTE_TOP = 1080
NOTE_BEARING = 50
HEAD_RX, HEAD_RY, HEAD_TILT = 190, 135, 20
STEM = 75
FLAG_PITCH = 190


def _head_extent():
    """Half the width and half the height of the tilted head."""
    t = math.radians(HEAD_TILT)
    return (math.hypot(HEAD_RX * math.cos(t), HEAD_RY * math.sin(t)),
            math.hypot(HEAD_RX * math.sin(t), HEAD_RY * math.cos(t)))


def note_icon(flags=0, open_head=False, stem=True):
    """A note: whole (no stem, open head), half (open), quarter, and eighth to
    thirty-second with one to three flags."""
    half_w, half_h = _head_extent()
    cx, cy = NOTE_BEARING + half_w, half_h
    icon = Icon()
    if not stem:
        # The whole note: a wider head with a slanted hole, thick at the sides.
        rx, ry = HEAD_RX * 1.4, HEAD_RY * 1.1
        cx = NOTE_BEARING + rx
        icon.ellipse(cx, ry, rx, ry)
        icon.ellipse(cx, ry, ry * 0.78, rx * 0.42, tilt=-55, hole=True)
        icon.advance = cx + rx + NOTE_BEARING
        return icon
    icon.ellipse(cx, cy, HEAD_RX, HEAD_RY, HEAD_TILT)
    if open_head:
        icon.ellipse(cx, cy, HEAD_RX * 0.72, HEAD_RY * 0.45, HEAD_TILT, hole=True)
    # The stem rises from the head's right edge, just inside it.
    x = cx + half_w - STEM / 2 - 6
    icon.rect(x - STEM / 2, cy + 20, STEM, NOTE_TOP - cy - 20)
    right = cx + half_w
    for k in range(flags):
        top = NOTE_TOP - k * FLAG_PITCH
        flag = [(x, top - 40), (x + 90, top - 150), (x + 200, top - 250), (x + 255, top - 370), (x + 225, top - 480)]
        icon.polyline(flag, 80)
        right = max(right, x + 255 + 40)
    icon.advance = right + NOTE_BEARING
    return icon


def dot_icon():
    """The dot of a dotted note, beside the head."""
    _, half_h = _head_extent()
    r = 62
    return Icon(advance=NOTE_BEARING + 2 * r + 20).circle(NOTE_BEARING + r - 20, half_h, r)
