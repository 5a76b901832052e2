#!/usr/bin/env python3
"""Writes the synthetic sample data set of the cascade model.

The set has no measured origin: station curves are smooth made-up shapes sized
for a large upper reservoir (1), a middle reservoir (2) and a small run-of-river
reservoir (3); the twelve hydrological years of daily flow (1 May 2008 to
30 April 2020) and the market series come from a fixed-seed random generator,
so every run writes byte-identical files.

Usage: python3 data/make_sample_data.py [output folder]
The default folder is data/sample of this repository.
"""

import datetime
import math
import os
import random
import sys

SEED = 20080501
DAYS = 4383  # 1 May 2008 .. 30 April 2020
MARKET_DAYS = 4384  # the market series carry one value more than is used
FIRST_DAY = datetime.date(2008, 5, 1)
DEMAND_LEVELS = [5.175, 5.625, 6.075, 6.525, 6.9750000000000005, 7.425000000000001]

# ---------------------------------------------------------------------------
# Station curves. Each is a list of (column 1, column 2) points in file order.


def storage_curve(levels, base, slope, anchor):
    """Storage (10^6 m3) over level: base + slope*dz + bend*dz^2 above the
    lowest level, the bend chosen so that the curve passes through the initial
    state (`anchor`: level, storage). That point is written exactly, so the
    initial storage reads back as the initial level."""
    anchor_level, anchor_storage = anchor
    z0 = levels[0]
    da = anchor_level - z0
    bend = (anchor_storage - base - slope * da) / (da * da)
    points = []
    for z in levels:
        if z == anchor_level:
            v = anchor_storage
        else:
            dz = z - z0
            v = round(base + slope * dz + bend * dz * dz, 1)
        points.append((v, z))
    return points


def check_rising(name, points, both_columns):
    """The model searches a curve from its first point by column 1, and the
    storage-level curves by column 2 as well: those columns must rise."""
    for (a1, b1), (a2, b2) in zip(points, points[1:]):
        if not (a2 > a1 and (b2 > b1 if both_columns else b2 >= b1)):
            raise SystemExit(f"{name}: points not rising at {a1}, {b1} -> {a2}, {b2}")


def station_curves():
    """All twelve curve files: name -> points."""
    # The level columns hold every level bound of the daily operation as a
    # point, so a level held at a bound reads back exactly as that bound.
    res1_levels = [335, 340, 345, 350, 355, 360, 365, 370, 375, 380, 385, 390, 391.8,
                   395, 400, 405, 410]
    res2_levels = [150, 154, 158] + list(range(160, 194)) + [193.6] + list(range(194, 201)) + [203]
    res3_levels = list(range(50, 83))
    curves = {
        # storage (10^6 m3) -> water level (m)
        "TGRZV.txt": storage_curve(res1_levels, 2000.0, 5.0, (391.8, 3815.2)),
        "TGRZV_2.txt": storage_curve(res2_levels, 300.0, 25.0, (193.6, 2602.763)),
        "TGRZV_3.txt": storage_curve(res3_levels, 20.0, 4.0, (79, 375.85)),
        # water level (m) -> maximum release (m3/s); near the bottom of
        # reservoirs 1 and 2 only the low-level outlets pass water
        "TGRZQ.txt": [(340, 100), (350, 180), (355, 260), (360, 360), (365, 480), (370, 650),
                      (380, 1200), (390, 2600), (400, 6000), (410, 9000)],
        "TGRZQ_2.txt": [(150, 100), (155, 160), (158, 210), (160, 250), (162, 320), (164, 400),
                        (166, 500), (168, 620), (170, 760), (175, 1200), (180, 2000),
                        (185, 2800), (190, 3800), (195, 5000), (200, 6500), (205, 8000)],
        "TGRZQ_3.txt": [(50, 500), (60, 2500), (70, 6000), (76, 9000), (80, 11000), (83, 14000)],
        # release (m3/s) -> tail-water level (m)
        "TGRZQDOWN.txt": [(0, 198.0), (250, 198.6), (500, 199.1), (1000, 200.0), (2000, 201.6),
                          (3000, 203.0), (4500, 204.9), (6500, 207.1), (9000, 209.5),
                          (12000, 212.0), (16000, 215.0)],
        "TGRZQDOWN_2.txt": [(0, 80.0), (250, 80.5), (500, 81.0), (1000, 81.8), (2000, 83.2),
                            (3000, 84.5), (4500, 86.2), (6500, 88.3), (9000, 90.6),
                            (12000, 93.0), (16000, 95.8)],
        "TGRZQDOWN_3.txt": [(0, 45.0), (500, 45.6), (1000, 46.2), (2000, 47.3), (3000, 48.3),
                            (4500, 49.7), (6000, 51.0), (8000, 52.6), (10000, 54.0),
                            (13000, 56.0), (17000, 58.5)],
        # head (m) -> maximum output (MW), above the zone targets at normal heads
        "TGRXZ.txt": [(130, 1000), (140, 1200), (145, 1300), (150, 1400), (155, 1500),
                      (160, 1600), (165, 1700), (170, 1800), (175, 1900), (180, 2000),
                      (185, 2100), (190, 2200), (200, 2250), (215, 2250)],
        "TGRXZ_2.txt": [(60, 550), (70, 720), (80, 880), (85, 960), (90, 1050), (95, 1140),
                        (100, 1230), (105, 1320), (110, 1400), (115, 1450), (125, 1450)],
        "TGRXZ_3.txt": [(10, 200), (14, 300), (18, 420), (20, 480), (22, 540), (24, 600),
                        (26, 650), (28, 700), (30, 750), (32, 800), (34, 800), (36, 800),
                        (38, 800), (40, 800)],
    }
    for name, points in curves.items():
        check_rising(name, points, name.startswith("TGRZV"))
    return curves


# ---------------------------------------------------------------------------
# Daily flows.

# Mean inflow to reservoir 1 by calendar month (m3/s): dry winter, wet summer.
MONTHLY_MEAN_1 = [200, 175, 180, 250, 550, 1100, 1800, 1700, 1300, 800, 450, 280]
# Wetness of the twelve hydrological years (May to April).
YEAR_FACTORS = [1.0, 0.85, 1.2, 0.6, 0.55, 0.95, 1.35, 0.8, 1.05, 0.5, 1.25, 0.9]


def day_date(s):
    return FIRST_DAY + datetime.timedelta(days=s)


def climatology(date, monthly):
    """Smooth seasonal value of a day: linear between the mid-month values."""
    this_month = monthly[date.month - 1]
    mid = datetime.date(date.year, date.month, 15)
    if date >= mid:
        other = monthly[date.month % 12]  # next month
    else:
        other = monthly[(date.month - 2) % 12]  # previous month
    return this_month + abs((date - mid).days) / 30.5 * (other - this_month)


def hydrological_year(s):
    date = day_date(s)
    return date.year - 2008 - (1 if date.month < 5 else 0)


def flood_pulses(rng, factor):
    """Flood events of one wet season: (day offset from 1 June, peak m3/s)."""
    events = []
    for _ in range(2 + rng.randrange(4)):
        start = rng.randrange(0, 115)
        peak = rng.expovariate(1.0 / 2500.0) * factor + 1000.0 * factor
        events.append((start, peak))
    return events


def flood_events(rng):
    """Every flood of the period as (day_index of its start, peak m3/s)."""
    floods = []
    for k in range(12):
        june_first = (datetime.date(2008 + k, 6, 1) - FIRST_DAY).days
        for start, peak in flood_pulses(rng, YEAR_FACTORS[k]):
            floods.append((june_first + start, peak))
        # A spring flood in the wetter years, before the dry season ends.
        if YEAR_FACTORS[k] >= 1.05:
            march_first = (datetime.date(2009 + k, 3, 1) - FIRST_DAY).days
            floods.append((march_first + rng.randrange(0, 50), rng.uniform(1500.0, 3000.0)))
    # One extreme flood in the wettest year.
    floods.append(((datetime.date(2014, 7, 20) - FIRST_DAY).days, 16000.0))
    return floods


def local_spring_floods(rng):
    """Spring rain floods of the catchment between reservoirs 1 and 2, in about
    every other year: (day_index of the start, peak m3/s)."""
    floods = []
    for k in range(12):
        if rng.random() < 0.5:
            feb_15 = (datetime.date(2009 + k, 2, 15) - FIRST_DAY).days
            floods.append((feb_15 + rng.randrange(0, 60), rng.uniform(1000.0, 2200.0)))
    return floods


def flood_flow(floods, s):
    """Flood flow on day s: a three-day rise, then an exponential recession."""
    flow = 0.0
    for start, peak in floods:
        t = s - start
        if 0 <= t < 3:
            flow += peak * (t + 1) / 3.0
        elif t >= 3:
            flow += peak * math.exp(-(t - 2) / 4.0)
    return flow


def season_factor(s):
    """Wetness of the day's year; dry years are drier still in the dry months."""
    factor = YEAR_FACTORS[hydrological_year(s)]
    month = day_date(s).month
    if month in (12, 1, 2, 3, 4):
        return factor ** 1.4
    return factor


def daily_flows(rng):
    """Inflow to reservoir 1 and the two local inflows, one triple per day."""
    floods = flood_events(rng)
    local_floods = local_spring_floods(rng)
    noise = 0.0
    local_noise = 0.0
    rows = []
    for s in range(DAYS):
        noise = 0.85 * noise + rng.gauss(0.0, 0.08)
        local_noise = 0.7 * local_noise + rng.gauss(0.0, 0.15)
        base = climatology(day_date(s), MONTHLY_MEAN_1) * season_factor(s) * math.exp(noise)
        flood = flood_flow(floods, s)
        q1 = base + flood
        local_flood = flood_flow(local_floods, s)
        q2 = (0.05 * base + 0.04 * flood) * math.exp(local_noise) + local_flood
        q3 = (0.025 * base + 0.02 * flood) * math.exp(local_noise) + 0.3 * local_flood
        rows.append((q1, q2, q3))
    return rows


# ---------------------------------------------------------------------------
# Market series.
#
# The model's supply offset of a day is f = 3.42 + E + 0.167 sx + gzb, with E
# the cascade's energy of the day (MW x 24 x 1e-5). The demand level e of a
# scenario is met at a quantity just below e, so the price is about the supply
# price at x = e - f: 0.1788 x^2 + 0.0517 x, which lies inside the band
# 0.188 .. 0.4 for x between about 0.89 and 1.36. gzb is drawn so that, with
# the cascade's typical output of the season, f scatters around 5.175: the
# price of demand level 6.075 is then inside the band or at the floor, that of
# 6.525 inside the band or at the cap, and on almost every day the price of one
# of the two is inside the band. Rare days of supply glut (f above the lower demand
# levels: floor price without a clearing scan) and of supply shortage (f so low
# that the highest demand level is not met within the 600 steps of the scan,
# price at the cap) complete the picture.

SUPPLY_BASE = 3.42
SX_WEIGHT = 0.167
OFFSET_CENTRE = 5.175


def supply_price(x):
    return ((x * 0.17879119999999996) * x + 0.0) + x * 0.051721739999999995


def clearing_price(f, e, d=0.004):
    """Clamped clearing price at supply offset f and demand level e."""
    if e >= f:
        g = f
        p = 0.0
        for _ in range(600):
            x = g - f
            p = supply_price(x)
            if abs((e * (1 / d) - p) * d - g) <= 0.01 and e >= g:
                break
            g = g + 0.01
    else:
        p = 0.188
    return min(max(p, 0.188), 0.4)


# Typical cascade output by calendar month (MW), as the sample rule gives it:
# the energy that the market expects.
TYPICAL_OUTPUT = [1000, 870, 900, 900, 1130, 2770, 3820, 3750, 3400, 1600, 1480, 1200]


def market_series(rng):
    """sx, gzb (MARKET_DAYS values each) and the six reference price columns."""
    sx, gzb, offsets = [], [], []
    shock = 0.0
    for s in range(MARKET_DAYS):
        date = day_date(s)
        season = math.cos(2.0 * math.pi * (date.timetuple().tm_yday - 20) / 365.25)
        value = 4.0 + 0.8 * season + rng.gauss(0.0, 0.35)
        sx.append(value)
        energy = climatology(date, TYPICAL_OUTPUT) * 24 * 1e-5
        shock = 0.8 * shock + rng.gauss(0.0, 0.06)
        offset = OFFSET_CENTRE + shock + rng.gauss(0.0, 0.05)
        draw = rng.random()
        if draw < 0.004:
            offset = rng.uniform(0.9, 1.2)  # supply shortage: price at the cap
        elif draw < 0.02:
            offset = rng.uniform(6.2, 6.6)  # supply glut: price at the floor
        offsets.append(offset)
        gzb.append(offset - SUPPLY_BASE - energy - SX_WEIGHT * value)
    cor = []
    for s in range(DAYS):
        row = []
        for e in DEMAND_LEVELS:
            # The price at the typical output, with a few percent of noise.
            p = clearing_price(offsets[s], e) * (1.0 + rng.gauss(0.0, 0.03))
            row.append(max(p, 0.05))
        cor.append(row)
    return sx, gzb, cor


# ---------------------------------------------------------------------------
# The sample rule: 48 genes in [0, 1], a moderate rule of the kind a search finds.

SAMPLE_RULE = [
    0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.45, 0.55, 0.6, 0.5, 0.45, 0.75,
    0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.1, 0.4, 0.8,
    0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.4, 0.5, 0.6,
    0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.1, 0.4, 0.8, 0.15, 0.45, 0.85,
]


# ---------------------------------------------------------------------------
# Writing.


def fmt(v, digits):
    text = f"{v:.{digits}f}"
    return text.rstrip("0").rstrip(".") if "." in text else text


def write_rows(folder, name, rows, digits):
    path = os.path.join(folder, name)
    with open(path, "w", newline="\n") as out:
        for row in rows:
            out.write("\t".join(fmt(v, digits) for v in row) + "\n")


def main(argv):
    default = os.path.join(os.path.dirname(os.path.abspath(__file__)), "sample")
    folder = argv[1] if len(argv) > 1 else os.path.normpath(default)
    os.makedirs(folder, exist_ok=True)
    rng = random.Random(SEED)

    for name, points in station_curves().items():
        write_rows(folder, name, points, 3)
    flows = daily_flows(rng)
    write_rows(folder, "qintenday.txt", [(q1,) for q1, _, _ in flows], 2)
    write_rows(folder, "intervalflow.txt", [(q2, q3) for _, q2, q3 in flows], 2)
    sx, gzb, cor = market_series(rng)
    write_rows(folder, "SX.txt", [(v,) for v in sx], 6)
    write_rows(folder, "GZB.txt", [(v,) for v in gzb], 6)
    write_rows(folder, "COR_PRICE.txt", cor, 6)
    write_rows(folder, "xinput.txt", [(g,) for g in SAMPLE_RULE], 6)


if __name__ == "__main__":
    main(sys.argv)
