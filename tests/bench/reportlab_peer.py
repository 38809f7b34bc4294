#!/usr/bin/python3
"""The benchmarks' peer: the loan statement drawn with ReportLab.

It draws the pages tavro draws for a statement -- the same texts at the same
places in the same font, page for page -- from the statement's data as the
print phase finds it (tavro_statement_data writes it, one JSON object a line)
and the report layout itself (output/tavro001_layout.txt). It does the print
phase's work in Python: the totals held as picture text, the pictures, the
natural sizes, the bands and the page breaks, then the drawing.

    reportlab_peer.py LAYOUT DATA.jsonl OUT.pdf          the first statement
    reportlab_peer.py LAYOUT DATA.jsonl --batch OUTDIR   every statement, one process

Needs python3-reportlab and fonts-liberation (the Debian packages).
"""
import datetime
import decimal
import json
import math
import os
import re
import sys

from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
from reportlab.pdfgen import canvas

FONT_FILE = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"
FONT = "Arial"
# Liberation Sans: ascender 1854 of 2048 units to the em (its hhea table), the
# ascent tavro places a text's top by.
ASCENT = 1854.0 / 2048.0
POINT = 0.072  # points per thousandth of an inch
EPOCH = datetime.date(1800, 12, 28)  # date serial 0

# ---------------------------------------------------------------------------
# The layout file.

FIELD = re.compile(r'(\w+)=("(?:[^"]*)"|\S+)|(\bflag\b)')


def parse_layout(path):
    report, bands = None, []
    with open(path, encoding="utf-8") as f:
        for line in f:
            if not line.strip() or line.startswith("#"):
                continue
            word, _, rest = line.strip().partition(" ")
            fields = {}
            for m in FIELD.finditer(rest):
                if m.group(1):
                    v = m.group(2)
                    fields[m.group(1)] = v[1:-1] if v.startswith('"') else v
            if word == "report":
                report = fields
            elif word == "band":
                bands.append({"def": fields, "controls": []})
            elif word == "control":
                bands[-1]["controls"].append(fields)
    return report, bands


def xy(text):
    a, b = text.split(",")
    return int(a), int(b)


# ---------------------------------------------------------------------------
# Pictures.


def round_half_away(value, decimals):
    d = decimal.Decimal(repr(float("%.15g" % value)))
    return d.quantize(decimal.Decimal(1).scaleb(-decimals), rounding=decimal.ROUND_HALF_UP)


def number_picture(picture):
    m = re.fullmatch(r"n(-?)(0?)(\d+)(?:\.(\d+))?([bB]?)", picture)
    return {
        "width": int(m.group(3)),
        "decimals": int(m.group(4) or 0),
        "zero_pad": m.group(2) == "0",
        "blank_zero": m.group(5) != "",
    }


def format_number(value, picture):
    p = number_picture(picture)
    r = round_half_away(value, p["decimals"])
    if r == 0:
        if p["blank_zero"]:
            return " " * p["width"]
        r = abs(r)
    text = "{:,.{}f}".format(r, p["decimals"])
    return text.rjust(p["width"])


def deformat(text):
    t = text.strip().replace(",", "")
    return float(t) if t else 0.0


def format_date(serial):
    if serial == 0:
        return " " * 10
    return (EPOCH + datetime.timedelta(days=serial)).strftime("%d.%m.%Y")


def format_time(time):
    if time <= 0:
        return " " * 8
    s = (time - 1) // 100
    return "%02d.%02d.%02d" % (s // 3600, s // 60 % 60, s % 60)


def render(value, picture):
    kind = picture[0].lower()
    if kind == "s":
        return str(value)[: int(picture[1:])]
    if kind == "d":
        return format_date(int(value))
    if kind == "t":
        return format_time(int(value))
    if kind == "p":
        inner = picture[1:-1]
        first = min(i for i, c in enumerate(inner) if c in "<#")
        return inner[:first] + str(value).rjust(len(inner) - first)
    return format_number(value, picture)


def full_width_sample(picture):
    kind = picture[0].lower()
    if kind == "s":
        return "X" * int(picture[1:])
    if kind == "d":
        return "00.00.0000"
    p = number_picture(picture)
    best = ""
    for digits in range(1, 16):
        text = format_number((10**digits - 1) / 10 ** p["decimals"], picture).strip()
        if len(text) > p["width"]:
            break
        best = text
    return best


def width_of(text):
    return pdfmetrics.stringWidth(text, FONT, 8) / POINT


# ---------------------------------------------------------------------------
# The statement.


class Statement:
    """One statement's pages, drawn on a ReportLab canvas as they are composed."""

    def __init__(self, layout, data, path):
        self.report, self.bands = layout
        self.data = data
        self.canvas = canvas.Canvas(path, pagesize=(8.5 * 72, 11 * 72))
        self.page = 0
        self.cursor = 0
        self.on_page = 0
        area = [int(v) for v in self.report["area"].split(",")]
        self.area_x, self.area_y, self.area_bottom = area[0], area[1], area[1] + area[3]
        self.values = {}
        self.natural = {}

    # The values a field shows, by its name in the layout.
    def value(self, name):
        v = self.values
        name = name.split(":", 2)
        key = name[0][1:] + ":" + name[1] if len(name) > 1 else name[0][1:]
        return v.get(key, "")

    def draw_band(self, band, ox, oy):
        c = self.canvas
        for ctl in band["controls"]:
            x, y = xy(ctl["at"])
            x += ox
            y += oy
            kind = ctl["kind"]
            if kind == "line":
                w, h = xy(ctl["size"])
                c.line(x * POINT, (11000 - y) * POINT, (x + w) * POINT, (11000 - y - h) * POINT)
                continue
            if kind == "text":
                text = ctl["text"]
                sample = text
            elif kind == "pagenumber":
                text = render(self.page, ctl["picture"])
                sample = None
            else:
                text = render(self.value(ctl["name"]), ctl["picture"])
                sample = ctl["picture"]
            justify = ctl.get("justify", "left")
            if justify != "left":
                text = text.rstrip(" ")
            if not text:
                continue
            if ctl["size"] == "natural":
                key = (ctl.get("name"), ctl.get("text"))
                if key not in self.natural:
                    s = text if kind == "text" else full_width_sample(sample)
                    self.natural[key] = math.ceil(width_of(s))
                width = self.natural[key]
            else:
                width = xy(ctl["size"])[0]
            if justify == "right":
                x = round(x + width - int(ctl.get("inset", 0)) - width_of(text))
            elif justify == "center":
                x = round(x + (width - width_of(text)) / 2.0)
            c.drawString(x * POINT, (11000 - y) * POINT - 8 * ASCENT, text)

    def begin_page(self):
        if self.page:
            self.canvas.showPage()
        self.page += 1
        self.canvas.setFont(FONT, 8)
        self.canvas.setLineWidth(10 * POINT)
        header = self.bands[0]
        hx, hy = xy(header["def"]["at"])
        self.draw_band(header, hx, hy)
        self.cursor = self.area_y
        self.on_page = 0

    def print_band(self, number):
        band = next(b for b in self.bands if b["def"].get("number") == str(number))
        height = int(band["def"]["size"].split(",")[1])
        if self.page == 0:
            self.begin_page()
        elif self.on_page and self.cursor + height > self.area_bottom:
            self.begin_page()
        self.draw_band(band, self.area_x, self.cursor)
        self.cursor += height
        self.on_page += 1

    def print(self):
        d = self.data
        v = self.values
        glo, msp = d["GLO"], d["MSP"]
        v.update({"GLO:EMPRESA": glo["EMPRESA"], "GLO:USUARIO": glo["USUARIO"],
                  "GLO:FECHA": glo["FECHA"], "GLO:HORA": glo["HORA"],
                  "MAM:DESCRIPCION": d["MAM"]["DESCRIPCION"],
                  "CMP:DESCRIPCION": d["CMP"]["DESCRIPCION"],
                  "FPF:DESCRIPCION": d["FPF"]["DESCRIPCION"]})
        for k, val in msp.items():
            v["MSP:" + k] = val
        totals = {"V_KT": format_number(0, "n14.2b"), "V_IT": format_number(0, "n13.2b"),
                  "V_ST": format_number(0, "n13.2b"), "V_MT": format_number(0, "n13.2b")}
        v["LOC:APELLNOMB"] = (d["EMP"]["APELLIDOS"].rstrip() + " " + d["EMP"]["NOMBRES"].rstrip())[:50]
        self.print_band(-1)
        lines = d["QLI"]
        for pagado, fecha, concepto, vk, vi, vs, vm, valpor in lines:
            if valpor != "P":
                totals["V_KT"] = format_number(deformat(totals["V_KT"]) + vk, "n14.2b")
            totals["V_IT"] = format_number(deformat(totals["V_IT"]) + vi, "n13.2b")
            totals["V_ST"] = format_number(deformat(totals["V_ST"]) + vs, "n13.2b")
            totals["V_MT"] = format_number(deformat(totals["V_MT"]) + vm, "n13.2b")
        v["RPT:VLR_EXC"] = deformat(format_number(msp["VALOR"] - msp["VLR_AJUSTE"], "n11.2"))
        to_pay = sum(decimal.Decimal(repr(deformat(t))) for t in totals.values())
        v["RPT:VALOR"] = deformat(format_number(float(to_pay), "n13.2B"))
        self.print_band(-2)
        cpt = d["CPT"]
        for pagado, fecha, concepto, vk, vi, vs, vm, valpor in lines:
            v["QLI:PAGADO"] = pagado
            v["QLI:FECHA"] = int(fecha.strip() or 0)
            v["QLI:CONCEPTO"] = concepto
            v["QLI:V_K"], v["QLI:V_I"], v["QLI:V_S"] = vk, vi, vs
            v["LOC:DESCRIPCION"] = cpt.get(concepto, "")[:30] if concepto.strip() else ""
            self.print_band(-3)
        for k in ("V_KT", "V_IT", "V_ST"):
            v["RPT:" + k] = deformat(totals[k])
        self.print_band(-4)
        self.canvas.showPage()
        self.canvas.save()


def main(argv):
    if len(argv) not in (4, 5) or (len(argv) == 5 and argv[3] != "--batch"):
        sys.stderr.write(__doc__)
        return 2
    pdfmetrics.registerFont(TTFont(FONT, FONT_FILE))
    layout = parse_layout(argv[1])
    with open(argv[2], encoding="utf-8") as f:
        statements = [json.loads(line) for line in f if line.strip()]
    if len(argv) == 4:
        Statement(layout, statements[0], argv[3]).print()
        return 0
    os.makedirs(argv[4], exist_ok=True)
    for data in statements:
        name = "%s-%s.pdf" % (data["MSP"]["EMPLEADO"], data["MSP"]["N_PRESTAMO"])
        Statement(layout, data, os.path.join(argv[4], name)).print()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
