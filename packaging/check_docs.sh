#!/usr/bin/env bash
# The man pages and the bash completion keep up with the programs: every command of portico and every
# option its help names is in portico(1) and offered by the completion; every option and scenario of
# zentrixd is in zentrixd(1).
# Usage: check_docs.sh <portico> <zentrixd> <portico.1> <zentrixd.1> <completion file>
set -euo pipefail
portico=$1 zentrixd=$2 portico_page=$3 zentrixd_page=$4 completion=$5
status=0
missing() { echo "$1"; status=1; }

# What bash offers for the words given, the last one being completed.
complete_words() {
  PATH="$(dirname "$portico"):$PATH" bash -c '
    source /usr/share/bash-completion/bash_completion
    source "$1"
    shift
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _portico portico "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
    printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" "$@"
}

# The man pages as text, so that a name is found however it is set in roff.
portico_text=$(MANWIDTH=200 man -l "$portico_page" 2>/dev/null)
zentrixd_text=$(MANWIDTH=200 man -l "$zentrixd_page" 2>/dev/null)

commands=$("$portico" --help | awk '/^commands:/ { listing = 1; next } listing && /^  [a-z]/ { print $1 }')
[ -n "$commands" ] || missing "no commands read from '$portico --help'"
offered=$(complete_words portico "")
for command in $commands; do
  grep -qw -- "$command" <<<"$portico_text" || missing "portico(1) does not describe the command $command"
  grep -qx -- "$command" <<<"$offered" || missing "the completion does not offer the command $command"
  options=$("$portico" "$command" --help | { grep -oE -- '--[a-z][a-z0-9-]*' || true; } | sort -u)
  offered_options=$(complete_words portico "$command" --)
  for option in $options; do
    grep -qF -- "$option" <<<"$portico_text" || missing "portico(1) does not name $option of $command"
    grep -qx -- "$option" <<<"$offered_options" || missing "the completion does not offer $option after $command"
  done
done

zentrixd_help=$("$zentrixd" --help)
for option in $(grep -oE -- '--[a-z][a-z0-9-]*' <<<"$zentrixd_help" | sort -u); do
  grep -qF -- "$option" <<<"$zentrixd_text" || missing "zentrixd(1) does not name $option"
done
for scenario in $(awk '/^Scenarios/ { listing = 1; next } listing && /^  [a-z]/ { sub(/[=[].*/, "", $1); print $1 }' <<<"$zentrixd_help"); do
  grep -qw -- "$scenario" <<<"$zentrixd_text" || missing "zentrixd(1) does not describe the scenario $scenario"
done

if [ "$status" -ne 0 ]; then
  echo "Describe what is missing in packaging/man/portico.1.scd or zentrixd.1.scd (scdoc) and offer it in"
  echo "packaging/completion/portico (the options of each command are listed there by command)."
fi
[ "$status" -eq 0 ] && echo "portico(1), zentrixd(1) and the completion cover $(wc -w <<<"$commands") commands and their options"
exit "$status"
