#!/bin/sh
# Stands in for POV-Ray: keeps its arguments, NUL-terminated, in args.bin of the folder it runs
# in, says something on its error output and fails; with STAND_IN_SLEEP it first becomes a sleep
# of that many seconds, its id in pid.txt.
: > args.bin
for arg in "$@"; do
    printf '%s\0' "$arg" >> args.bin
done
if [ -n "$STAND_IN_SLEEP" ]; then
    echo $$ > pid.txt
    exec sleep "$STAND_IN_SLEEP"
fi
echo "stand-in failed" >&2
exit 3
