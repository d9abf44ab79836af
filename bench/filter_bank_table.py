#!/usr/bin/env python3
"""Shares of peak from runs of filter_bank_bench, optionally beside an older build.

    filter_bank_bench --benchmark_repetitions=5 --benchmark_format=json > run.json
    bench/filter_bank_table.py run.json [more runs of the same build ...]
    bench/filter_bank_table.py --before old1.json old2.json --after new1.json new2.json

The machine is shared, so every figure is the median over all repetitions of
the runs given for that build (the best repetition is printed beside it), and
each share of peak divides by the peak measured in the same runs. Runs of the
two builds taken in turns in one session compare like with like.

Rows: ProcessF is the float bank as it runs (long bands through the FFT where
that pays), ProcessFDirect the float bank on the direct kernels alone,
Process16 the 16-bit bank (always direct, exact). Rates are the bank's own
multiply-adds (taps x samples) per second, also for the FFT form.

The InTurns rows come last: the 16-bit bank, the float bank direct and as it
runs, and the path's peak kernels run in turns within every iteration, so
their shares of peak and the 16-bit/float ratios are the figures least moved
by the machine's load."""
import json
import statistics
import sys
from collections import defaultdict

PATHS = {0: "portable", 1: "AVX2", 2: "AVX-512"}
FLOAT_PEAK = {0: "PeakFloatSse2", 1: "PeakFmaAvx2", 2: "PeakFmaAvx512"}
INT_PEAK = {0: "PeakMaddSse2", 1: "PeakMaddAvx2", 2: "PeakMaddAvx512"}


def size_of(name):
    """(bands, taps) of a run name such as Process16/12/0/1 or ReferenceF/2/0."""
    parts = name.split("/")
    return int(parts[1]), int(parts[2])


def sizes(names):
    """The bank sizes the runs hold, as "bands/taps", smallest first."""
    found = {size_of(n) for n in names if n.count("/") >= 2 and not n.startswith("Correlate")}
    return [f"{b}/{t}" for b, t in sorted(found)]


def load(files):
    rates = defaultdict(list)
    loads = []
    for name in files:
        data = json.load(open(name))
        loads.append(data["context"].get("load_avg"))
        for b in data["benchmarks"]:
            if b.get("run_type") == "aggregate" or b.get("error_occurred"):
                continue
            rate = b.get("MAC/s")
            if rate is not None:
                rates[b.get("run_name", b["name"])].append(rate)
    return {k: (statistics.median(v), max(v), len(v)) for k, v in rates.items()}, loads


TURN_KEYS = ["int16_GMAC/s", "float_GMAC/s", "float_fft_GMAC/s", "int16_share", "float_share", "float_fft_share",
             "int16_vs_float", "int16_vs_float_fft", "int16_peak", "float_peak"]


def load_turns(files):
    values = defaultdict(lambda: defaultdict(list))
    for name in files:
        for b in json.load(open(name))["benchmarks"]:
            if b.get("run_type") == "aggregate" or b.get("error_occurred") or not b["name"].startswith("InTurns/"):
                continue
            for k in TURN_KEYS:
                if k in b:
                    values[b.get("run_name", b["name"])][k].append(b[k])
    return {n: {k: statistics.median(v) for k, v in d.items()} for n, d in values.items()}


def turns_row(r):
    if not r:
        return " " * 62
    fft = r.get("float_fft_GMAC/s")
    fft_cells = (f" {fft:6.2f} {100 * r['float_fft_share']:5.1f}%" if fft is not None else "    -      - ")
    fft_ratio = f" {r['int16_vs_float_fft']:5.2f}" if fft is not None else "     -"
    return (f"{r['int16_GMAC/s']:6.2f} {100 * r['int16_share']:5.1f}% {r['float_GMAC/s']:6.2f} {100 * r['float_share']:5.1f}%"
            f"{fft_cells} {r['int16_vs_float']:5.2f}{fft_ratio} {r['int16_peak']:6.2f} {r['float_peak']:6.2f}")


def turns_table(groups):
    """The InTurns rows, the builds side by side."""
    turns = [(tag, load_turns(files)) for tag, files in groups]
    if not any(t for _, t in turns):
        return
    print("InTurns (medians; GMAC/s; shares of the path's peaks measured in the same iterations;")
    print("16/F: int16 over float direct, 16/FT: int16 over float with the FFT where it pays):")
    cell = f"{'16':>6s} {'%pk':>6s} {'Fdir':>6s} {'%pk':>6s} {'Ffft':>6s} {'%pk':>6s} {'16/F':>5s} {'16/FT':>5s} {'pk16':>6s} {'pkF':>6s}"
    print(f"  {'size':>7s} {'path':>8s}" + "".join(f" | {tag + ':':8s}{cell}" for tag, _ in turns))
    names = {n for _, t in turns for n in t}
    for path in PATHS:
        for size in sizes(names):
            rows = [t.get(f"InTurns/{size}/{path}") for _, t in turns]
            if not any(rows):
                continue
            print(f"  {size:>7s} {PATHS[path]:>8s}" + "".join(f" | {'':8s}{turns_row(r)}" for r in rows))


def share(rate, peak):
    return f"{100 * rate / peak:5.1f}%" if rate and peak else "   - "


def table(tag, r):
    med = {k: v[0] for k, v in r.items()}
    print(f"[{tag}] peaks (GMAC/s, median / best):")
    for peak in list(FLOAT_PEAK.values()) + list(INT_PEAK.values()):
        if peak in r:
            print(f"  {peak:16s} {r[peak][0] / 1e9:7.2f} / {r[peak][1] / 1e9:6.2f}  (n={r[peak][2]})")
    rows = {}
    for path in PATHS:
        for size in sizes(r):
            f = med.get(f"ProcessF/{size}/{path}")
            fd = med.get(f"ProcessFDirect/{size}/{path}")
            i = med.get(f"Process16/{size}/{path}")
            if not f and not i:
                continue
            rows[(path, size)] = (f, fd, i, med.get(FLOAT_PEAK[path]), med.get(INT_PEAK[path]))
    return rows


def fmt(v):
    return f"{v / 1e9:6.2f}" if v else "   -  "


def main():
    args = sys.argv[1:]
    if args and args[0] == "--before":
        split = args.index("--after")
        groups = [("before", args[1:split]), ("after", args[split + 1:])]
    else:
        groups = [("run", args)]
    results = []
    for tag, files in groups:
        r, loads = load(files)
        print(f"[{tag}] load averages at the runs' starts: {loads}")
        results.append((tag, table(tag, r), r))
    print()
    head = f"{'size':>7s} {'path':>8s}"
    for tag, _, _ in results:
        head += f" | {tag}: {'F':>6s} {'%pk':>6s} {'Fdir':>6s} {'%pk':>6s} {'16':>6s} {'%pk':>6s} {'16/Fdir':>7s}"
    print(head + "   (GMAC/s, medians)")
    keys = sorted({k for _, rows, _ in results for k in rows}, key=lambda k: (k[0], size_of("x/" + k[1])))
    for key in keys:
        line = f"{key[1]:>7s} {PATHS[key[0]]:>8s}"
        for _, rows, _ in results:
            f, fd, i, fp, ip = rows.get(key, (None,) * 5)
            ratio = f"{i / fd:6.2f}x" if i and fd else (f"{i / f:6.2f}x" if i and f else "    -  ")
            line += f" | {'':{len('before: ') - 2}s}{fmt(f)} {share(f, fp)} {fmt(fd)} {share(fd, fp)} {fmt(i)} {share(i, ip)} {ratio}"
        print(line)
    print()
    turns_table(groups)
    print()
    for tag, _, r in results:
        for kind in ["ReferenceF", "Reference16"]:
            for size in sizes(r):
                v = r.get(f"{kind}/{size}")
                if v:
                    print(f"[{tag}] {kind}/{size}: {v[0] / 1e9:.3f} GMAC/s done (median)")


if __name__ == "__main__":
    main()
