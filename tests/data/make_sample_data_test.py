"""data/make_sample_data.py: the sample set byte for byte, data sets of other
periods of whole hydrological years, and the refusals of a bad command line.

Run by CTest, or by hand: python3 tests/data/make_sample_data_test.py
"""
import math
import shutil
import subprocess
import sys
import tempfile
import tomllib
import unittest
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
GENERATOR = REPO / "data" / "make_sample_data.py"
SAMPLE = REPO / "data" / "sample"

STATION_CURVES = [f"{kind}{suffix}.txt" for kind in ("TGRZV", "TGRZQ", "TGRZQDOWN", "TGRXZ")
                  for suffix in ("", "_2", "_3")]


def generate(*arguments, generator=GENERATOR):
    return subprocess.run([sys.executable, str(generator), *map(str, arguments)],
                          capture_output=True, text=True)


def read_table(path):
    """The rows of a tab-separated file as lists of floats."""
    return [[float(v) for v in line.split("\t")] for line in path.read_text().splitlines()]


def without_period(text):
    """A cascade.toml without its [period] table."""
    lines = text.splitlines()
    start = lines.index("[period]")
    end = next(i for i in range(start + 1, len(lines)) if lines[i].startswith("["))
    return lines[:start] + lines[end:]


def typical_year_comments(text):
    """The comments on the three typical years, in order."""
    lines = text.splitlines()
    start = next(i for i, line in enumerate(lines) if line.startswith("typical_years = ["))
    return [line.split("# ", 1)[1] for line in lines[start + 1:start + 4]]


# A period: its first year and years, the days that it must have (from the
# calendar), and its typical years with the dates that their comments name.
PERIODS = [
    # 2100 is not a leap year; three years: the last one is typical year 3.
    (2099, 3, 1095,
     [[[975, 1094], [0, 244]], [[245, 609]], [[610, 974]]],
     ["1 January-30 April 2102 with May-December 2099", "calendar 2100", "calendar 2101"]),
    # Four years from 2008: the last calendar year, 2011, is typical year 3;
    # 2012 is a leap year, so the last 120 days start on 2 January.
    (2008, 4, 1461,
     [[[1341, 1460], [0, 244]], [[245, 609]], [[975, 1339]]],
     ["2 January-30 April 2012 with May-December 2008", "calendar 2009", "calendar 2011"]),
    # The earliest first year; five years: Y + 4 is typical year 3; 1584 and
    # 1588 are leap years.
    (1583, 5, 1827,
     [[[1707, 1826], [0, 244]], [[245, 610]], [[1341, 1705]]],
     ["2 January-30 April 1588 with May-December 1583", "calendar 1584", "calendar 1587"]),
    # Twenty years, five of them leap years; more years than the twelve of
    # the sample's wetness table.
    (2000, 20, 7305,
     [[[7185, 7304], [0, 244]], [[245, 609]], [[1340, 1705]]],
     ["2 January-30 April 2020 with May-December 2000", "calendar 2001", "calendar 2004"]),
    # The latest first year, the fewest years: the period runs past the year
    # 9999; 10000 is a leap year (divisible by 400).
    (9999, 2, 731,
     [[[611, 730], [0, 244]], [[245, 610]], [[245, 610]]],
     ["1 January-30 April 10001 with May-December 9999", "calendar 10000", "calendar 10000"]),
]


def hydrological_year_starts(first_year, years):
    """Day index of 1 May of each year of the period, and the day after it."""
    starts = [0]
    for k in range(1, years + 1):
        year = first_year + k
        leap = (year % 4 == 0 and year % 100 != 0) or year % 400 == 0
        starts.append(starts[-1] + (366 if leap else 365))
    return starts


class GeneratorTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.temp = tempfile.TemporaryDirectory()
        root = Path(cls.temp.name)
        cls.sample_copy = root / "sample"
        cls.folders = {(y, n): root / f"{y}_{n}" for y, n, *_ in PERIODS}
        runs = [(cls.sample_copy,)] + [
            ("--first-year", y, "--years", n, folder) for (y, n), folder in cls.folders.items()]
        with ThreadPoolExecutor(len(runs)) as pool:
            cls.runs = dict(zip([None, *cls.folders], pool.map(lambda a: generate(*a), runs)))

    @classmethod
    def tearDownClass(cls):
        cls.temp.cleanup()

    def test_without_options_writes_the_sample_set_byte_for_byte(self):
        run = self.runs[None]
        self.assertEqual(run.returncode, 0, run.stderr)
        names = sorted(p.name for p in SAMPLE.iterdir())
        self.assertIn("cascade.toml", names)
        self.assertEqual(sorted(p.name for p in self.sample_copy.iterdir()), names)
        for name in names:
            with self.subTest(file=name):
                self.assertTrue((self.sample_copy / name).read_bytes() == (SAMPLE / name).read_bytes(),
                                f"{name} differs from data/sample/{name}")

    def test_a_period_has_its_days_and_the_station_curves_of_the_sample(self):
        for first_year, years, days, _, _ in PERIODS:
            with self.subTest(first_year=first_year, years=years):
                run = self.runs[(first_year, years)]
                self.assertEqual(run.returncode, 0, run.stderr)
                folder = self.folders[(first_year, years)]
                self.assertEqual(sorted(p.name for p in folder.iterdir()),
                                 sorted(p.name for p in SAMPLE.iterdir()))
                for name in STATION_CURVES + ["xinput.txt"]:
                    self.assertEqual((folder / name).read_bytes(), (SAMPLE / name).read_bytes(),
                                     name)
                # (file, rows, columns): the market series carry one value more.
                for name, rows, columns in [("qintenday.txt", days, 1),
                                            ("intervalflow.txt", days, 2),
                                            ("COR_PRICE.txt", days, 6),
                                            ("SX.txt", days + 1, 1), ("GZB.txt", days + 1, 1)]:
                    table = read_table(folder / name)
                    self.assertEqual(len(table), rows, name)
                    self.assertEqual({len(row) for row in table}, {columns}, name)
                    self.assertTrue(all(math.isfinite(v) for row in table for v in row), name)

    def test_says_in_one_line_what_it_wrote_and_what_xinput_txt_is(self):
        for first_year, years, days, _, _ in PERIODS:
            with self.subTest(first_year=first_year, years=years):
                run = self.runs[(first_year, years)]
                self.assertEqual(run.stdout,
                                 f"Wrote {years} years from 1 May {first_year} to 30 April "
                                 f"{first_year + years} ({days} days) into "
                                 f"{self.folders[(first_year, years)]}: 17 data files, "
                                 "cascade.toml, and xinput.txt with the sample rule (remove it, "
                                 "or give rulepick --force, to write your own choice there)\n")
        self.assertIn("12 years from 1 May 2008 to 30 April 2020 (4383 days)",
                      self.runs[None].stdout)

    def test_flows_and_market_series_stay_in_the_ranges_of_the_sample(self):
        for first_year, years, days, _, _ in PERIODS:
            with self.subTest(first_year=first_year, years=years):
                folder = self.folders[(first_year, years)]
                inflow = [row[0] for row in read_table(folder / "qintenday.txt")]
                local = read_table(folder / "intervalflow.txt")
                self.assertTrue(all(20.0 < q < 30000.0 for q in inflow))
                self.assertTrue(all(0.0 <= q < 4000.0 for row in local for q in row))
                self.assertTrue(all(1.0 < v < 7.0 for [v] in read_table(folder / "SX.txt")))
                self.assertTrue(all(-6.0 < v < 4.0 for [v] in read_table(folder / "GZB.txt")))
                prices = read_table(folder / "COR_PRICE.txt")
                self.assertTrue(all(0.05 <= p < 0.6 for row in prices for p in row))

                # Each hydrological year by its dates: July (days 61 to 91
                # after 1 May) is wet, February (days 276 to 303) dry; the
                # year's mean is that of a year between drought and flood
                # (the sample's run from about 440 to 1620 m3/s).
                starts = hydrological_year_starts(first_year, years)
                for k in range(years):
                    year = inflow[starts[k]:starts[k + 1]]
                    july = sum(year[61:92]) / 31
                    february = sum(year[276:304]) / 28
                    self.assertGreater(july, 3 * february, f"year {k}")
                    self.assertTrue(300 < sum(year) / len(year) < 2200, f"year {k}")

    def test_cascade_toml_holds_the_period_and_its_typical_years(self):
        sample_text = (SAMPLE / "cascade.toml").read_text()
        for first_year, years, days, typical, comments in PERIODS:
            with self.subTest(first_year=first_year, years=years):
                text = (self.folders[(first_year, years)] / "cascade.toml").read_text()
                period = tomllib.loads(text)["period"]
                self.assertEqual(period, {"first_year": first_year, "years": years,
                                          "typical_years": typical})
                self.assertEqual(typical_year_comments(text), comments)
                spans = [span for year in typical for span in year]
                self.assertTrue(all(0 <= a <= b < days for a, b in spans), spans)
                self.assertEqual(without_period(text), without_period(sample_text))

    def test_bad_command_lines_are_refused_in_one_line(self):
        with tempfile.TemporaryDirectory() as temp:
            temp = Path(temp)
            # A copy of the generator, so that a refusal that failed would
            # write beside the copy and not into data/sample.
            (temp / "data").mkdir()
            generator = temp / "data" / GENERATOR.name
            shutil.copy(GENERATOR, generator)
            (temp / "a_file").write_text("")
            out = temp / "out"
            # (arguments, exit status, words that the message must hold)
            cases = [
                (["--years", "1", out], 2, ["--years", "1"]),
                (["--years", "201", out], 2, ["--years", "201"]),
                (["--years", "twelve", out], 2, ["--years", "twelve"]),
                (["--first-year", "1582", out], 2, ["--first-year", "1582"]),
                (["--first-year", "10000", out], 2, ["--first-year", "10000"]),
                (["--first-year", "2008.5", out], 2, ["--first-year", "2008.5"]),
                (["--years", "3"], 2, ["output folder"]),
                ([temp / "a_file" / "set"], 1, [str(temp / "a_file")]),
            ]
            for arguments, status, words in cases:
                with self.subTest(arguments=[str(a) for a in arguments]):
                    run = generate(*arguments, generator=generator)
                    self.assertEqual(run.returncode, status, run.stderr)
                    self.assertEqual(run.stdout, "")
                    self.assertEqual(len(run.stderr.splitlines()), 1, run.stderr)
                    for word in words:
                        self.assertIn(word, run.stderr)
                    self.assertFalse(out.exists())
                    self.assertFalse((temp / "data" / "sample").exists())


if __name__ == "__main__":
    unittest.main()
