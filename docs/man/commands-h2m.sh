#!/usr/bin/env bash
# commands-h2m.sh PROGRAM OUTPUT COMMAND...: a help2man include file for a program of commands.
# Its synopsis is each command's own usage line, and a COMMANDS section
# holds each command's --help, so the page says what the tool itself says.
set -euo pipefail
program=$1 output=$2
shift 2
name=$(basename "$program")

# roff: backslashes escaped, an option's dashes made minus signs (groff may print a plain "-"
# as a hyphen, and a pasted option then fails), a leading dot or quote kept as text.
roff() {
  sed -E -e 's/\\/\\e/g' \
    -e 's/--/\\-\\-/g' -e 's/(\\-\\-[[:alnum:]]+)-/\1\\-/g' \
    -e 's/(^|[[:space:][(])-([[:alpha:]])/\1\\-\2/g' \
    -e "s/^([.'])/\\\\\&\\1/"
}
# A command's help as roff: sentences are filled to the reader's width; usage lines, tables
# (columns apart by two or more blanks, or lines indented under one) and headings ("Options:")
# keep their lines.
help_of() {
  "$program" "$@" --help | roff | awk '
    function mode(m) { if (m != current) { print (m == "nf" ? ".nf" : ".fi"); current = m } }
    BEGIN { current = "fi" }
    /^[[:space:]]*$/ { mode("fi"); print ".PP"; next }
    /^[Uu]sage: / || /:$/ || /^    / || /^[[:space:]]+\\-/ || /[^[:space:]]  +[^[:space:]]/ { mode("nf"); print; next }
    { mode("fi"); sub(/^[[:space:]]+/, ""); print }
    END { mode("fi") }'
}

{
  echo "[SYNOPSIS]"
  printf '.B %s\nCOMMAND [ARGS]\n' "$name"
  for command in "$@"; do
    usage=$("$program" "$command" --help | grep -i -m 1 '^usage: ' || true)
    [ -n "$usage" ] || { echo "$name $command --help shows no usage line" >&2; exit 1; }
    printf '.br\n.B %s\n' "$name"
    sed -e 's/^[Uu]sage: *//' -e "s/^$name //" <<<"$usage" | roff
  done
  echo "[COMMANDS]"
  for command in "$@"; do
    printf '.SS %s\n' "$command"
    help_of "$command"
  done
} >"$output.tmp"
mv "$output.tmp" "$output"
