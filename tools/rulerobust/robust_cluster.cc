#include "robust_cluster.h"

#include <chrono>
#include <cstdio>
#include <optional>

#include "exit_status.h"
#include "explore_run.h"
#include "mpi_session.h"
#include "record_evaluation.h"
#include "robust_options.h"
#include "robust_run.h"

namespace cascade {

namespace {

constexpr int COORDINATOR = 0;

// Message tags. READY carries the worker's [data fingerprint, genes checksum];
// WORK a record index (HISTORICAL for the data set's own); RESULT [index,
// then revenue, guarantee, spill of every candidate]; NOT_READY and FAILED
// text.
enum Tag : int { READY = 1, NOT_READY = 2, WORK = 3, RESULT = 4, FAILED = 5, STOP = 6 };

int fail(const std::string& message) {
  std::fprintf(stderr, "rulerobust: %s\n", message.c_str());
  return EXIT_FAILED;
}

// Workers leave their waiting loops on STOP alone, so coordinate has to come through here on its
// failure paths as well, once per run.
void stop_workers(int world_size) {
  for (int rank = 1; rank < world_size; ++rank)
    MPI_Send(nullptr, 0, MPI_CHAR, rank, STOP, MPI_COMM_WORLD);
}

// Hears every worker's report; the lowest rank's complaint, or a worker that
// read another data set or another result file than rank 0.
std::optional<std::string> collect_reports(int world_size, const RobustInputs& inputs) {
  std::optional<std::string> first;
  // Starts above every rank, so the first complaint is accepted. If rank 3 complains and then rank
  // 1, rank 1's text replaces it, which makes the message independent of arrival order.
  int first_rank = world_size;
  for (int heard = 1; heard < world_size; ++heard) {
    // The message is still pending after this call: the status tells its sender and tag, and the
    // matching receive below takes it.
    const MPI_Status status = wait_for_message(MPI_ANY_SOURCE, MPI_ANY_TAG);
    std::optional<std::string> complaint;
    if (status.MPI_TAG == READY) {
      std::uint32_t report[2] = {0, 0};
      MPI_Recv(report, 2, MPI_UINT32_T, status.MPI_SOURCE, READY, MPI_COMM_WORLD,
               MPI_STATUS_IGNORE);
      const std::string origin = "rank " + std::to_string(status.MPI_SOURCE) + ": ";
      if (report[0] != inputs.fingerprint)
        complaint = origin + "its data set differs from that of rank 0";
      else if (report[1] != inputs.genes_checksum)
        complaint = origin + "its result file holds other candidates than that of rank 0";
    } else {
      complaint = receive_text(status);
    }
    if (complaint && status.MPI_SOURCE < first_rank) {
      first = complaint;
      first_rank = status.MPI_SOURCE;
    }
  }
  return first;
}

// Hands out the historical record and records 0..N-1, one to each free
// worker, and stores what comes back.
std::optional<std::string> hand_out_records(const RobustOptions& options,
                                            const RobustInputs& inputs, int world_size,
                                            RobustValues& values) {
  const int candidates = static_cast<int>(inputs.genes.size());
  std::vector<double> reply(1 + static_cast<std::size_t>(candidates) * ROBUST_VALUES);
  std::vector<RecordValues> of_candidates(candidates);
  RecordProgress progress(options.records, candidates);
  InflowRecord record;
  int next = HISTORICAL;
  int busy = 0;
  std::optional<std::string> failure;
  for (int rank = 1; rank < world_size && next < options.records; ++rank, ++next, ++busy)
    MPI_Send(&next, 1, MPI_INT, rank, WORK, MPI_COMM_WORLD);
  while (busy > 0) {
    const MPI_Status status = wait_for_message(MPI_ANY_SOURCE, MPI_ANY_TAG);
    --busy;
    if (status.MPI_TAG == FAILED) {
      const std::string text = receive_text(status);
      if (!failure) failure = text;
      continue;
    }
    MPI_Recv(reply.data(), static_cast<int>(reply.size()), MPI_DOUBLE, status.MPI_SOURCE, RESULT,
             MPI_COMM_WORLD, MPI_STATUS_IGNORE);
    const int index = static_cast<int>(reply[0]);
    for (int c = 0; c < candidates; ++c)
      for (int k = 0; k < ROBUST_VALUES; ++k)
        of_candidates[c][k] = reply[1 + c * ROBUST_VALUES + k];
    values.store(index, of_candidates);
    if (index != HISTORICAL) progress.record_done();
    if (options.keep_records && index != HISTORICAL && !failure) {
      make_run_record(inputs, index, record);
      const auto folder = record_folder(*options.keep_records, index, options.records);
      failure = write_record_folder(options.data_folder(), record, folder);
    }
    if (!failure && next < options.records) {
      MPI_Send(&next, 1, MPI_INT, status.MPI_SOURCE, WORK, MPI_COMM_WORLD);
      ++next;
      ++busy;
    }
  }
  progress.finish();
  return failure;
}

int coordinate(const std::vector<std::string>& args, int world_size) {
  const auto start = std::chrono::steady_clock::now();
  RobustOptions options;
  RobustInputs inputs;
  std::optional<std::string> failure = parse_robust_options(args, options);
  if (failure) failure = *failure + " (see rulerobust --help)";
  if (!failure && options.help) {
    std::fputs(robust_help_text().c_str(), stdout);
    stop_workers(world_size);
    return EXIT_DONE;
  }
  if (!failure) failure = read_robust_inputs(options, inputs);
  if (!failure && inputs.note) std::fprintf(stderr, "rulerobust: %s\n", inputs.note->c_str());
  const int candidates = static_cast<int>(inputs.genes.size());
  if (!failure) failure = check_values_fit(candidates, options.records);
  OutputLocks locks;  // held until robustness.csv is written
  if (!failure) failure = take_output_lock(options, locks);
  FolderClaim records_folder;  // held until the records and robustness.csv are written
  if (!failure && options.keep_records)
    failure = prepare_record_folders(*options.keep_records, records_folder);
  // Every worker reports, also when rank 0 has already failed.
  const std::optional<std::string> reports = collect_reports(world_size, inputs);
  if (!failure) failure = reports;
  RobustValues values(failure ? 0 : candidates, options.records);
  if (!failure) failure = hand_out_records(options, inputs, world_size, values);
  stop_workers(world_size);
  if (failure) return fail(*failure);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (auto error = write_run_outputs(options, inputs, values, seconds)) return fail(*error);
  return EXIT_DONE;
}

void wait_for_stop() {
  const MPI_Status status = wait_for_message(COORDINATOR, STOP);
  receive_empty(status);
}

// Evaluates the records rank 0 asks for until it says stop.
void evaluate_until_stopped(const RobustOptions& options, const RobustInputs& inputs) {
  RecordEvaluator evaluator(*inputs.data, inputs.genes, inputs.positions, options.threads);
  const int candidates = static_cast<int>(inputs.genes.size());
  std::vector<RecordValues> of_candidates(candidates);
  std::vector<double> reply(1 + static_cast<std::size_t>(candidates) * ROBUST_VALUES);
  InflowRecord record;
  for (;;) {
    const MPI_Status status = wait_for_message(COORDINATOR, MPI_ANY_TAG);
    if (status.MPI_TAG == STOP) {
      receive_empty(status);
      return;
    }
    int index = 0;
    MPI_Recv(&index, 1, MPI_INT, COORDINATOR, WORK, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
    std::optional<std::string> failure;
    if (index == HISTORICAL) {
      failure = evaluator.evaluate_historical(of_candidates);
    } else {
      make_run_record(inputs, index, record);
      failure = evaluator.evaluate(record, of_candidates, "record " + std::to_string(index + 1));
    }
    if (failure) {
      send_text_to(COORDINATOR, *failure, FAILED);
      continue;
    }
    reply[0] = index;
    for (int c = 0; c < candidates; ++c)
      for (int k = 0; k < ROBUST_VALUES; ++k)
        reply[1 + c * ROBUST_VALUES + k] = of_candidates[c][k];
    MPI_Send(reply.data(), static_cast<int>(reply.size()), MPI_DOUBLE, COORDINATOR, RESULT,
             MPI_COMM_WORLD);
  }
}

// A worker reads the same options and files; rank 0 reports what is wrong
// with the options.
int serve(int rank, const std::vector<std::string>& args) {
  RobustOptions options;
  RobustInputs inputs;
  std::optional<std::string> failure = parse_robust_options(args, options);
  // Rank 0 prints the help and collects no reports, so nothing is sent here.
  if (!failure && options.help) {
    wait_for_stop();
    return EXIT_DONE;
  }
  if (!failure) failure = read_robust_inputs(options, inputs);
  if (failure) {
    send_text_to(COORDINATOR, worker_origin(rank, options.data_folder()) + *failure, NOT_READY);
    wait_for_stop();
    return EXIT_FAILED;
  }
  std::uint32_t report[2] = {inputs.fingerprint, inputs.genes_checksum};
  // Sent before any work is accepted, as rank 0 hands out records only after hearing all workers.
  MPI_Send(report, 2, MPI_UINT32_T, COORDINATOR, READY, MPI_COMM_WORLD);
  evaluate_until_stopped(options, inputs);
  return EXIT_DONE;
}

}  // namespace

int run_robust_under_mpi(int argc, char** argv, const std::vector<std::string>& args) {
  MpiSession session(argc, argv);
  const std::optional<int> launched = launcher_world_size();
  // Each process checks this for itself before any message is sent. If 8 processes were launched
  // and each sees a world of 1, all 8 would otherwise do the whole run on their own.
  if (launched && *launched != session.size()) {
    return fail("started as one of " + std::to_string(*launched) + " processes, but MPI sees " +
                std::to_string(session.size()) +
                ": is rulerobust built with the MPI of this mpirun?");
  }
  // Rank 0 evaluates nothing itself, so without a second rank there would be nobody to hand
  // records to.
  if (session.size() == 1) {
    RobustOptions options;
    if (auto error = parse_robust_options(args, options))
      return fail(*error + " (see rulerobust --help)");
    if (options.help) {
      std::fputs(robust_help_text().c_str(), stdout);
      return EXIT_DONE;
    }
    return run_robust_on_threads(options);
  }
  return session.rank() == COORDINATOR ? coordinate(args, session.size())
                                       : serve(session.rank(), args);
}

}  // namespace cascade
