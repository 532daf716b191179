#!/usr/bin/python3
"""Derives the font the PDF reports embed from a Vazirmatn TTF.

A PDF viewer gives back a glyph's text from the ToUnicode map the writer builds out of the font's
character map, so every glyph the reports draw must be reachable from that map:
- the contextual alternates (the ".long" letter variants) have no character of their own and
  would print as glyphs without text, so that feature is removed;
- U+0009 gets an empty glyph of its own, so that the space glyph is reached from U+0020 first and
  a copied space is a space, not a tab.
The copy is renamed, as the font's licence (SIL OFL 1.1) asks of a modified version; its copyright
and licence records are kept.

    report_font.py SOURCE.ttf TARGET.ttf

Run with Debian's /usr/bin/python3 and python3-fonttools. The output depends only on the input
bytes (no time stamp is written), so its digest can be checked.
"""
import sys

from fontTools.ttLib import TTFont
from fontTools.ttLib.tables._g_l_y_f import Glyph

FAMILY = "Orvanta Report"
POSTSCRIPT_FAMILY = "OrvantaReport"
DROPPED_FEATURES = {"calt"}
TAB_GLYPH = "uni0009"


def drop_features(font):
    for tag in ("GSUB", "GPOS"):
        if tag not in font:
            continue
        table = font[tag].table
        if table.FeatureList is None:
            continue
        records = table.FeatureList.FeatureRecord
        kept = [i for i, r in enumerate(records) if r.FeatureTag not in DROPPED_FEATURES]
        renumber = {old: new for new, old in enumerate(kept)}
        table.FeatureList.FeatureRecord = [records[i] for i in kept]
        table.FeatureList.FeatureCount = len(kept)
        for script in table.ScriptList.ScriptRecord:
            systems = [r.LangSys for r in script.Script.LangSysRecord]
            if script.Script.DefaultLangSys is not None:
                systems.append(script.Script.DefaultLangSys)
            for system in systems:
                system.FeatureIndex = [renumber[i] for i in system.FeatureIndex if i in renumber]
                system.FeatureCount = len(system.FeatureIndex)
                if system.ReqFeatureIndex != 0xFFFF:
                    system.ReqFeatureIndex = renumber.get(system.ReqFeatureIndex, 0xFFFF)
        if getattr(table, "FeatureVariations", None) is not None:
            raise SystemExit("report_font: feature variations are not handled")


def add_tab_glyph(font):
    order = font.getGlyphOrder()
    if TAB_GLYPH in order:
        raise SystemExit("report_font: the source font already has a glyph named " + TAB_GLYPH)
    space = font.getBestCmap().get(0x20)
    if space is None:
        raise SystemExit("report_font: the source font maps no glyph to U+0020")
    empty = Glyph()
    empty.numberOfContours = 0
    font["glyf"][TAB_GLYPH] = empty  # appends the name to the glyph order
    font["hmtx"][TAB_GLYPH] = (font["hmtx"][space][0], 0)
    if "GDEF" in font and font["GDEF"].table.GlyphClassDef is not None:
        font["GDEF"].table.GlyphClassDef.classDefs[TAB_GLYPH] = 1
    for sub in font["cmap"].tables:
        if sub.isUnicode():
            sub.cmap[0x09] = TAB_GLYPH


def rename(font):
    name = font["name"]
    style = name.getDebugName(2) or "Regular"
    version = (name.getDebugName(5) or "").replace("Version ", "")
    postscript = POSTSCRIPT_FAMILY + "-" + style.replace(" ", "")
    texts = {
        1: FAMILY,
        2: style,
        3: version + ";ORVT;" + postscript,
        4: FAMILY + " " + style,
        6: postscript,
        10: "Derived from Vazirmatn " + version + " for printed reports: contextual alternates "
            "removed so that every drawn glyph maps to text, and U+0009 on a glyph of its own.",
    }
    for record in list(name.names):
        if record.nameID in (16, 17, 21, 22):
            name.removeNames(nameID=record.nameID)
    for record in name.names:
        if record.nameID in texts:
            record.string = texts[record.nameID]


def main(argv):
    if len(argv) != 3:
        raise SystemExit(__doc__)
    font = TTFont(argv[1], recalcTimestamp=False)
    drop_features(font)
    add_tab_glyph(font)
    rename(font)
    font.save(argv[2], reorderTables=True)


if __name__ == "__main__":
    main(sys.argv)
