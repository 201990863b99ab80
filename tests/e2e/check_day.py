#!/usr/bin/env python3
"""Checks what the end-to-end day saved, through kelvix-cli.

Usage: check_day.py [--again] KELVIX_CLI WORK_DIR
Without --again: DAY_S1.ktd and DAY_S1.ktp as the day made them. With
--again: DAY_S1-again.ktd/.ktp, saved after reopening, hold the same.
"""
import csv
import json
import math
import os
import subprocess
import sys

ROWS = 300
OVERTONES = (3, 5, 7)
MODEL = "Viscoelastic models for f and D"
FITTED = ("Layer1 visc", "Layer1 shear", "Layer1 thick")

problems = []


def expect(condition, text):
    if not condition:
        problems.append(text)
    return condition


def cli(*args):
    done = subprocess.run([CLI, *args], capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit("kelvix-cli %s failed: %s" % (" ".join(args), done.stderr.strip() or done.stdout.strip()))
    return done.stdout


def values_of(ktd):
    """Column name -> the values of every row (None where empty)."""
    out = os.path.join(WORK, os.path.basename(ktd) + ".csv")
    cli("convert", ktd, out)
    with open(out, newline="") as f:
        table = list(csv.reader(f))
    names, rows = table[0], table[1:]
    return {name: [float(r[i]) if i < len(r) and r[i].strip() else None for r in rows] for i, name in enumerate(names)}


def check_document(ktd):
    documents = json.loads(cli("info", ktd))
    if not expect(len(documents) == 1, "%s: one document, not %d" % (ktd, len(documents))):
        return None
    doc = documents[0]
    expect(doc["rows"] == ROWS, "%s: %d rows" % (ktd, doc["rows"]))
    columns = doc["columns"]
    values = values_of(ktd)
    shifts = ["%s_1:%d" % (kind, n) for n in OVERTONES for kind in "FD"]
    for name in shifts:
        v = values.get(name)
        if not expect(v is not None and len(v) == ROWS, "%s: no column %s" % (ktd, name)):
            continue
        # Zeroed at row 10 (display units), which row 1 is not.
        expect(v[9] is not None and abs(v[9]) < 1e-9, "%s: %s at row 10 is %r, not 0" % (ktd, name, v[9]))
        expect(v[0] is not None and abs(v[0]) > 1e-9, "%s: %s at row 1 is 0 too" % (ktd, name))
    base = values.get("F_1:3", [])
    doubled = [n for n, v in values.items() if n != "F_1:3" and len(v) == len(base) and base and all(
        a is not None and b is not None and math.isclose(b, 2 * a, rel_tol=1e-9, abs_tol=1e-12) for a, b in zip(base, v))]
    expect(doubled, "%s: no column holds F_1:3 * 2 (the formula C11=C2*2)" % ktd)
    outputs = {c["modeling_id"]: c for c in columns if c["model_type"] == 2}
    for ident in ["%s%d" % (kind, n) for n in OVERTONES for kind in "FD"] + list(FITTED):
        c = outputs.get(ident)
        if expect(c is not None, "%s: no fit output column for %s" % (ktd, ident)):
            expect(c["values"] == ROWS, "%s: %s fitted in %d rows, not %d" % (ktd, c["name"], c["values"], ROWS))
    for ident in FITTED:
        c = outputs.get(ident)
        if c is not None:
            v = values.get(c["name"], [])
            expect(all(x is not None and math.isfinite(x) and x > 0 for x in v), "%s: %s has values <= 0" % (ktd, c["name"]))
    # The model settings went with the document: a fit can start from them.
    refit = json.loads(cli("fit", ktd, "--settings", ktd, "--rows", "1:3", "-o", os.path.join(WORK, "refit.ktd")))
    expect(refit.get("model") == MODEL, "%s: the stored model is %r" % (ktd, refit.get("model")))
    return [c["name"] for c in columns], values


def check_plot(ktp):
    plots = json.loads(cli("info", ktp))
    if not expect(len(plots) == 1 and "curves" in plots[0], "%s: not one plot" % ktp):
        return None
    curves = plots[0]["curves"]
    drawn = sorted((c["y_column"], c["axis"]) for c in curves)
    wanted = sorted([("F_1:%d" % n, "left") for n in OVERTONES] + [("D_1:%d" % n, "right") for n in OVERTONES])
    expect(drawn == wanted, "%s: curves %r, not %r" % (ktp, drawn, wanted))
    expect(all(c["x_column"] == "Time_1" and c["points"] == ROWS for c in curves), "%s: curves not against Time_1 with %d points" % (ktp, ROWS))
    return drawn


def main():
    global CLI, WORK
    args = sys.argv[1:]
    again = args[:1] == ["--again"]
    if again:
        args = args[1:]
    if len(args) != 2:
        sys.exit(__doc__)
    CLI, WORK = args
    first = check_document(os.path.join(WORK, "DAY_S1.ktd"))
    plot = check_plot(os.path.join(WORK, "DAY_S1.ktp"))
    if again:
        second = check_document(os.path.join(WORK, "DAY_S1-again.ktd"))
        if first and second:
            expect(first[0] == second[0], "the reopened document's columns differ: %r" % second[0])
            expect(first[1] == second[1], "the reopened document's values differ")
        expect(check_plot(os.path.join(WORK, "DAY_S1-again.ktp")) == plot, "the reopened plot differs")
    for p in problems:
        print("check: " + p)
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
