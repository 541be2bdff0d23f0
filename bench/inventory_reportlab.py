#!/usr/bin/python3
"""The inventory list drawn by a short ReportLab script, as a yardstick for
bench_reports: the same rows from the same embedded database, the same
landscape A4 page with its header, type groups, column header, detail lines,
subtotals, total and page footer, Chinese text in ReportLab's own CJK font.

    usage: inventory_reportlab.py CATALOGUE.db OUT.pdf [CONDITION]
"""

import sqlite3
import sys
import time

from reportlab.lib.pagesizes import A4, landscape
from reportlab.lib.units import mm
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.cidfonts import UnicodeCIDFont
from reportlab.pdfgen import canvas

SONG = "STSong-Light"
pdfmetrics.registerFont(UnicodeCIDFont(SONG))

WIDTH, HEIGHT = landscape(A4)
MARGIN = 10 * mm
# (left, width) in millimetres across the 277 mm of the page's body, right-aligned or not
COLUMNS = [(0, 66, False), (67, 24, False), (92, 30, False), (123, 24, False), (148, 36, False),
           (185, 10, True), (196, 20, True), (217, 16, True), (235, 24, False), (260, 17, False)]
HEADINGS = ["媒体名称", "索取号", "标准编号", "责任者", "出版者", "数量", "价格", "总片长", "编目人", "加入日期"]


def cut(text, width, size=9):
    while text and pdfmetrics.stringWidth(text, SONG, size) > width:
        text = text[:-1]
    return text


def money(cents):
    whole, part = divmod(abs(cents), 100)
    digits = f"{whole:,}" if whole else ""
    return ("-" if cents < 0 else "") + f"{digits}.{part:02d}"


class Inventory:
    def __init__(self, path):
        self.pdf = canvas.Canvas(path, pagesize=(WIDTH, HEIGHT))
        self.page = 0
        self.printed = time.strftime("%Y-%m-%d %H:%M:%S")
        self.new_page()

    def new_page(self):
        if self.page:
            self.footer()
            self.pdf.showPage()
        self.page += 1
        self.y = HEIGHT - MARGIN
        self.pdf.setFont(SONG, 14)
        self.pdf.drawCentredString(WIDTH / 2, self.y - 12 * mm, "影音资料目录清单")
        self.pdf.drawRightString(WIDTH / 2 - 40 * mm, self.y - 12 * mm, "澜驿中学")
        self.pdf.line(MARGIN, self.y - 14 * mm, WIDTH - MARGIN, self.y - 14 * mm)
        self.y -= 16 * mm
        self.bottom = MARGIN + 8 * mm

    def footer(self):
        self.pdf.setFont(SONG, 9)
        y = MARGIN + 4 * mm
        self.pdf.line(MARGIN, MARGIN + 7 * mm, WIDTH - MARGIN, MARGIN + 7 * mm)
        self.pdf.drawString(MARGIN, y, "打印时间：" + self.printed)
        self.pdf.drawCentredString(WIDTH / 2, y, "澜驿影音资料管理系统2002版")
        self.pdf.drawRightString(WIDTH - MARGIN, y, f"第{self.page}页")

    def room(self, height):
        if self.y - height < self.bottom:
            self.new_page()

    def cells(self, texts):
        self.pdf.setFont(SONG, 9)
        base = self.y - 4 * mm
        for (left, width, right), text in zip(COLUMNS, texts):
            text = cut(text, width * mm)
            if right:
                self.pdf.drawRightString(MARGIN + (left + width) * mm, base, text)
            else:
                self.pdf.drawString(MARGIN + left * mm, base, text)
        self.y -= 5 * mm

    def group(self, name):
        self.room(20 * mm)
        self.pdf.setFont(SONG, 12)
        self.pdf.drawString(MARGIN, self.y - 6 * mm, "类别：" + name)
        self.y -= 8 * mm
        self.pdf.line(MARGIN, self.y - 0.5 * mm, WIDTH - MARGIN, self.y - 0.5 * mm)
        self.cells(HEADINGS)
        self.y -= 2 * mm

    def totals(self, caption, items, pieces, cents, minutes):
        self.room(9 * mm)
        self.pdf.line(MARGIN, self.y - 0.5 * mm, WIDTH - MARGIN, self.y - 0.5 * mm)
        self.y -= 1 * mm
        self.cells([caption, f"{items}种", "", "", "", f"{pieces}件", money(cents) + "元",
                    f"{minutes}分钟", "", ""])
        self.y -= 1 * mm

    def close(self):
        self.footer()
        self.pdf.save()


def main():
    database, out = sys.argv[1], sys.argv[2]
    condition = f" and ({sys.argv[3]})" if len(sys.argv) > 3 else ""
    started = time.perf_counter()
    rows = sqlite3.connect(database).execute(
        "select jz_type,bm_bookno,bm_bookid,bm_name,bm_author,bm_publish,bm_number,bm_price,"
        "bm_long,bm_date,bm_user from lib_bianma,lib_jiezhilx where bm_jiezhi=jz_id"
        + condition + " order by jz_type,bm_code")
    report = Inventory(out)
    group = None
    sums = [0, 0, 0, 0]
    total = [0, 0, 0, 0]
    for jz_type, bookno, bookid, name, author, publish, number, price, long_, date, user in rows:
        jz_type = (jz_type or "").strip()
        if jz_type != group:
            if group is not None:
                report.totals("小计", *sums)
            group = jz_type
            sums = [0, 0, 0, 0]
            report.group(group)
        report.room(5 * mm)
        cents = round((price or 0) * 100)
        report.cells([(name or "").strip(), (bookno or "").strip(), (bookid or "").strip(),
                      (author or "").strip(), (publish or "").strip(), str(number or 0),
                      money(cents), str(long_ or 0), (user or "").strip(), (date or "")[:10]])
        for s in (sums, total):
            s[0] += 1
            s[1] += number or 0
            s[2] += (number or 0) * cents
            s[3] += long_ or 0
    if group is not None:
        report.totals("小计", *sums)
    report.totals("共计", *total)
    report.close()
    print(f"{total[0]} items, {report.page} pages, {time.perf_counter() - started:.2f} s")


if __name__ == "__main__":
    main()
