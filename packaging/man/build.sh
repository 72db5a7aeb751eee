#!/bin/sh
# Builds one man page: scdoc source to roff (tidied, see tidy.awk) and its gzip -9n copy for packages.
# Usage: build.sh <scdoc> <source.scd> <output roff> <release date as seconds since 1970>
set -eu
scdoc=$1 source=$2 output=$3 epoch=$4
# scdoc dates the page from SOURCE_DATE_EPOCH: the release's date, not the day of the build.
SOURCE_DATE_EPOCH=$epoch "$scdoc" <"$source" | awk -f "$(dirname "$0")/tidy.awk" >"$output.tmp"
mv "$output.tmp" "$output"
gzip -9nc "$output" >"$output.gz"
