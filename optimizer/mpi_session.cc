/*
 * Starts and ends MPI around a program and wraps its messages. Receiving takes two steps:
 * wait_for_message finds a message but leaves it queued, and its status then gives the length,
 * source and tag for the matching receive. The launcher checks read only environment variables, so
 * they can run before MPI is started.
 */
#include "mpi_session.h"

#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace cascade {

bool started_by_mpi_launcher() {
  for (const char* name : {"OMPI_COMM_WORLD_SIZE", "PMIX_RANK", "PMI_RANK"}) {
    if (std::getenv(name) != nullptr) return true;
  }
  return false;
}

std::optional<int> launcher_world_size() {
  for (const char* name : {"OMPI_COMM_WORLD_SIZE", "PMI_SIZE"}) {
    // A value that is not a number comes out as 0, not as nullopt.
    if (const char* value = std::getenv(name)) return std::atoi(value);
  }
  return std::nullopt;
}

MpiSession::MpiSession(int& argc, char**& argv) {
  int provided = 0;
  MPI_Init_thread(&argc, &argv, MPI_THREAD_FUNNELED, &provided);
  MPI_Comm_rank(MPI_COMM_WORLD, &rank_);
  MPI_Comm_size(MPI_COMM_WORLD, &size_);
}

MpiSession::~MpiSession() {
  MPI_Finalize();
}

MPI_Status wait_for_message(int source, int tag) {
  MPI_Status status;
  int arrived = 0;
  // A message usually follows within microseconds; after that, check at
  // short intervals.
  for (int quick_polls = 100;; quick_polls = quick_polls > 0 ? quick_polls - 1 : 0) {
    MPI_Iprobe(source, tag, MPI_COMM_WORLD, &arrived, &status);
    if (arrived) return status;
    // After 100 quick polls each further one is preceded by a sleep, which adds about 100
    // microseconds or more of delay to a late message.
    if (quick_polls == 0) std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
}

std::string receive_text(const MPI_Status& status) {
  int length = 0;
  MPI_Get_count(&status, MPI_CHAR, &length);
  std::string text(static_cast<size_t>(length), '\0');
  MPI_Recv(text.data(), length, MPI_CHAR, status.MPI_SOURCE, status.MPI_TAG, MPI_COMM_WORLD,
           MPI_STATUS_IGNORE);
  return text;
}

void send_text_to(int rank, const std::string& text, int tag) {
  MPI_Send(text.data(), static_cast<int>(text.size()), MPI_CHAR, rank, tag, MPI_COMM_WORLD);
}

void receive_empty(const MPI_Status& status) {
  MPI_Recv(nullptr, 0, MPI_CHAR, status.MPI_SOURCE, status.MPI_TAG, MPI_COMM_WORLD,
           MPI_STATUS_IGNORE);
}

std::string host_name() {
  std::array<char, 256> name{};
  // One byte is held back, so the zeroed array stays terminated even if a long name is cut.
  if (gethostname(name.data(), name.size() - 1) != 0) return "an unknown host";
  return name.data();
}

std::string worker_origin(int rank, const std::filesystem::path& data_dir) {
  std::error_code error;
  // This form reports through `error` instead of throwing and accepts a path whose last parts do
  // not exist; on an error the path is shown as given.
  std::filesystem::path folder = std::filesystem::weakly_canonical(data_dir, error);
  if (error) folder = data_dir;
  return "rank " + std::to_string(rank) + " on " + host_name() + ", data folder " +
         folder.string() + ": ";
}

}  // namespace cascade
