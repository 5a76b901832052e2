#!/usr/bin/env bash
# Installs what building and testing cascade-rules needs on a fresh Debian machine:
# compiler, CMake, GoogleTest, Google Benchmark, CLI11 (options), toml++ (the data folder's
# cascade.toml), Open MPI (the cluster back end of ruleopt), zlib (the checksums of ruleopt's
# checkpoints and of cascade.toml), faketime (to start
# rulesearch at a chosen clock second in tests), Python 3 (for the sample-data
# generator); pybind11, the Python headers, NumPy and DEAP of /usr/bin/python3
# (the Python module cascade_rules and its example); Node.js, npm and Chromium
# (the report's charting runtime, its page-logic tests and its browser test) and
# a font with Chinese characters (the names of two of rulesim's files);
# dpkg-dev and file (with which CPack reads the Debian package's dependencies
# off the programs); emscripten (the cascade model compiled for the report
# page, which evaluates and reshapes rules in the browser). Does nothing when everything is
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
# Command-line options of every program.
[ -f /usr/include/CLI/CLI.hpp ] || need+=(libcli11-dev)
# The reader of the cascade's description, cascade.toml.
[ -f /usr/include/toml++/toml.h ] || need+=(libtomlplusplus-dev)
# The synthetic inflow generator: the correlation of a record's months, factored.
[ -f /usr/include/eigen3/Eigen/Cholesky ] || need+=(libeigen3-dev)
command -v mpicxx >/dev/null || need+=(libopenmpi-dev)
command -v mpirun >/dev/null || need+=(openmpi-bin)
command -v faketime >/dev/null || need+=(faketime)
# The report's page logic tests and its browser test; the Debian package.
command -v node >/dev/null || need+=(nodejs)
command -v npm >/dev/null || need+=(npm)
[ -x /usr/bin/chromium ] || need+=(chromium)
# A font with Chinese characters: rulesim's two summary files have such names,
# which the report shows (the browser check installs the same font).
fc-list :lang=zh 2>/dev/null | grep -q . || need+=(fonts-wqy-microhei)
command -v dpkg-shlibdeps >/dev/null || need+=(dpkg-dev)
# The model in the report page (em++); without it everything else builds and
# the pages carry no rule editor.
command -v em++ >/dev/null || need+=(emscripten)
command -v file >/dev/null || need+=(file)
[ -f /usr/include/pybind11/pybind11.h ] || need+=(pybind11-dev)
ls /usr/include/python3*/Python.h >/dev/null 2>&1 || need+=(python3-dev)
/usr/bin/python3 -c 'import numpy' >/dev/null 2>&1 || need+=(python3-numpy)
/usr/bin/python3 -c 'import deap' >/dev/null 2>&1 || need+=(python3-deap)

if [ ${#need[@]} -gt 0 ]; then
  echo "Installing: ${need[*]}"
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -q "${need[@]}"
fi

# The German and Turkish locales, under which the tests check that numbers
# stay in the C form (a decimal point) when a host process sets a locale.
host_locales=(de_DE.UTF-8 tr_TR.UTF-8)
missing_locales=()
for name in "${host_locales[@]}"; do
  locale -a 2>/dev/null | grep -qix "${name/UTF-8/utf8}" || missing_locales+=("$name")
done
if [ ${#missing_locales[@]} -gt 0 ]; then
  echo "Making the locales: ${missing_locales[*]}"
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  if ! command -v locale-gen >/dev/null; then
    $sudo_cmd apt-get update -q
    DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -q locales
  fi
  for name in "${missing_locales[@]}"; do
    $sudo_cmd sed -i "s/^# *$name UTF-8\$/$name UTF-8/" /etc/locale.gen
    grep -qx "$name UTF-8" /etc/locale.gen ||
      echo "$name UTF-8" | $sudo_cmd tee -a /etc/locale.gen >/dev/null
  done
  $sudo_cmd locale-gen >/dev/null
fi
