"""The Python module against ruleeval, bit for bit, and its refusals."""
import locale
import os
import subprocess
import sys
import tempfile
import threading
import unittest
from pathlib import Path

import numpy as np

import cascade_rules

SAMPLE = Path(os.environ["CASCADE_SAMPLE_DATA"])
RULEEVAL = os.environ["CASCADE_RULEEVAL"]
RULEROBUST = os.environ["CASCADE_RULEROBUST"]
RULEOPT = os.environ["CASCADE_RULEOPT"]
EXAMPLE = os.environ["CASCADE_DEAP_EXAMPLE"]


def random_rules(count, seed):
    rules = np.random.default_rng(seed).random((count, cascade_rules.GENE_COUNT))
    rules[rules < 0.03] = 0.0
    rules[rules > 0.97] = 1.0
    return rules


def ruleeval(rules, *options):
    text = "".join(" ".join(repr(float(g)) for g in rule) + "\n" for rule in rules)
    run = subprocess.run([RULEEVAL, "--data", str(SAMPLE), *options], input=text,
                         capture_output=True, text=True, check=True)
    return np.array([[float(v) for v in line.split()] for line in run.stdout.splitlines()])


def same_bits(a, b):
    return a.shape == b.shape and a.dtype == b.dtype and a.tobytes() == b.tobytes()


class ModelTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.model = cascade_rules.Model(SAMPLE, threads=2)

    def test_objectives_equal_ruleeval_bit_for_bit(self):
        rules = random_rules(24, 11)
        self.assertTrue(same_bits(self.model.evaluate(rules), ruleeval(rules)))
        single = cascade_rules.Model(str(SAMPLE), threads=1)
        self.assertTrue(same_bits(single.evaluate(rules), self.model.evaluate(rules)))

    def test_detail_equals_ruleeval_detail(self):
        rules = random_rules(6, 12)
        detail = self.model.evaluate_detail(rules)
        line = ruleeval(rules, "--detail")
        self.assertTrue(same_bits(detail["objectives"], line[:, 0:3]))
        self.assertTrue(same_bits(detail["guarantee_rate"][:, 0], line[:, 3]))
        self.assertTrue(same_bits(detail["spill_rate"][:, 0], line[:, 4]))
        self.assertTrue(same_bits(detail["revenue"], line[:, 5:11]))
        self.assertTrue(same_bits(detail["objectives"], self.model.evaluate(rules)))

    def test_lists_and_integer_arrays_are_taken_as_numbers(self):
        rules = [[0] * 48, [1] * 48]
        self.assertTrue(same_bits(self.model.evaluate(rules),
                                  self.model.evaluate(np.array(rules, dtype=float))))
        self.assertEqual(self.model.evaluate(np.zeros((0, 48))).shape, (0, 3))

    def test_threads_of_python_evaluate_side_by_side(self):
        rules = random_rules(8, 13)
        record = self.model.synthetic_inflows(seed=2)
        calls = [lambda: self.model.evaluate(rules),
                 lambda: self.model.evaluate_detail(rules),
                 lambda: self.model.evaluate(rules, inflows=record),
                 lambda: self.model.evaluate_detail(rules, inflows=record)]
        expected = [call() for call in calls]
        results = [None] * 8

        def run(i):
            results[i] = calls[i % len(calls)]()

        threads = [threading.Thread(target=run, args=(i,)) for i in range(len(results))]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        for i, r in enumerate(results):
            e = expected[i % len(calls)]
            if isinstance(e, dict):
                for key, values in e.items():
                    self.assertTrue(same_bits(r[key], values), key)
            else:
                self.assertTrue(same_bits(r, e))

    def test_malformed_genes_raise_value_error(self):
        good = random_rules(2, 14)
        above = good.copy()
        above[1, 5] = 1.5
        nan = good.copy()
        nan[0, 0] = np.nan
        cases = [
            ("one rule as a flat array", good[0], "genes must have shape (n, 48), found shape (48,)"),
            ("47 genes", good[:, :47], "genes must have shape (n, 48), found shape (2, 47)"),
            ("three dimensions", good.reshape(2, 48, 1), "found shape (2, 48, 1)"),
            ("gene above one", above, "rule 2 (row 1), gene 5: 1.5 lies outside [0, 1]"),
            ("NaN", nan, "rule 1 (row 0), gene 0: nan lies outside [0, 1]"),
            ("text", [["a"] * 48], "genes must be an array of numbers of shape (n, 48)"),
            ("ragged rows", [[0.5] * 48, [0.5] * 47], "genes must"),
        ]
        for what, genes, words in cases:
            for evaluate in (self.model.evaluate, self.model.evaluate_detail):
                with self.subTest(what=what, function=evaluate.__name__):
                    with self.assertRaises(ValueError) as raised:
                        evaluate(genes)
                    self.assertIn(words, str(raised.exception))

    def test_float_and_integer_arrays_are_evaluated_as_their_values(self):
        rules = random_rules(3, 15)
        corners = (rules > 0.5).astype(np.int64)
        read_only = rules.copy()
        read_only.setflags(write=False)
        wide = np.repeat(rules, 2, axis=1)

        class ArrayLike:
            def __array__(self, dtype=None, copy=None):
                return rules

        cases = [
            ("float32", rules.astype(np.float32)),
            ("float16", rules.astype(np.float16)),
            ("longdouble", rules.astype(np.longdouble)),
            ("big-endian float64", rules.astype(">f8")),
            ("Fortran order", np.asfortranarray(rules)),
            ("read-only", read_only),
            ("every other column", wide[:, ::2]),
            ("rows and genes reversed", rules[::-1, ::-1]),
            ("transposed", np.ascontiguousarray(rules.T).T),
            ("one rule broadcast", np.broadcast_to(rules[0], (3, 48))),
            ("one gene broadcast", np.broadcast_to(np.float32(0.25), (3, 48))),
            ("broadcast_arrays", np.broadcast_arrays(rules[:1], np.zeros((3, 1)))[0]),
            ("memoryview", memoryview(rules)),
            ("__array__", ArrayLike()),
            ("list of floats", rules.tolist()),
            ("tuple of row arrays", tuple(rules)),
            ("int8", corners.astype(np.int8)),
            ("uint64", corners.astype(np.uint64)),
            ("list of ints", corners.tolist()),
        ]
        for what, genes in cases:
            expected = self.model.evaluate(np.array(genes, dtype=np.float64))
            for evaluate in (self.model.evaluate, self.model.evaluate_detail):
                with self.subTest(what=what, function=evaluate.__name__):
                    result = evaluate(genes)
                    if isinstance(result, dict):
                        result = result["objectives"]
                    self.assertTrue(same_bits(result, expected))

    def test_more_rules_than_memory_holds_raise_memory_error_with_one_line(self):
        # A broadcast costs NumPy nothing, whatever its length; its rules need
        # 384 bytes each. The shape is checked before any memory is asked for.
        many = np.broadcast_to(0.5, (10**15, 48))
        for call in (self.model.evaluate, self.model.evaluate_detail):
            with self.subTest(function=call.__name__):
                with self.assertRaises(MemoryError) as raised:
                    call(many)
                self.assertEqual(str(raised.exception), "genes: 1000000000000000 rules need "
                                 "384000000 GB of memory, more than can be had")
                with self.assertRaises(ValueError) as raised:
                    call(np.broadcast_to(0.5, (10**15, 47)))
                self.assertEqual(str(raised.exception),
                                 "genes must have shape (n, 48), found shape (1000000000000000, 47)")
        inflows = dict(self.model.historical_inflows(),
                       inflow_1=np.broadcast_to(np.float32(1), (10**17,)))
        with self.assertRaises(MemoryError) as raised:
            self.model.evaluate(random_rules(1, 17), inflows=inflows)
        self.assertNotIn("\n", str(raised.exception))

    def test_arrays_of_other_kinds_than_real_numbers_raise_value_error(self):
        rules = random_rules(2, 16)
        mask = np.zeros(rules.shape, dtype=bool)
        mask[0, 3] = True
        cases = [
            ("complex", rules.astype(np.complex128), "not of dtype complex128"),
            ("complex without imaginary part", rules + 0j, "not of dtype complex128"),
            ("list of complex", [[0.5 + 0j] * 48], "not of dtype complex128"),
            ("text", rules.astype(str), "not of dtype <U"),
            ("bytes", rules.astype(bytes), "not of dtype |S"),
            ("bool", rules > 0.5, "not of dtype bool"),
            ("list of bools", [[True] * 48], "not of dtype bool"),
            ("datetime", np.zeros((2, 48), dtype="datetime64[D]"), "not of dtype datetime64[D]"),
            ("timedelta", np.zeros((2, 48), dtype="timedelta64[s]"), "not of dtype timedelta64[s]"),
            ("object", rules.astype(object), "not of dtype object"),
            ("list holding None", [[None] * 48], "not of dtype object"),
            ("structured", np.zeros((2, 48), dtype=[("gene", np.float64)]),
             "not of dtype [('gene', '<f8')]"),
            ("masked", np.ma.masked_array(rules, mask=mask), "not a masked array"),
            ("masked, nothing masked", np.ma.masked_array(rules), "not a masked array"),
        ]
        for what, genes, words in cases:
            for evaluate in (self.model.evaluate, self.model.evaluate_detail):
                with self.subTest(what=what, function=evaluate.__name__):
                    with self.assertRaises(ValueError) as raised:
                        evaluate(genes)
                    self.assertIn("genes must be an array of numbers of shape (n, 48), " + words,
                                  str(raised.exception))


class DataSetTest(unittest.TestCase):
    def copy_sample(self, folder):
        for f in SAMPLE.iterdir():
            (Path(folder) / f.name).write_bytes(f.read_bytes())

    def test_missing_file_raises_with_the_programs_words_and_the_folder(self):
        with tempfile.TemporaryDirectory() as folder:
            self.copy_sample(folder)
            os.remove(Path(folder) / "intervalflow.txt")
            with self.assertRaises(FileNotFoundError) as raised:
                cascade_rules.Model(folder)
            message = str(raised.exception)
            self.assertTrue(message.startswith("The interval.txt can not be opened!\n"))
            self.assertIn("No intervalflow.txt in " + str(Path(folder).resolve()), message)
            # The folder holds the rest of the data set: the message says what it lacks.
            self.assertIn(": it holds 15 of the 16 files of a data set but not intervalflow.txt",
                          message)
            self.assertNotIn("--data", message)
            with tempfile.TemporaryDirectory() as empty:
                with self.assertRaises(FileNotFoundError) as raised:
                    cascade_rules.Model(empty)
                self.assertIn(", nor any other file of a data set: give that folder to "
                              "cascade_rules.Model.", str(raised.exception))

    def test_a_data_file_that_is_a_fifo_raises_os_error_without_blocking(self):
        with tempfile.TemporaryDirectory() as folder:
            self.copy_sample(folder)
            path = Path(folder) / "qintenday.txt"
            os.remove(path)
            os.mkfifo(path)
            with self.assertRaises(OSError) as raised:
                cascade_rules.Model(folder)
            self.assertIs(type(raised.exception), OSError)
            self.assertEqual(str(raised.exception),
                             "The qintenday.txt can not be opened: it is a FIFO, not a regular file")

    def test_a_data_file_that_links_to_itself_raises_os_error_with_the_systems_reason(self):
        with tempfile.TemporaryDirectory() as folder:
            self.copy_sample(folder)
            path = Path(folder) / "GZB.txt"
            os.remove(path)
            os.symlink(path.name, path)
            with self.assertRaises(OSError) as raised:
                cascade_rules.Model(folder)
            self.assertIs(type(raised.exception), OSError)
            self.assertEqual(str(raised.exception),
                             "The GZB.txt can not be opened: Too many levels of symbolic links")

    def test_bad_value_raises_value_error_naming_row_and_column(self):
        with tempfile.TemporaryDirectory() as folder:
            self.copy_sample(folder)
            path = Path(folder) / "qintenday.txt"
            lines = path.read_text().splitlines()
            lines[9] = "inf"
            path.write_text("\n".join(lines) + "\n")
            with self.assertRaises(ValueError) as raised:
                cascade_rules.Model(folder)
            self.assertEqual(str(raised.exception),
                             'qintenday.txt: row 10, column 1 holds "inf", which is not a finite number')

    def test_objectives_that_are_not_numbers_raise_value_error_naming_the_rule(self):
        # 1e308 is finite, so the data set loads, but it drives the model out
        # of range: no NaN may come back as a result.
        with tempfile.TemporaryDirectory() as folder:
            self.copy_sample(folder)
            path = Path(folder) / "intervalflow.txt"
            lines = path.read_text().splitlines()
            lines[99] = "1e308\t1e308"
            path.write_text("\n".join(lines) + "\n")
            model = cascade_rules.Model(folder, threads=2)
            for evaluate in (model.evaluate, model.evaluate_detail):
                with self.subTest(function=evaluate.__name__):
                    with self.assertRaises(ValueError) as raised:
                        evaluate(random_rules(3, 15))
                    self.assertEqual(str(raised.exception),
                                     "rule 1 (row 0) has an objective that is not a number: the "
                                     "data set drives the model out of range; run rulecheck on it")


def copy_with_series(folder, inflows):
    """A copy of the sample with the given series, every value with 17
    significant digits, so that the folder reads back as the very doubles."""
    for f in SAMPLE.iterdir():
        (Path(folder) / f.name).write_bytes(f.read_bytes())
    column = lambda values: "".join(f"{v:.17g}\n" for v in values)
    (Path(folder) / "qintenday.txt").write_text(column(inflows["inflow_1"]))
    pairs = zip(inflows["local_inflow_2"], inflows["local_inflow_3"])
    rows = "".join(f"{a:.17g}\t{b:.17g}\n" for a, b in pairs)
    (Path(folder) / "intervalflow.txt").write_text(rows)
    (Path(folder) / "SX.txt").write_text(column(inflows["sx"]))
    (Path(folder) / "GZB.txt").write_text(column(inflows["gzb"]))


class InflowsTest(unittest.TestCase):
    FLOWS = ("inflow_1", "local_inflow_2", "local_inflow_3")

    @classmethod
    def setUpClass(cls):
        cls.model = cascade_rules.Model(SAMPLE, threads=2)
        cls.historical = cls.model.historical_inflows()
        cls.rules = random_rules(6, 31)

    def assert_evaluates_as(self, model, inflows, expected):
        """model on the inflows gives the objectives and detail of model
        `expected` on its own data set, bit for bit."""
        self.assertTrue(same_bits(model.evaluate(self.rules, inflows=inflows),
                                  expected.evaluate(self.rules)))
        detail = model.evaluate_detail(self.rules, inflows=inflows)
        for key, values in expected.evaluate_detail(self.rules).items():
            self.assertTrue(same_bits(detail[key], values), key)

    def test_the_historical_inflows_are_the_data_files_and_evaluate_as_the_data_set(self):
        h = self.historical
        columns = {"inflow_1": np.loadtxt(SAMPLE / "qintenday.txt"),
                   "local_inflow_2": np.loadtxt(SAMPLE / "intervalflow.txt")[:, 0],
                   "local_inflow_3": np.loadtxt(SAMPLE / "intervalflow.txt")[:, 1],
                   "sx": np.loadtxt(SAMPLE / "SX.txt"), "gzb": np.loadtxt(SAMPLE / "GZB.txt")}
        self.assertEqual(list(h), list(columns))
        for key, values in columns.items():
            self.assertTrue(same_bits(h[key], values), key)
        flows_only = {key: h[key] for key in self.FLOWS}
        for inflows in (h, flows_only):
            with self.subTest(keys=list(inflows)):
                self.assert_evaluates_as(self.model, inflows, self.model)

    def test_records_evaluate_as_a_data_folder_holding_them(self):
        # Made here, by the module's two methods and by a generator of the
        # user's own (float32 lists); the market series given or left out.
        bootstrap = self.model.synthetic_inflows("bootstrap", seed=7, index=3)
        generated = self.model.synthetic_inflows("generator", seed=7, inflow_scale=0.9,
                                                 spread=1.2)
        own = {key: (self.historical[key] * np.float32(1.1)).astype(np.float32).tolist()
               for key in self.FLOWS}
        cases = [("bootstrap, every series", bootstrap),
                 ("generator, the flows alone",
                  {key: generated[key] for key in self.FLOWS}),
                 ("own generator's float32 lists", own)]
        single = cascade_rules.Model(SAMPLE, threads=1)
        for what, inflows in cases:
            with self.subTest(what=what), tempfile.TemporaryDirectory() as folder:
                series = {key: np.asarray(inflows.get(key, self.historical[key]), dtype=np.float64)
                          for key in self.historical}
                copy_with_series(folder, series)
                in_folder = cascade_rules.Model(folder, threads=2)
                self.assertFalse(same_bits(in_folder.evaluate(self.rules),
                                           self.model.evaluate(self.rules)))
                self.assert_evaluates_as(self.model, inflows, in_folder)
                self.assert_evaluates_as(single, inflows, in_folder)

    def test_a_record_depends_on_its_settings_alone(self):
        made = self.model.synthetic_inflows("generator", seed=5, index=3)
        listed = cascade_rules.Model(SAMPLE, threads=1).synthetic_inflows(
            "generator", seed=5, index=1, count=4)
        self.assertEqual(len(listed), 4)
        for key in made:
            self.assertTrue(same_bits(made[key], listed[2][key]), key)
        for other in (dict(method="generator", seed=6, index=3),
                      dict(method="generator", seed=5, index=2),
                      dict(method="bootstrap", seed=5, index=3)):
            with self.subTest(**other):
                self.assertFalse(same_bits(self.model.synthetic_inflows(**other)["inflow_1"],
                                           made["inflow_1"]))
        # Whole years drawn, then every flow ten per cent lower: the prices stay.
        plain = self.model.synthetic_inflows(seed=9)
        drier = self.model.synthetic_inflows(seed=9, inflow_scale=0.9)
        for key in plain:
            scale = 0.9 if key in self.FLOWS else 1.0
            self.assertTrue(same_bits(drier[key], plain[key] * scale), key)

    def test_inflows_that_do_not_fit_the_period_raise_value_error(self):
        h = self.historical

        def changed(key, day, value):
            series = h[key].copy()
            series[day] = value
            return dict(h, **{key: series})

        keys = "the keys are inflow_1, local_inflow_2 and local_inflow_3, and optionally sx and gzb"
        one_dimensional = 'inflows["inflow_1"] must be a one-dimensional array of numbers, '
        cases = [
            ("a day short", dict(h, inflow_1=h["inflow_1"][:-1]),
             "inflows: inflow_1 holds 4382 values, the period needs 4383"),
            ("a price series as long as the flows", dict(h, gzb=h["gzb"][:-1]),
             "inflows: gzb holds 4383 values, the period needs 4384"),
            ("NaN", changed("local_inflow_3", 9, np.nan),
             "inflows: local_inflow_3 day 10 is not a finite number"),
            ("infinite price", changed("sx", 0, np.inf),
             "inflows: sx day 1 is not a finite number"),
            ("negative flow", changed("local_inflow_2", 4, -2.5),
             "inflows: local_inflow_2 day 5 is a negative flow (-2.5)"),
            ("a flow left out", {key: h[key] for key in ("inflow_1", "local_inflow_2")},
             "inflows lacks local_inflow_3; " + keys),
            ("a misspelt key", dict(h, inflow1=h["inflow_1"]),
             "inflows holds the key 'inflow1'; " + keys),
            ("a column", dict(h, inflow_1=h["inflow_1"].reshape(-1, 1)),
             one_dimensional + "found shape (4383, 1)"),
            ("complex", dict(h, inflow_1=h["inflow_1"] + 0j),
             one_dimensional + "not of dtype complex128"),
            ("a list of arrays", list(h.values()),
             "inflows must be a dict of arrays with the keys inflow_1, local_inflow_2 and "
             "local_inflow_3, and optionally sx and gzb, not of type list"),
        ]
        for what, inflows, message in cases:
            for evaluate in (self.model.evaluate, self.model.evaluate_detail):
                with self.subTest(what=what, function=evaluate.__name__):
                    with self.assertRaises(ValueError) as raised:
                        evaluate(self.rules, inflows=inflows)
                    self.assertEqual(str(raised.exception), message)

    def test_settings_that_make_no_record_raise_value_error(self):
        seeds = "seed must be from 0 to 18446744073709551615, not "
        cases = [
            (dict(method="weather"), 'method must be "bootstrap" or "generator", not "weather"'),
            (dict(method="gen\nerator"), 'method must be "bootstrap" or "generator", not "gen?erator"'),
            (dict(method=5), 'method must be "bootstrap" or "generator", not of type int'),
            (dict(inflow_scale=0.0), "the inflow scale must be a positive number"),
            (dict(method="generator", spread=np.nan), "the spread must be a number of at least 0"),
            (dict(inflow_scale="0.9"), "inflow_scale must be a number, not of type str"),
            (dict(spread=None), "spread must be a number, not of type NoneType"),
            (dict(spread=True), "spread must be a number, not of type bool"),
            (dict(inflow_scale=10**400), "inflow_scale must be a number, not an integer beyond "
                                         "the range of floats"),
            (dict(seed=-1), seeds + "-1"),
            (dict(seed=2**64), seeds + "18446744073709551616"),
            (dict(seed=10**100), seeds + "1" + "0" * 39 + "..."),
            (dict(seed=1.0), "seed must be an integer, not of type float"),
            (dict(seed="1"), "seed must be an integer, not of type str"),
            (dict(seed=True), "seed must be an integer, not of type bool"),
            (dict(seed=np.int8(-3)), seeds + "-3"),
            (dict(index=-1), "index must be from 0 to 2147483647, not -1"),
            (dict(index=2**31), "index must be from 0 to 2147483647, not 2147483648"),
            (dict(index=np.float64(2)), "index must be an integer, not of type float64"),
            (dict(index=2, count=-1), "count must be from 0 to 2147483646 for index 2, not -1"),
            (dict(index=1, count=2**31), "count must be from 0 to 2147483647 for index 1, "
                                         "not 2147483648"),
            (dict(count=2**31 + 1), "count must be from 0 to 2147483648 for index 0, "
                                    "not 2147483649"),
            (dict(count=2.0), "count must be an integer, not of type float"),
        ]
        for settings, message in cases:
            with self.subTest(**settings):
                with self.assertRaises(ValueError) as raised:
                    self.model.synthetic_inflows(**settings)
                self.assertEqual(str(raised.exception), message)
        # Refused before any record is made, not ended by the system.
        with self.assertRaises(MemoryError) as raised:
            self.model.synthetic_inflows(count=2**31)
        self.assertRegex(str(raised.exception), r"^count: 2147483648 records need \d+ GB of "
                                                r"memory, more than this machine's \d+ GB$")

    def test_numpy_integers_and_floats_serve_as_settings(self):
        plain = self.model.synthetic_inflows("generator", seed=2**64 - 1, index=3, count=1,
                                             inflow_scale=0.9, spread=1)
        numpy = self.model.synthetic_inflows(np.str_("generator"), seed=np.uint64(2**64 - 1),
                                             index=np.int32(3), count=np.int64(1),
                                             inflow_scale=np.float64(0.9),
                                             spread=np.int8(1))
        for key in plain[0]:
            self.assertTrue(same_bits(plain[0][key], numpy[0][key]), key)


class DescriptionTest(unittest.TestCase):
    GENERATOR = Path(__file__).resolve().parents[2] / "data" / "make_sample_data.py"

    def test_describe_gives_the_folders_cascade_toml_or_the_built_in_numbers(self):
        with tempfile.TemporaryDirectory() as folder:
            DataSetTest.copy_sample(self, folder)
            described = cascade_rules.Model(folder, threads=1).describe()
            os.remove(Path(folder) / "cascade.toml")
            built_in = cascade_rules.Model(folder, threads=1).describe()
        self.assertEqual(described["source"], str(Path(folder) / "cascade.toml"))
        self.assertEqual(len(described["checksum"]), 8)
        self.assertEqual((built_in["source"], built_in["checksum"]), ("built-in", ""))
        for d in (described, built_in):
            self.assertEqual(d["period"], {"first_year": 2008, "years": 12, "days": 4383,
                                           "typical_years": [[(4263, 4382), (0, 244)],
                                                             [(245, 609)], [(1340, 1705)]]})
            self.assertEqual(d["market"]["firm_output"], 617.5)
            self.assertEqual([s["demand_level"] for s in d["scenario"]],
                             [5.175, 5.625, 6.075, 6.525, 6.9750000000000005, 7.425000000000001])
            self.assertEqual(d["reservoir2"]["may_sep"], {"upper_level": 193.6, "lower_level": 170.0})
            self.assertEqual(d["reservoir1"]["zone_solver"][0],
                             {"target": 1600.0, "tolerance": 0.01, "upper_start": 5000.0})
            self.assertEqual(d["reservoir2"]["curve"][1]["level_high"], [200.0, 194.9, 200.0])
            self.assertNotIn("zone_solver", d["reservoir3"])
        for key in ("period", "market", "scenario", "solver", "reservoir1", "reservoir2",
                    "reservoir3"):
            self.assertEqual(described[key], built_in[key], key)

    def test_another_period_evaluates_as_ruleeval_does_on_it(self):
        with tempfile.TemporaryDirectory() as folder:
            subprocess.run([sys.executable, str(self.GENERATOR), "--years", "3", "--first-year",
                            "2008", folder], check=True, capture_output=True)
            model = cascade_rules.Model(folder, threads=2)
            self.assertEqual(model.describe()["period"]["days"], 1095)
            rules = random_rules(5, 23)
            text = "".join(" ".join(repr(float(g)) for g in rule) + "\n" for rule in rules)
            run = subprocess.run([RULEEVAL, "--data", folder], input=text, capture_output=True,
                                 text=True, check=True)
            expected = np.array([[float(v) for v in line.split()]
                                 for line in run.stdout.splitlines()])
            self.assertTrue(same_bits(model.evaluate(rules), expected))
            self.assertEqual(model.evaluate_detail(rules)["revenue"].shape, (5, 6))

    def test_a_bad_description_raises_value_error_naming_the_key(self):
        with tempfile.TemporaryDirectory() as folder:
            DataSetTest.copy_sample(self, folder)
            path = Path(folder) / "cascade.toml"
            path.write_text(path.read_text().replace("firm_output = 617.5", "firm_output = -1"))
            with self.assertRaises(ValueError) as raised:
                cascade_rules.Model(folder)
            self.assertTrue(str(raised.exception).startswith("cascade.toml: market.firm_output -1"),
                            str(raised.exception))


class ThreadCountTest(unittest.TestCase):
    def test_a_thread_count_beyond_the_programs_limit_is_refused(self):
        for threads in (-1, cascade_rules.MAX_THREADS + 1, 100000, 2**31, 2**63, np.int64(-2)):
            with self.subTest(threads=threads):
                with self.assertRaises(ValueError) as raised:
                    cascade_rules.Model(SAMPLE, threads=threads)
                self.assertEqual(str(raised.exception),
                                 "threads must be 0 (every hardware thread) or from 1 to "
                                 f"{cascade_rules.MAX_THREADS}, not {threads}")
        for threads, kind in ((1.5, "float"), ("2", "str"), (None, "NoneType"), (False, "bool")):
            with self.subTest(threads=threads):
                with self.assertRaises(ValueError) as raised:
                    cascade_rules.Model(SAMPLE, threads=threads)
                self.assertEqual(str(raised.exception),
                                 f"threads must be an integer, not of type {kind}")
        self.assertEqual(cascade_rules.Model(SAMPLE, threads=np.uint8(3)).threads, 3)
        self.assertEqual(cascade_rules.MAX_THREADS, 1024)


class RecordsFileTest(unittest.TestCase):
    """The factors, features and met flags of a rulerobust run as arrays: the
    flags are the thresholds on the module's own evaluation of the records."""

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)
        self.dir = Path(self.folder.name)
        for f in SAMPLE.iterdir():
            if f.name != "xinput.txt":
                (self.dir / f.name).write_bytes(f.read_bytes())
        self.model = cascade_rules.Model(SAMPLE, threads=2)
        self.rules = random_rules(3, 17)
        self.model.write_result(self.dir / "My_NSGA2.txt", self.rules)

    def rulerobust(self, *options):
        subprocess.run([RULEROBUST, "--threads", "2", *options], cwd=self.dir,
                       capture_output=True, text=True, check=True)
        return cascade_rules.read_records(self.dir / "records.csv")

    def test_met_flags_are_the_thresholds_on_the_records(self):
        records = self.rulerobust("--records", "4", "--seed", "3", "--discover", "all",
                                  "--require", "revenue>=52")
        self.assertTrue(same_bits(records["record"], np.arange(1, 5)))
        self.assertEqual(sorted(records["met"]), [0, 1, 2])
        self.assertEqual(records["run"]["require"], "revenue>=52")
        flags = np.concatenate(list(records["met"].values()))
        self.assertTrue(flags.any() and not flags.all())  # records both met and missed
        self.assertEqual(records["run"]["vary"], "")
        for r in range(4):
            inflows = self.model.synthetic_inflows("bootstrap", seed=3, index=r)
            revenue = 200 - self.model.evaluate(self.rules, inflows=inflows)[:, 0]
            for position, met in records["met"].items():
                self.assertEqual(bool(met[r]), revenue[position] >= 52, (r, position))
            self.assertAlmostEqual(records["features"]["mean_sx"][r],
                                   inflows["sx"][:-1].mean(), places=9)
            self.assertAlmostEqual(records["features"]["mean_local_inflow_3"][r],
                                   inflows["local_inflow_3"].mean(), places=9)
        self.assertEqual(records["met"][0].dtype, np.bool_)
        for name, values in records["factors"].items():
            expected = 0.0 if name == "season_shift" else 1.0
            self.assertTrue((values == expected).all(), name)

    def test_varied_factors_come_as_arrays_within_their_ranges(self):
        records = self.rulerobust("--records", "6", "--vary",
                                  "season-shift=-10:10,market-level=0.9:1.1")
        self.assertEqual(records["met"], {})
        self.assertEqual(list(records["features"])[0], "mean_annual_inflow_1")
        shift, level = records["factors"]["season_shift"], records["factors"]["market_level"]
        self.assertEqual(shift.shape, (6,))
        self.assertTrue(((shift >= -10) & (shift <= 10) & (shift == np.round(shift))).all())
        self.assertTrue(((level >= 0.9) & (level < 1.1)).all())
        self.assertEqual(len(set(level)), 6)  # one stratum each

    def test_a_file_that_is_none_raises_with_the_readers_line(self):
        with self.assertRaises(FileNotFoundError) as missing:
            cascade_rules.read_records(self.dir / "records.csv")
        self.assertIn("records.csv", str(missing.exception))
        (self.dir / "records.csv").write_text("position,x\n")
        with self.assertRaises(ValueError) as other:
            cascade_rules.read_records(self.dir / "records.csv")
        self.assertEqual(str(other.exception),
                         f"{self.dir / 'records.csv'}: line 1: not a records file of rulerobust")


class RobustObjectivesTest(unittest.TestCase):
    """A rule's robust objectives on records made by the module equal those
    a robust search of ruleopt wrote for its front on the same records."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.fronts = {}
        for threads in (1, 2):
            run_dir = Path(cls.folder.name) / f"threads{threads}"
            run_dir.mkdir()
            for f in SAMPLE.iterdir():
                if f.name != "xinput.txt":
                    (run_dir / f.name).write_bytes(f.read_bytes())
            subprocess.run([RULEOPT, "--seed", "1", "--population", "8", "--generations", "2",
                            "--records", "3", "--threads", str(threads)], cwd=run_dir,
                           capture_output=True, text=True, check=True)
            cls.fronts[threads] = cls.exact_front(run_dir / "My_NSGA2.exact.csv")
        cls.model = cascade_rules.Model(SAMPLE, threads=2)
        run = cls.fronts[1][2]
        cls.records = cls.model.synthetic_inflows(run["method"], seed=int(run["records seed"]),
                                                  count=int(run["records"]))

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    @staticmethod
    def exact_front(path):
        """The shown values (f1, f2, f3), the genes and the '# key: value'
        lines of an exact file."""
        lines = path.read_text().splitlines()
        notes = dict(line[2:].split(": ", 1) for line in lines if line.startswith("# ")
                     and ": " in line and not line.startswith("# Exact"))
        rows = np.array([[float(v) for v in line.split(",")] for line in lines
                         if line and line[0].isdigit()])
        return rows[:, 1:4], rows[:, 4:], notes

    def test_objectives_equal_ruleopts_front_bit_for_bit(self):
        shown, genes, notes = self.fronts[1]
        self.assertEqual(notes["objectives"], "p10_revenue,p10_guarantee,p90_spill")
        self.assertEqual(len(self.records), 3)
        for search_threads in (1, 2):
            self.assertTrue(same_bits(self.fronts[search_threads][0], shown), search_threads)
        for threads in (1, 2):
            model = cascade_rules.Model(SAMPLE, threads=threads)
            found = model.robust_objectives(genes, self.records)
            self.assertEqual(found.shape, (len(genes), 3))
            # The file shows f1 = 200 - objective 1, f2 = 200 - objective 2, f3 = objective 3.
            as_shown = np.column_stack([200 - found[:, 0], 200 - found[:, 1], found[:, 2]])
            self.assertTrue(same_bits(as_shown, shown), threads)
        self.assertEqual(model.robust_objectives(genes[:0], self.records).shape, (0, 3))

    def test_other_measures_follow_the_records(self):
        _, genes, _ = self.fronts[1]
        found = self.model.robust_objectives(
            genes, self.records, objectives="share_meeting,historical_guarantee,worst_spill",
            require="revenue>=49")
        on_records = np.array([self.model.evaluate(genes, inflows=r) for r in self.records])
        revenue = 200 - on_records[:, :, 0]
        self.assertTrue(0 < (revenue >= 49).sum() < revenue.size)  # both met and missed
        share = (revenue >= 49).sum(axis=0) / len(self.records)
        self.assertTrue(same_bits(found[:, 0], 200 - share))
        self.assertTrue(np.allclose(found[:, 1], self.model.evaluate(genes)[:, 1],
                                    rtol=0, atol=1e-12))
        self.assertTrue(same_bits(found[:, 2], on_records[:, :, 2].max(axis=0)))

    def test_bad_arguments_raise_one_line(self):
        _, genes, _ = self.fronts[1]
        short = dict(self.records[0], inflow_1=self.records[0]["inflow_1"][:-1])
        cases = [
            ((genes, self.records), {"objectives": "p10_rain,p10_guarantee,p90_spill"},
             'objectives: "p10_rain" is not a measure of robustness.csv'),
            ((genes, self.records), {"objectives": "share_meeting,p10_guarantee,p90_spill"},
             "objectives: share_meeting needs require: it is the share"),
            ((genes, self.records), {"objectives": "p10_revenue,p10_guarantee"},
             "objectives: takes three measures"),
            ((genes, self.records), {"require": "revenue>>3"}, 'require: "revenue>>3" is not'),
            ((genes, self.records), {"objectives": 3}, "objectives must be a text, not of type int"),
            ((genes[:, :5], self.records), {},
             f"genes must have shape (n, 48), found shape ({len(genes)}, 5)"),
            ((genes, []), {}, "records must be a list of dicts of inflows, not an empty list"),
            ((genes, self.records[0]), {},
             "records must be a list of dicts of inflows, not of type dict"),
            ((genes, [self.records[0], short]), {},
             "records[1]: inflows: inflow_1 holds 4382 values, the period needs 4383"),
        ]
        for args, options, message in cases:
            with self.subTest(message=message):
                with self.assertRaises(ValueError) as raised:
                    self.model.robust_objectives(*args, **options)
                self.assertTrue(str(raised.exception).startswith(message), str(raised.exception))
                self.assertNotIn("\n", str(raised.exception))


class WriteResultTest(unittest.TestCase):
    def test_rules_written_read_back_as_a_search_result_with_every_bit(self):
        model = cascade_rules.Model(SAMPLE, threads=2)
        rules = random_rules(5, 3)
        with tempfile.TemporaryDirectory() as folder:
            result = Path(folder) / "front.txt"
            result.write_text("an earlier result")
            model.write_result(result, rules)
            text = result.read_text()
            self.assertTrue(text.startswith("Problem ZDT1\n"))
            self.assertEqual(text.count("generation situation:"), 5)
            exact = (Path(folder) / "front.exact.csv").read_text().splitlines()
            self.assertTrue(exact[1].startswith("# data set fingerprint: "))
            rows = np.array([[float(v) for v in line.split(",")] for line in exact[3:]])
            self.assertTrue(same_bits(rows[:, 4:], rules))
            found = model.evaluate(rules)
            shown = np.column_stack((200 - found[:, 0], 200 - found[:, 1], found[:, 2]))
            self.assertTrue(same_bits(rows[:, 1:4], shown))
            with self.assertRaises(ValueError):
                model.write_result(Path(folder) / "missing" / "front.txt", rules)


class HostLocaleTest(unittest.TestCase):
    """A Python program may set a locale with a decimal comma (German) or the
    dotted and dotless i (Turkish): the module still reads and writes numbers
    in the C form, as the programs do."""
    LOCALES = ("de_DE.UTF-8", "tr_TR.UTF-8")

    def run_model(self, folder):
        """What the module makes of the sample: its results, description,
        records and refusals, and the files it writes into `folder`."""
        model = cascade_rules.Model(SAMPLE, threads=2)
        rules = random_rules(4, 41)
        result = Path(folder) / "front.txt"
        model.write_result(result, rules)
        record = model.synthetic_inflows("generator", seed=3, inflow_scale=0.9)
        negative = dict(record, local_inflow_2=record["local_inflow_2"] - 1e6)
        with self.assertRaises(ValueError) as refused:
            model.evaluate(rules, inflows=negative)
        return {"objectives": model.evaluate(rules).tobytes(),
                "detail": {k: v.tobytes() for k, v in model.evaluate_detail(rules).items()},
                "on record": model.evaluate(rules, inflows=record).tobytes(),
                "record": {k: v.tobytes() for k, v in record.items()},
                "description": model.describe(),
                "refusal": str(refused.exception),
                "result file": result.read_bytes(),
                "exact file": (Path(folder) / "front.exact.csv").read_bytes()}

    def test_files_results_and_messages_under_a_host_locale_are_those_of_the_c_locale(self):
        before = locale.setlocale(locale.LC_ALL)
        try:
            with tempfile.TemporaryDirectory() as folder:
                in_c = self.run_model(folder)
            self.assertIn(b"\n0.", in_c["result file"])
            self.assertRegex(in_c["refusal"], r"is a negative flow \(-\d+\.\d+")
            for name in self.LOCALES:
                with self.subTest(locale=name):
                    try:
                        locale.setlocale(locale.LC_ALL, name)
                    except locale.Error:
                        self.skipTest(f"the locale {name} is not installed "
                                      "(scripts/setup.sh makes it)")
                    with tempfile.TemporaryDirectory() as folder:
                        in_host = self.run_model(folder)
                    locale.setlocale(locale.LC_ALL, before)
                    for key, value in in_c.items():
                        self.assertEqual(in_host[key], value, key)
        finally:
            locale.setlocale(locale.LC_ALL, before)


class WriteResultSparesTheInputsTest(unittest.TestCase):
    def test_a_path_naming_a_file_of_the_data_folder_is_refused_and_nothing_written(self):
        rules = random_rules(2, 4)
        with tempfile.TemporaryDirectory() as folder:
            data = Path(folder) / "data"
            data.mkdir()
            for file in SAMPLE.iterdir():
                (data / file.name).write_bytes(file.read_bytes())
            (Path(folder) / "link.txt").symlink_to(data / "SX.txt")
            model = cascade_rules.Model(data, threads=1)
            before = {f.name: f.read_bytes() for f in data.iterdir()}
            cases = [
                (data / "qintenday.txt", data / "qintenday.txt"),
                (data / "cascade.toml", data / "cascade.toml"),
                (data / "xinput.txt", data / "xinput.txt"),
                (data / ".." / "data" / "TGRZQ.txt", data / "TGRZQ.txt"),
                (Path(folder) / "link.txt", data / "SX.txt"),
            ]
            for path, replaced in cases:
                with self.subTest(path=str(path)):
                    with self.assertRaises(ValueError) as raised:
                        model.write_result(path, rules)
                    self.assertEqual(str(raised.exception),
                                     f'path "{path}" would replace {replaced}')
            self.assertEqual({f.name: f.read_bytes() for f in data.iterdir()}, before)


class DeapExampleTest(unittest.TestCase):
    def test_small_search_runs_and_prints_its_front(self):
        run = subprocess.run([sys.executable, EXAMPLE, "--data", str(SAMPLE), "--population", "8",
                              "--generations", "2", "--threads", "2", "--genes"],
                             capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stderr)
        lines = run.stdout.splitlines()
        self.assertEqual(lines[:2], ["generation 1: 16 evaluations", "generation 2: 24 evaluations"])
        self.assertTrue(lines[2].startswith("first front: "))
        front = np.array([[float(v) for v in line.split()] for line in lines[3:]])
        self.assertEqual(front.shape[1], 3 + 48)
        self.assertEqual(len(front), int(lines[2].split()[2]))
        model = cascade_rules.Model(SAMPLE, threads=1)
        self.assertTrue(same_bits(model.evaluate(front[:, 3:]), front[:, :3]))

    def test_writes_its_final_population_as_a_result_file(self):
        with tempfile.TemporaryDirectory() as folder:
            result = Path(folder) / "My_NSGA2.txt"
            run = subprocess.run([sys.executable, EXAMPLE, "--data", str(SAMPLE), "--population",
                                  "8", "--generations", "1", "--threads", "1", "--out",
                                  str(result)], capture_output=True, text=True)
            self.assertEqual(run.returncode, 0, run.stderr)
            self.assertEqual(result.read_text().count("generation situation:"), 8)
            self.assertTrue((Path(folder) / "My_NSGA2.exact.csv").exists())


if __name__ == "__main__":
    unittest.main()
