#!/bin/sh
# Compiler launcher of the header checks, which compile with -fsyntax-only:
# a parse needs no code and writes no object, but ninja wants the object the
# rule names, or it would compile the header again on every build.  An empty
# file stands for a check that passed.
object=
previous=
for argument in "$@"; do
    [ "$previous" = -o ] && object=$argument
    previous=$argument
done
"$@" || exit
if [ -n "$object" ]; then
    : >"$object"
fi
