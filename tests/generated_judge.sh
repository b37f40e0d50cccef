#!/bin/sh
# gfortran judges generated programs of randomly nested loops of every form.
# Usage: generated_judge.sh GEN_PROGRAMS LOOPLAB COUNT SEED
set -u
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$1" "$dir" "$3" "$4" || { echo "cannot generate programs"; exit 1; }
sh "$(dirname "$0")/gfortran_judge.sh" "$2" "$dir"
