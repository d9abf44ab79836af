#!/usr/bin/env python3
"""Shares of peak from one run of filter_bank_bench.

    filter_bank_bench --benchmark_repetitions=5 --benchmark_format=json > run.json
    bench/filter_bank_table.py run.json

Per benchmark the best repetition counts (the machine is shared: slower
repetitions are other programs' work), peaks included, so that every share
compares figures of the same run."""
import json
import sys

PATHS = {0: "portable", 1: "AVX2", 2: "AVX-512"}
FLOAT_PEAK = {0: "PeakFloatSse2", 1: "PeakFmaAvx2", 2: "PeakFmaAvx512"}
INT_PEAK = {0: "PeakMaddSse2", 1: "PeakMaddAvx2", 2: "PeakMaddAvx512"}


def main():
    data = json.load(open(sys.argv[1]))
    best = {}
    for b in data["benchmarks"]:
        if b.get("run_type") == "aggregate" or "error_occurred" in b and b["error_occurred"]:
            continue
        name = b["run_name"] if "run_name" in b else b["name"]
        rate = b.get("MAC/s")
        if rate is None:
            continue
        best[name] = max(best.get(name, 0.0), rate)
    print("load average:", data["context"].get("load_avg"))
    for peak in list(FLOAT_PEAK.values()) + list(INT_PEAK.values()):
        if peak in best:
            print(f"{peak:16s} {best[peak] / 1e9:7.2f} GMAC/s")
    print()
    print(f"{'size':>8s} {'path':>9s} {'float GMAC/s':>13s} {'% peak':>7s} {'int16 GMAC/s':>13s} {'% peak':>7s} {'int16/float':>12s}")
    for path in PATHS:
        for size in ["2/0", "3/0", "6/0", "12/0", "24/100", "24/500"]:
            f = best.get(f"ProcessF/{size}/{path}")
            i = best.get(f"Process16/{size}/{path}")
            fp = best.get(FLOAT_PEAK[path])
            ip = best.get(INT_PEAK[path])
            if not f or not i:
                continue
            fs = f"{100 * f / fp:6.1f}%" if fp else "    -"
            is_ = f"{100 * i / ip:6.1f}%" if ip else "    -"
            print(f"{size:>8s} {PATHS[path]:>9s} {f / 1e9:13.2f} {fs:>7s} {i / 1e9:13.2f} {is_:>7s} {i / f:11.2f}x")
    print()
    for kind in ["ReferenceF", "Reference16"]:
        for size in ["2/0", "12/0", "24/500"]:
            r = best.get(f"{kind}/{size}")
            if r:
                print(f"{kind}/{size}: {r / 1e9:.3f} GMAC/s done")


if __name__ == "__main__":
    main()
