#!/bin/sh
# Compiler launcher that hands a target's compiles to another compiler
# (QM_TEST_COMPILER: clang++ in CI).  A test program's sources are mostly
# GoogleTest's macros, whose code clang generates unoptimised in about a third
# less time than g++; the game's libraries they link keep the build's compiler.
#   OtherCompiler.sh <other compiler> <build's compiler> <launcher…> <build's compiler> <arguments…>
# The launcher in front (the compiler cache) stays; the options only g++
# knows are dropped.
other=$1
compiler=$2
shift 2
set -- "$@" END
swapped=
for argument in "$@"; do
    shift
    [ "$argument" = END ] && break
    if [ -z "$swapped" ] && [ "$argument" = "$compiler" ]; then
        set -- "$@" "$other" -Wno-unknown-warning-option
        swapped=1
        continue
    fi
    case $argument in
        -Wsubobject-linkage|-Wno-subobject-linkage) ;;
        *) set -- "$@" "$argument" ;;
    esac
done
exec "$@"
