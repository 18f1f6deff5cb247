#!/usr/bin/python3
"""Writes ReferenceResponses.h: reference levels of the EQ and crossover
filters at chosen grid points, for tst_curves.

Made with Debian's python3-scipy (1.10) and numpy:
    apt-get install -y python3-scipy
    /usr/bin/python3 tests/curves/reference_responses.py > tests/curves/ReferenceResponses.h

The crossovers come from scipy.signal.butter and scipy.signal.bessel
(norm='mag', i.e. -3 dB at the cutoff) as digital designs at fs = 48000,
which scipy makes by the bilinear transform pre-warped at the cutoff;
Link-Riley is a Butterworth cascaded with itself. The EQ bands and the
single-Q crossovers are the Audio EQ Cookbook biquads written out here.
Every response is evaluated with scipy.signal.sosfreqz at the exact grid
frequencies, and floored at -200 dB as the calculators are.
"""
import numpy as np
from scipy import signal

FS = 48000.0
FLOOR = -200.0

TABLE = """
100 102 104 106 108 110 113 115 117 119 122 124 126 129 131 134 137 139 142 145
147 150 153 156 159 162 166 169 172 175 179 182 186 189 193 197 201 205 209 213
217 221 225 230 234 239 243 248 253 258 263 268 273 278 284 289 295 301 307 313
319 325 331 338 344 351 358 365 372 379 386 394 401 409 417 425 434 442 451 459
468 477 487 496 506 516 526 536 546 557 568 579 590 601 613 625 637 650 662 675
688 702 715 729 743 758 772 787 803 818 834 850 867 884 901 940 950 970 990 101
103 105 107 109 111 114 116 118 120 123 125 127 130 132 135 138 140 143 146 149
152 154 157 161 164 167 170 173 177 180 184 187 191 195 198 202 206 210 214 218
223 227 231 236 241 245 250 255 260 265 270 275 281 286 292 297 303 309 315 321
327 334 340 347 354 360 367 375 382 389 397 405 412 420 429 437 445 454 463 472
481 490 500 510 520 530 540 551 561 572 583 595 606 618 630 642 655 667 680 694
707 721 735 749 764 779 794 809 825 841 857 874 891 908 926 944 962 981 1000 1020
1040 1060 1080 1100 1120 1140 1170 1190 1210 1240 1260 1280 1310 1330 1360 1390 1410 1440 1470 1500
1530 1560 1590 1620 1650 1680 1710 1750 1780 1820 1850 1890 1920 1960 2000 2040 2080 2120 2160 2200
2240 2290 2330 2380 2420 2470 2520 2570 2620 2670 2720 2770 2830 2880 2940 3000 3050 3110 3170 3240
3300 3360 3430 3500 3560 3630 3700 3780 3850 3920 4000 4080 4160 4240 4320 4400 4490 4580 4670 4760
4850 4940 5040 5140 5240 5340 5440 5500 5660 5770 5880 5990 6110 6230 6350 6470 6600 6730 6860 6990
7130 7270 7410 7550 7700 7850 8000 8160 8310 8480 8640 8810 8980 9150 9330 9510 9700 9890 10100 10300
10500 10700 10900 11100 11300 11500 11800 12100 12200 12500 12700 12900 13200 13500 13700 14000 14300 14500 14800 15100
15400 15700 16000 16300 16600 17000 17300 17600 18000 18300 18700 19000 19400 19800 20200
"""
RAW = [int(v) for v in TABLE.split()]
assert len(RAW) == 395
GRID = np.array([v / 10.0 if i < 119 else float(v) for i, v in enumerate(RAW)])

SLOPES = ["6dB Butterworth", "12dB Bessel", "12dB Butterworth", "18dB Bessel",
          "18dB Butterworth", "24dB Bessel", "24dB Butterworth", "24dB Link-Riley",
          "48dB Bessel", "48dB Butterworth", "48dB Link-Riley", "FLAT THRU"] + \
         ["12dB/Q=%.1f" % (0.5 + 0.1 * k) for k in range(16)]


def cookbook(kind, f0, gain=0.0, q=0.707):
    a = 10 ** (gain / 40.0)
    w0 = 2 * np.pi * f0 / FS
    c, s = np.cos(w0), np.sin(w0)
    alpha = s / (2 * q)
    if kind == "peak":
        b = [1 + alpha * a, -2 * c, 1 - alpha * a]
        d = [1 + alpha / a, -2 * c, 1 - alpha / a]
    elif kind in ("lowshelf", "highshelf"):
        al = s / 2 * np.sqrt(2.0)         # shelf slope S = 1
        k = 2 * np.sqrt(a) * al
        if kind == "lowshelf":
            b = [a * ((a + 1) - (a - 1) * c + k), 2 * a * ((a - 1) - (a + 1) * c),
                 a * ((a + 1) - (a - 1) * c - k)]
            d = [(a + 1) + (a - 1) * c + k, -2 * ((a - 1) + (a + 1) * c),
                 (a + 1) + (a - 1) * c - k]
        else:
            b = [a * ((a + 1) + (a - 1) * c + k), -2 * a * ((a - 1) + (a + 1) * c),
                 a * ((a + 1) + (a - 1) * c - k)]
            d = [(a + 1) - (a - 1) * c + k, 2 * ((a - 1) - (a + 1) * c),
                 (a + 1) - (a - 1) * c - k]
    elif kind == "lowpass":
        b = [(1 - c) / 2, 1 - c, (1 - c) / 2]
        d = [1 + alpha, -2 * c, 1 - alpha]
    elif kind == "highpass":
        b = [(1 + c) / 2, -(1 + c), (1 + c) / 2]
        d = [1 + alpha, -2 * c, 1 - alpha]
    return np.array([[*(np.array(b) / d[0]), 1.0, d[1] / d[0], d[2] / d[0]]])


def xover(hz, slope, highpass):
    btype = "highpass" if highpass else "lowpass"
    name = SLOPES[slope]
    if name == "FLAT THRU":
        return None
    if name.startswith("12dB/Q="):
        return cookbook(btype, hz, q=float(name[7:]))
    order = {"6dB": 1, "12dB": 2, "18dB": 3, "24dB": 4, "48dB": 8}[name.split()[0]]
    if "Bessel" in name:
        return signal.bessel(order, hz, btype, norm="mag", output="sos", fs=FS)
    if "Link-Riley" in name:
        sos = signal.butter(order // 2, hz, btype, output="sos", fs=FS)
        return np.vstack([sos, sos])
    return signal.butter(order, hz, btype, output="sos", fs=FS)


def levels(sos):
    if sos is None:
        return np.zeros(len(GRID))
    _, h = signal.sosfreqz(sos, worN=GRID, fs=FS)
    with np.errstate(divide="ignore"):
        db = 20 * np.log10(np.abs(h))
    return np.maximum(db, FLOOR)


rows = []
XO_POINTS = [0, 119, 166, 202, 220, 238, 256, 274, 310, 346, 394]
for slope in range(28):
    for hp in (True, False):
        v = levels(xover(1000.0, slope, hp))
        for k in XO_POINTS:
            rows.append(("%s %s 1000" % ("HP" if hp else "LP", SLOPES[slope]),
                         1 if hp else 0, slope, 1000.0, 0.0, 0.0, k, v[k]))
for hp, hz, slope in ((True, 10.0, 7), (True, 10.0, 9), (True, 16000.0, 9), (True, 16000.0, 8),
                      (False, 20200.0, 7), (False, 20200.0, 10), (False, 10.0, 6), (False, 10.0, 5)):
    v = levels(xover(hz, slope, hp))
    for k in (0, 35, 72, 119, 238, 358, 382, 394):
        rows.append(("%s %s %g" % ("HP" if hp else "LP", SLOPES[slope], hz),
                     1 if hp else 0, slope, hz, 0.0, 0.0, k, v[k]))

EQ_POINTS = [0, 119, 166, 202, 220, 228, 237, 238, 239, 248, 256, 274, 310, 394]
for kind, typ, hz, gain, q in (("peak", 2, 1000.0, 12.0, 0.4), ("peak", 2, 1000.0, 12.0, 0.7),
                               ("peak", 2, 1000.0, 12.0, 3.0), ("peak", 2, 1000.0, 12.0, 10.0),
                               ("peak", 2, 1000.0, 12.0, 128.0), ("peak", 2, 1000.0, -12.0, 3.0),
                               ("peak", 2, 10.0, 6.0, 3.0), ("peak", 2, 20200.0, -6.0, 0.4),
                               ("highshelf", 0, 1000.0, 6.0, 3.0), ("highshelf", 0, 1000.0, -12.0, 3.0),
                               ("lowshelf", 1, 1000.0, 6.0, 3.0), ("lowshelf", 1, 100.0, 12.0, 3.0),
                               ("highshelf", 0, 10100.0, 12.0, 3.0)):
    v = levels(cookbook(kind, hz, gain, q))
    for k in EQ_POINTS:
        rows.append(("%s %g %+g dB Q %g" % (kind, hz, gain, q), 2, typ, hz, gain, q, k, v[k]))

print("// Generated by reference_responses.py (scipy.signal); do not edit.")
print("#pragma once")
print("")
print("struct ReferenceResponse")
print("{")
print("    const char *name;")
print("    int kind;        // 1 high-pass, 0 low-pass, 2 EQ band")
print("    int type;        // slope type or EQ type")
print("    double hz, gain, q;")
print("    int index;")
print("    double dB;")
print("};")
print("")
print("const ReferenceResponse ReferenceResponses[] = {")
for r in rows:
    print('    {"%s", %d, %d, %.17g, %.17g, %.17g, %d, %.17g},' % r)
print("};")
