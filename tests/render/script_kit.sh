# shellcheck shell=bash
# What the renderer's test scripts share, sourced after `set -euo pipefail`: a scratch folder,
# `work`, made the current one and removed at the end, and the helpers of their checks.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "$*" >&2; exit 1; }
# The entries of the folders named, sorted, on one line: what a failure must leave as it was.
files() { find "$@" -mindepth 1 -maxdepth 1 -printf '%p\n' | sort | tr '\n' ' '; }
cd "$work" || exit 1
