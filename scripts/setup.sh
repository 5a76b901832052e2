#!/usr/bin/env bash
# Installs what building and testing cascade-rules needs on a fresh Debian machine:
# compiler, CMake, GoogleTest, Google Benchmark, Open MPI (the cluster back end of
# ruleopt), zlib (the checksum of ruleopt's checkpoints), faketime (to start
# rulesearch at a chosen clock second in tests) and Python 3 (for the sample-data generator). Does nothing when everything is
# already there.
set -euo pipefail

need=()
command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
command -v make >/dev/null || need+=(make)
command -v python3 >/dev/null || need+=(python3)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
[ -f /usr/include/benchmark/benchmark.h ] || need+=(libbenchmark-dev)
[ -f /usr/include/zlib.h ] || need+=(zlib1g-dev)
command -v mpicxx >/dev/null || need+=(libopenmpi-dev)
command -v mpirun >/dev/null || need+=(openmpi-bin)
command -v faketime >/dev/null || need+=(faketime)

if [ ${#need[@]} -gt 0 ]; then
  echo "Installing: ${need[*]}"
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -q "${need[@]}"
fi
