#include "robust_options.h"

#include <cstdint>
#include <limits>

#include "command_line.h"
#include "explore_run.h"
#include "message_text.h"
#include "output_clash.h"
#include "record_options.h"
#include "replacing_file.h"
#include "robustness_file.h"
#include "shared_options.h"
#include "text_number.h"

namespace cascade {

namespace {

const char* const ABOUT =
    "Tests every candidate of a search's result file on many synthetic inflow\n"
    "records: years that did not happen, but could have. Each record is as long\n"
    "as the data set's period and replaces its daily inflows (to reservoir 1 and\n"
    "the local inflows to reservoirs 2 and 3) and its two market series:\n"
    "  bootstrap  whole historical years (1 May to 30 April) drawn at random,\n"
    "             every series of a year together; a 29 February is dropped or\n"
    "             28 February repeated where a year lands in a slot of the other\n"
    "             length\n"
    "  generator  monthly flows drawn with each month's mean and spread of the\n"
    "             log flows and the months' correlation (also across the turn of\n"
    "             the year), spread over the days like a historical month of\n"
    "             similar volume (see docs/rulerobust.md)\n"
    "Record i of a seed is the same whatever the number of records, threads or\n"
    "MPI ranks, so a run can be repeated and extended.\n"
    "\n"
    "Writes robustness.csv beside the result file: one row per candidate with\n"
    "revenue, guarantee rate (%) and spill rate (%) on the historical record and,\n"
    "over the records, their mean, standard deviation, 10th and 90th percentiles,\n"
    "worst value, mean and largest regret (the shortfall against the best\n"
    "candidate of the same record) and, with --require, the share of records in\n"
    "which the candidate meets every threshold. rulereport shows it and\n"
    "rulepick --robust chooses by it.\n";

const char* const DETAILS =
    "Factors of --vary, FACTOR=LOW:HIGH, drawn per record by a Latin hypercube\n"
    "over the records (a record's factors depend on the seed and the number of\n"
    "records, never on threads or ranks):\n"
    "  inflow-scale  every inflow times the factor (on top of --inflow-scale)\n"
    "  season-shift  the inflows moved later by that many days (earlier when\n"
    "                negative), the record's last days coming round to its start\n"
    "  spread        each month's log flow moved from the month's mean by the\n"
    "                factor times its distance (on top of --spread)\n"
    "  market-level  both market series times the factor (above 1: more supply\n"
    "                from others, lower prices)\n"
    "With --vary or --discover, records.csv beside robustness.csv holds each\n"
    "record's factors and summary features. --discover also writes discovery.csv\n"
    "(the peeling trajectory of PRIM and the box of records where the candidate\n"
    "misses) and says in a paragraph where it misses and how the box was chosen.\n"
    "The discovery of one candidate runs that candidate alone and leaves\n"
    "robustness.csv as it is.\n"
    "\n"
    "Progress goes to standard error, with the time left. Under mpirun, rank 0\n"
    "hands records out and every other rank evaluates them on its threads; each\n"
    "reads the data set and the result file itself.\n"
    "Exit status: 0 done; 2 bad options, a file that cannot be read or written,\n"
    "a data set that cannot serve the method, or a record that drives the model\n"
    "out of range (nothing is written then).\n";

cli::CommandLine command_line(RobustOptions& o, std::optional<std::uint32_t>& seed) {
  cli::CommandLine line("rulerobust",
                        "rulerobust [RUN_FOLDER] [--records N] [--method NAME] [--seed N]\n"
                        "                  [--require LIST] [--inflow-scale F] [--spread F]\n"
                        "                  [--threads N] [--keep-records DIR] [--data DIR]\n"
                        "                  [--input FILE] [--out FILE] [--vary LIST]\n"
                        "                  [--discover [CANDIDATE]] [--records-out FILE]\n"
                        "                  [--discovery-out FILE]",
                        ABOUT, DETAILS);
  line.add_positional("RUN_FOLDER", o.run_folder,
                      "the run folder with My_NSGA2.txt and the data set (default: the "
                      "working directory)");
  cli::add_record_options(line, {o.records, o.settings, o.require_text}, seed,
                          {.records_help = "number of synthetic records (default: 100)"});
  cli::add_threads_option(line, o.threads,
                          "evaluate on N threads (default: every core this process may "
                          "run on); the results are the same for any N");
  line.add_name("--keep-records", "DIR",
                "also write each record as a data folder DIR/record_001 ... that every "
                "program reads (DIR must be new or empty)",
                [&o](const std::string& text) { o.keep_records = text; });
  line.add_name("--data", "DIR", "read the data set from DIR (default: the run folder)",
                [&o](const std::string& text) { o.data_dir = text; });
  line.add_name("--input", "FILE", "the result file (default: RUN_FOLDER/My_NSGA2.txt)",
                [&o](const std::string& text) { o.input = text; });
  line.add_name("--out", "FILE",
                "the file to write (default: robustness.csv beside the result file); it is "
                "replaced whole, never left half-written",
                [&o](const std::string& text) { o.output = text; });
  add_explore_options(line, o.explore);
  return line;
}

}  // namespace

// Without --out the file goes into the folder of the result file, which need not be the run folder
// when --input is given. For runs/a/front.txt that folder is runs/a; for a bare front.txt the
// parent path is empty and the file lands in the working directory.
std::filesystem::path RobustOptions::output_file() const {
  return output.value_or(result_file().parent_path() / ROBUSTNESS_FILE);
}

std::optional<std::string> parse_robust_options(const std::vector<std::string>& args,
                                                RobustOptions& options) {
  options.threads = default_worker_count();
  std::optional<std::uint32_t> seed;
  cli::CommandLine line = command_line(options, seed);
  if (auto error = line.parse(args)) return cli::plain_words(*error);
  options.help = line.help_requested();
  if (auto error =
          cli::take_record_options(line, {options.records, options.settings, options.require_text},
                                   seed, options.requirements))
    return error;
  return take_explore_options(line, options.explore, line.given("--require"));
}

std::optional<std::string> robust_output_clash(const RobustOptions& options) {
  OutputGate gate;
  gate.add_result_file(options.result_file());
  gate.add_inputs(data_files_in(options.data_folder()));
  gate.add_inputs(run_folder_files(options.run_folder));
  const std::filesystem::path out = options.output_file();
  if (writes_robustness_file(options)) {
    if (auto clash = gate.take_output("--out", out)) return clash;
    // Refused before the records are run, not once they are done.
    if (auto refusal = target_refusal(out))
      return "cannot write " + message_name(out.string()) + ": " + refusal->message;
  } else {
    gate.add_input(out);  // left as it is: no other output may take its place
  }
  return explore_output_clash(options, gate);
}

std::string robust_help_text() {
  // The description needs targets to refer to even though nothing is parsed here; both outlive the
  // call to help().
  RobustOptions unused;
  std::optional<std::uint32_t> seed;
  return command_line(unused, seed).help();
}

}  // namespace cascade
