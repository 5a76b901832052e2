#!/usr/bin/env python3
"""Writes a synthetic data set of the cascade model.

The set has no measured origin: station curves are smooth made-up shapes sized
for a large upper reservoir (1), a middle reservoir (2) and a small run-of-river
reservoir (3); the daily flows and market series of a period of whole
hydrological years (1 May to 30 April) come from a fixed-seed random generator,
so every run with the same period writes byte-identical files. Beside them goes
cascade.toml, the cascade's numbers with this period and its typical years.

Without options it writes the sample set: twelve years from 1 May 2008 to
30 April 2020, into data/sample of this repository.

Usage: python3 data/make_sample_data.py [--years N] [--first-year Y] [output folder]
  --years N        whole hydrological years, 2 to 200 (default 12)
  --first-year Y   calendar year of the first 1 May, 1583 to 9999 (default 2008)
A period other than the sample's needs the output folder. Prints one line
that says what it wrote where.

The daily files hold the period's days (the market series SX.txt and GZB.txt
one more); the station curves and the sample rule are the same for every
period. The first twelve years take the wetness of the sample's twelve, later
ones a wetness drawn from a generator of their own.
"""

import argparse
import datetime
import math
import os
import random
import sys

SEED = 20080501
DEFAULT_FIRST_YEAR = 2008
DEFAULT_YEARS = 12
MIN_YEARS, MAX_YEARS = 2, 200
MIN_FIRST_YEAR, MAX_FIRST_YEAR = 1583, 9999  # the Gregorian calendar's years
DEMAND_LEVELS = [5.175, 5.625, 6.075, 6.525, 6.9750000000000005, 7.425000000000001]

# ---------------------------------------------------------------------------
# The period.

MONTH_NAMES = ["January", "February", "March", "April", "May", "June", "July", "August",
               "September", "October", "November", "December"]


def calendar_year_length(year):
    """Days of a calendar year by the Gregorian rule."""
    leap = (year % 4 == 0 and year % 100 != 0) or year % 400 == 0
    return 366 if leap else 365


class Period:
    """Whole hydrological years from 1 May of first_year to 30 April of
    first_year + years; day index 0 is the first 1 May."""

    def __init__(self, first_year, years):
        self.first_year = first_year
        self.years = years
        self.days = sum(calendar_year_length(first_year + k) for k in range(1, years + 1))
        self.market_days = self.days + 1  # the market series carry one value more than is used
        # Python's dates end with the year 9999. The Gregorian calendar repeats
        # every 400 years, so a period that runs beyond is dated 400 x m years
        # earlier: its months, days of the month and days of the year are the same.
        overshoot = max(0, first_year + years - 9999)
        self.shift = 400 * ((overshoot + 399) // 400)
        self.first_day = datetime.date(first_year - self.shift, 5, 1)

    def date(self, s):
        """Date of day s, its year possibly shifted (see above)."""
        return self.first_day + datetime.timedelta(days=s)

    def index(self, year, month, day):
        """Day index of a date of the period."""
        return (datetime.date(year - self.shift, month, day) - self.first_day).days

    def hydrological_year(self, s):
        """0 for the first year (May to April), 1 for the next, and so on."""
        date = self.date(s)
        return date.year - self.first_day.year - (1 if date.month < 5 else 0)

    def day_and_month(self, s):
        """Day s as for example "2 January"."""
        date = self.date(s)
        return f"{date.day} {MONTH_NAMES[date.month - 1]}"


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
# Wetness of the first twelve hydrological years (May to April).
YEAR_FACTORS = [1.0, 0.85, 1.2, 0.6, 0.55, 0.95, 1.35, 0.8, 1.05, 0.5, 1.25, 0.9]
# Each twelve years of a period have one extreme flood, in their wettest year.
EXTREME_FLOOD_YEARS = 12


def year_factors(years):
    """Wetness of each hydrological year of the period: the twelve above, then
    as many drawn from 0.5 .. 1.35 by a generator of their own, so that a year
    has the same wetness in every period that holds it."""
    factors = YEAR_FACTORS[:years]
    more = random.Random(SEED + 1)
    while len(factors) < years:
        factors.append(round(more.uniform(0.5, 1.35), 2))
    return factors


def climatology(date, monthly):
    """Smooth seasonal value of a day: linear between the mid-month values."""
    this_month = monthly[date.month - 1]
    mid = datetime.date(date.year, date.month, 15)
    if date >= mid:
        other = monthly[date.month % 12]  # next month
    else:
        other = monthly[(date.month - 2) % 12]  # previous month
    return this_month + abs((date - mid).days) / 30.5 * (other - this_month)


def flood_pulses(rng, factor):
    """Flood events of one wet season: (day offset from 1 June, peak m3/s)."""
    events = []
    for _ in range(2 + rng.randrange(4)):
        start = rng.randrange(0, 115)
        peak = rng.expovariate(1.0 / 2500.0) * factor + 1000.0 * factor
        events.append((start, peak))
    return events


def flood_events(rng, period, factors):
    """Every flood of the period as (day_index of its start, peak m3/s)."""
    floods = []
    first_year = period.first_year
    for k in range(period.years):
        june_first = period.index(first_year + k, 6, 1)
        for start, peak in flood_pulses(rng, factors[k]):
            floods.append((june_first + start, peak))
        # A spring flood in the wetter years, before the dry season ends.
        if factors[k] >= 1.05:
            march_first = period.index(first_year + k + 1, 3, 1)
            floods.append((march_first + rng.randrange(0, 50), rng.uniform(1500.0, 3000.0)))
    # One extreme flood in the wettest year of each twelve (the first of equals).
    for block in range(0, period.years, EXTREME_FLOOD_YEARS):
        block_factors = factors[block:block + EXTREME_FLOOD_YEARS]
        wettest = block + block_factors.index(max(block_factors))
        floods.append((period.index(first_year + wettest, 7, 20), 16000.0))
    return floods


def local_spring_floods(rng, period):
    """Spring rain floods of the catchment between reservoirs 1 and 2, in about
    every other year: (day_index of the start, peak m3/s)."""
    floods = []
    for k in range(period.years):
        if rng.random() < 0.5:
            feb_15 = period.index(period.first_year + k + 1, 2, 15)
            floods.append((feb_15 + rng.randrange(0, 60), rng.uniform(1000.0, 2200.0)))
    return floods


# Days after its start from which a flood adds nothing: its recession
# exp(-(t - 2) / 4) is exactly zero in double precision by then.
FLOOD_MEMORY = 3000
assert math.exp(-(FLOOD_MEMORY - 2) / 4.0) == 0.0


def flood_flow(floods, days):
    """Flood flow of every day: a three-day rise, then an exponential
    recession. A day's contributions are added in the order of the floods, the
    order in which the sample set has always added them."""
    flow = [0.0] * days
    for start, peak in floods:
        for t in range(0, min(FLOOD_MEMORY, days - start)):
            if t < 3:
                flow[start + t] += peak * (t + 1) / 3.0
            else:
                flow[start + t] += peak * math.exp(-(t - 2) / 4.0)
    return flow


def season_factor(period, factors, s):
    """Wetness of the day's year; dry years are drier still in the dry months."""
    factor = factors[period.hydrological_year(s)]
    month = period.date(s).month
    if month in (12, 1, 2, 3, 4):
        return factor ** 1.4
    return factor


def daily_flows(rng, period):
    """Inflow to reservoir 1 and the two local inflows, one triple per day."""
    factors = year_factors(period.years)
    floods = flood_flow(flood_events(rng, period, factors), period.days)
    local_floods = flood_flow(local_spring_floods(rng, period), period.days)
    noise = 0.0
    local_noise = 0.0
    rows = []
    for s in range(period.days):
        noise = 0.85 * noise + rng.gauss(0.0, 0.08)
        local_noise = 0.7 * local_noise + rng.gauss(0.0, 0.15)
        base = (climatology(period.date(s), MONTHLY_MEAN_1) * season_factor(period, factors, s)
                * math.exp(noise))
        flood = floods[s]
        q1 = base + flood
        local_flood = local_floods[s]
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


def market_series(rng, period):
    """sx, gzb (one value more than the period's days each) and the six
    reference price columns."""
    sx, gzb, offsets = [], [], []
    shock = 0.0
    for s in range(period.market_days):
        date = period.date(s)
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
    for s in range(period.days):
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
# cascade.toml: the cascade's numbers, with the period of the data set.

CASCADE_HEADER = """\
# The cascade's numbers: period, market, scenarios, the three reservoirs with
# their stations, bounds, release solvers and rule-curve genes. Every key must
# be given; a folder without this file uses these same values, built in.
# Reservoir 1 is the most upstream; 2 takes 1's release and 3 takes 2's.

"""

# Everything after the period: the same for every data set.
CASCADE_AFTER_PERIOD = """\
[market]
firm_output = 617.5                     # MW: a day with at least this output counts toward the guarantee
demand_slope = 0.004                    # p.u. per 100 GWh
price_floor = 0.188                     # p.u.
price_cap = 0.4                         # p.u.
contract_energy = 0.1                   # 100 GWh a day
contract_price = 0.377                  # p.u.
supply_offset_base = 3.42               # 100 GWh
sx_weight = 0.167                       # 100 GWh per unit of SX.txt
supply_quadratic = 0.17879119999999996  # p.u. per (100 GWh)^2
supply_linear = 0.051721739999999995    # p.u. per 100 GWh
clearing_step = 0.01                    # 100 GWh: the clearing scan's step
clearing_max_steps = 600                # steps of the clearing scan

# One table per market scenario, in scenario order: its weight in the
# objectives (the weighted sums are not divided by the weights' total) and its
# demand level (100 GWh).
[[scenario]]
weight = 0.0214
demand_level = 5.175

[[scenario]]
weight = 0.13585
demand_level = 5.625

[[scenario]]
weight = 0.3414
demand_level = 6.075

[[scenario]]
weight = 0.3414
demand_level = 6.525

[[scenario]]
weight = 0.13585
demand_level = 6.9750000000000005

[[scenario]]
weight = 0.0214
demand_level = 7.425000000000001

[solver]
max_iterations = 10000    # iterations of a release search
negative_fallback = 46.0  # m3/s: the release tried instead of a negative one

[reservoir1]
initial_storage = 3815.2     # 10^6 m3 on the first day
initial_level = 391.8        # m on the first day
output_coefficient = 8.5     # output (kW) per m3/s and m of head
head_loss = 0.6              # m
min_release = 35.0           # m3/s
substitute_release = 35.0    # m3/s: a release that holding the level would make negative
summer_level = 391.8         # m: the rule curves' summer level
full_level = 400.0           # m: the rule curves' full level
oct_dec_zone5_floor = 350.0  # m: below it, no zone-5 release in October-December

# The level bounds of the end-of-day level in each season window, m.
[reservoir1.may_sep]
upper_level = 391.8
lower_level = 370.0

[reservoir1.oct_dec]
upper_level = 400.0
lower_level = 350.0

[reservoir1.jan_apr]
upper_level = 400.0
lower_level = 350.0

# The release solver of each zone, 1 (above curve 1) to 5 (below curve 4): the
# target output (MW), its tolerance (MW) and the upper end of the starting
# bracket (m3/s).
[[reservoir1.zone_solver]]
target = 1600.0
tolerance = 0.01
upper_start = 5000.0

[[reservoir1.zone_solver]]
target = 800.0
tolerance = 0.001
upper_start = 5000.0

[[reservoir1.zone_solver]]
target = 800.0
tolerance = 0.001
upper_start = 5000.0

[[reservoir1.zone_solver]]
target = 310.0
tolerance = 0.001
upper_start = 5000.0

[[reservoir1.zone_solver]]
target = 241.5
tolerance = 0.001
upper_start = 5000.0

# The genes of rule curves 1 (topmost) to 4: each of the curve's three anchor
# levels (m) and three anchor days (day of the calendar year) lies between
# low and high, gene 0 giving low and gene 1 high.
[[reservoir1.curve]]
level_low = [400.0, 395.0, 400.0]
level_high = [400.0, 400.0, 400.0]
day_low = [30, 70, 250]
day_high = [60, 120, 360]

[[reservoir1.curve]]
level_low = [400.0, 391.8, 400.0]
level_high = [400.0, 395.0, 400.0]
day_low = [1, 70, 250]
day_high = [29, 120, 360]

[[reservoir1.curve]]
level_low = [380.0, 380.0, 380.0]
level_high = [391.8, 391.8, 400.0]
day_low = [1, 122, 250]
day_high = [120, 240, 360]

[[reservoir1.curve]]
level_low = [350.0, 350.0, 350.0]
level_high = [370.0, 370.0, 370.0]
day_low = [1, 1, 1]
day_high = [360, 360, 360]

[reservoir2]
initial_storage = 2602.763
initial_level = 193.6
output_coefficient = 8.5
head_loss = 0.6
min_release = 46.0
substitute_release = 46.0
summer_level = 193.6
full_level = 200.0

[reservoir2.may_sep]
upper_level = 193.6
lower_level = 170.0

[reservoir2.oct_dec]
upper_level = 200.0
lower_level = 160.0

[reservoir2.jan_apr]
upper_level = 200.0
lower_level = 160.0

[[reservoir2.zone_solver]]
target = 1100.0
tolerance = 0.001
upper_start = 5000.0

[[reservoir2.zone_solver]]
target = 800.0
tolerance = 0.001
upper_start = 5000.0

[[reservoir2.zone_solver]]
target = 400.0
tolerance = 0.01
upper_start = 3000.0

[[reservoir2.zone_solver]]
target = 241.5
tolerance = 0.001
upper_start = 2000.0

[[reservoir2.zone_solver]]
target = 71.0
tolerance = 0.001
upper_start = 1500.0

[[reservoir2.curve]]
level_low = [200.0, 195.0, 200.0]
level_high = [200.0, 200.0, 200.0]
day_low = [30, 90, 250]
day_high = [60, 120, 360]

[[reservoir2.curve]]
level_low = [200.0, 190.0, 200.0]
level_high = [200.0, 194.9, 200.0]
day_low = [1, 30, 250]
day_high = [30, 90, 360]

[[reservoir2.curve]]
level_low = [175.0, 175.0, 175.0]
level_high = [190.0, 184.9, 190.0]
day_low = [1, 1, 1]
day_high = [365, 365, 365]

[[reservoir2.curve]]
level_low = [160.0, 160.0, 160.0]
level_high = [175.0, 175.0, 175.0]
day_low = [1, 1, 1]
day_high = [365, 365, 365]

# Reservoir 3 follows reservoir 2's release: no rule curves, no minimum release.
[reservoir3]
initial_storage = 375.85
initial_level = 79.0
output_coefficient = 8.4
head_loss = 0.3
substitute_release = 46.0

[reservoir3.may_sep]
upper_level = 79.0
lower_level = 59.0

[reservoir3.oct_dec]
upper_level = 80.0
lower_level = 59.0

[reservoir3.jan_apr]
upper_level = 80.0
lower_level = 59.0
"""


def typical_years(period):
    """The three typical years of the simulator's summary, each as its day
    spans and the dates that they are:
    1: the last 120 days of the period, then May-December of the first year;
    2: calendar year first_year + 1, the first whole one;
    3: calendar year first_year + 4, or in a period of fewer than five years
       its last whole calendar year, first_year + years - 1."""
    first_year, days = period.first_year, period.days
    last = [days - 120, days - 1]
    may_to_december = [0, period.index(first_year + 1, 1, 1) - 1]
    first_text = (f"{period.day_and_month(days - 120)}-30 April {first_year + period.years}"
                  f" with May-December {first_year}")

    def calendar_year(year):
        start = period.index(year, 1, 1)
        return [[start, start + calendar_year_length(year) - 1]], f"calendar {year}"

    third_year = first_year + 4 if period.years >= 5 else first_year + period.years - 1
    return [([last, may_to_december], first_text), calendar_year(first_year + 1),
            calendar_year(third_year)]


def aligned(lines):
    """(text, comment) pairs with the comments in one column, two spaces
    after the longest text."""
    width = max(len(text) for text, _ in lines) + 2
    return "".join(f"{text:<{width}}# {comment}\n" for text, comment in lines)


def cascade_toml(period):
    """The text of cascade.toml: the sample's, with this period."""
    spans = typical_years(period)
    period_lines = aligned([
        (f"first_year = {period.first_year}", "calendar year of the first 1 May"),
        (f"years = {period.years}", "whole hydrological years, 1 May to 30 April"),
    ])
    typical_lines = aligned([
        ("[" + ", ".join(f"[{a}, {b}]" for a, b in year) + "],", text) for year, text in spans
    ])
    return (CASCADE_HEADER + "[period]\n" + period_lines
            + "# The days (0 = 1 May of first_year; both ends included) whose revenue makes\n"
            + "# each of the three typical years of rulesim's summary.\n"
            + "typical_years = [\n"
            + "".join("  " + line + "\n" for line in typical_lines.splitlines())
            + "]\n\n" + CASCADE_AFTER_PERIOD)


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


def write_text(folder, name, text):
    with open(os.path.join(folder, name), "w", newline="\n") as out:
        out.write(text)


class OneLineParser(argparse.ArgumentParser):
    """Reports a bad command line in one line, with exit status 2."""

    def error(self, message):
        self.exit(2, f"{self.prog}: {message}\n")


def whole_number(low, high):
    """Argument type: a whole number from low to high."""
    def parse(text):
        try:
            value = int(text)
        except ValueError:
            raise argparse.ArgumentTypeError(f"'{text}' is not a whole number") from None
        if not low <= value <= high:
            raise argparse.ArgumentTypeError(f"{value} is outside {low} .. {high}")
        return value
    return parse


def parse_arguments(argv):
    default = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "sample"))
    parser = OneLineParser(
        prog=os.path.basename(argv[0]),
        description="Writes a synthetic data set of the cascade for whole hydrological years "
                    "(1 May to 30 April); without options the sample set, byte for byte.")
    parser.add_argument("folder", nargs="?",
                        help="where the files go; only the sample period may leave it out, "
                             "to write data/sample of this repository")
    parser.add_argument("--years", metavar="N", type=whole_number(MIN_YEARS, MAX_YEARS),
                        default=DEFAULT_YEARS,
                        help=f"whole hydrological years, {MIN_YEARS} to {MAX_YEARS} "
                             f"(default {DEFAULT_YEARS})")
    parser.add_argument("--first-year", metavar="Y",
                        type=whole_number(MIN_FIRST_YEAR, MAX_FIRST_YEAR),
                        default=DEFAULT_FIRST_YEAR,
                        help=f"calendar year of the first 1 May, {MIN_FIRST_YEAR} to "
                             f"{MAX_FIRST_YEAR} (default {DEFAULT_FIRST_YEAR})")
    args = parser.parse_args(argv[1:])
    if args.folder is None:
        # data/sample is the sample period's set; another period there would
        # silently replace the set that the tests and documents describe.
        if (args.first_year, args.years) != (DEFAULT_FIRST_YEAR, DEFAULT_YEARS):
            parser.error("give an output folder: data/sample holds only the sample period "
                         f"({DEFAULT_YEARS} years from {DEFAULT_FIRST_YEAR})")
        args.folder = default
    return args


def write_data_set(folder, period):
    os.makedirs(folder, exist_ok=True)
    rng = random.Random(SEED)

    for name, points in station_curves().items():
        write_rows(folder, name, points, 3)
    flows = daily_flows(rng, period)
    write_rows(folder, "qintenday.txt", [(q1,) for q1, _, _ in flows], 2)
    write_rows(folder, "intervalflow.txt", [(q2, q3) for _, q2, q3 in flows], 2)
    sx, gzb, cor = market_series(rng, period)
    write_rows(folder, "SX.txt", [(v,) for v in sx], 6)
    write_rows(folder, "GZB.txt", [(v,) for v in gzb], 6)
    write_rows(folder, "COR_PRICE.txt", cor, 6)
    write_rows(folder, "xinput.txt", [(g,) for g in SAMPLE_RULE], 6)
    write_text(folder, "cascade.toml", cascade_toml(period))


DAILY_FILES = ["qintenday.txt", "intervalflow.txt", "SX.txt", "GZB.txt", "COR_PRICE.txt"]


def summary(folder, period):
    """The one line that says what was written where, and what xinput.txt is:
    the sample rule, which rulesim and ruleeval read at once, and which
    rulepick replaces only when told to."""
    years = "year" if period.years == 1 else "years"
    files = len(station_curves()) + len(DAILY_FILES)
    return (f"Wrote {period.years} {years} from 1 May {period.first_year} to 30 April "
            f"{period.first_year + period.years} ({period.days} days) into {folder}: "
            f"{files} data files, cascade.toml, and xinput.txt with the sample rule "
            f"(remove it, or give rulepick --force, to write your own choice there)")


def main(argv):
    args = parse_arguments(argv)
    period = Period(args.first_year, args.years)
    try:
        write_data_set(args.folder, period)
    except OSError as error:
        where = error.filename if error.filename else args.folder
        sys.exit(f"{os.path.basename(argv[0])}: cannot write {where}: {error.strerror}")
    print(summary(args.folder, period))


if __name__ == "__main__":
    main(sys.argv)
