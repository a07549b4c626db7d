#!/usr/bin/env bash
# Builds the network-bank tool and trains every network in the background, each after
# its parent, resumable (run it again after a stop and it goes on from the last epoch).
# Then publish the finished networks that meet their bars and evaluate the bank:
#
#   tools/network-bank/train-networks.sh [network-bank train options]
#   build-networks/tools/network-bank/network-bank publish --work build-networks/training
#   build-networks/tools/network-bank/network-bank evaluate
#
# BUILD (default build-networks) is the build folder, THREADS (default: all cores) the
# number of worker threads. Progress goes to $BUILD/training/train.log.
set -euo pipefail
cd "$(dirname "$0")/../.."

build="${BUILD:-build-networks}"
threads="${THREADS:-$(nproc)}"

if [ ! -f "$build/build.ninja" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
fi
cmake --build "$build" --target network-bank

mkdir -p "$build/training"
nohup "$build/tools/network-bank/network-bank" train --threads "$threads" --work "$build/training" "$@" \
    >> "$build/training/train.log" 2>&1 &
echo "training in the background (process $!); follow it with: tail -f $build/training/train.log"
