// MPI for the programs that run on a cluster (ruleopt, rulerobust): starting
// it only under a launcher, and the few message helpers their ranks share.
#pragma once

#include <mpi.h>

#include <filesystem>
#include <optional>
#include <string>

namespace cascade {

// True when an MPI launcher (mpirun, or srun with PMI/PMIx) started this
// process. Only then is MPI started, so that a run on its own needs none.
bool started_by_mpi_launcher();

// The number of processes that the launcher says it started, when it says so.
std::optional<int> launcher_world_size();

// MPI for the life of the object: started in the constructor, ended in the
// destructor. Only the constructing thread calls MPI.
class MpiSession {
 public:
  MpiSession(int& argc, char**& argv);
  ~MpiSession();
  MpiSession(const MpiSession&) = delete;
  MpiSession& operator=(const MpiSession&) = delete;

  int rank() const { return rank_; }
  int size() const { return size_; }

 private:
  int rank_ = 0;
  int size_ = 1;
};

// Waits for a message without keeping a core busy: MPI's own blocking calls
// poll, and the ranks of a run may share cores.
MPI_Status wait_for_message(int source, int tag);

// The text of the message that `status` announces (received).
std::string receive_text(const MPI_Status& status);
void send_text_to(int rank, const std::string& text, int tag);
// Receives the empty message that `status` announces.
void receive_empty(const MPI_Status& status);

// "rank R on HOST, data folder DIR: ": where a worker's message comes from;
// on a cluster the rank alone does not tell which machine or folder lacks a
// file.
std::string worker_origin(int rank, const std::filesystem::path& data_dir);
std::string host_name();

}  // namespace cascade
