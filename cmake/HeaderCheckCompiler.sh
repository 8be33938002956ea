#!/bin/sh
# Compiler launcher that hands the header checks which start from the engine's
# precompiled prerequisites to another compiler (QM_HEADER_CHECK_COMPILER,
# clang++ in CI): clang reads a precompiled header lazily, where g++ maps its
# whole image, and takes about 40 % less time over such a check.  A check
# with nothing in front parses about as fast under g++, which keeps it.
#   HeaderCheckCompiler.sh <checker> <build's compiler> <launcher…> <build's compiler> <arguments…>
# The options only g++ knows are dropped, and the precompiled header, which
# each compiler writes in its own format, is built and read by the checker.
checker=$1
compiler=$2
shift 2
precompiling=
uses_pch=
previous=
for argument in "$@"; do
    [ "$previous" = -x ] && [ "$argument" = c++-header ] && precompiling=1
    case $argument in */cmake_pch.hxx) uses_pch=1 ;; esac
    previous=$argument
done
[ -n "$precompiling" ] || [ -n "$uses_pch" ] || exec "$@"
# The launcher in front of the build's compiler (the compiler cache) goes.
while [ $# -gt 0 ] && [ "$1" != "$compiler" ]; do
    shift
done
shift

set -- "$@" END
pch_header=
source=
previous=
for argument in "$@"; do
    shift
    [ "$argument" = END ] && break
    case $previous in
        -include)
            case $argument in
                */cmake_pch.hxx)
                    pch_header=$argument
                    if [ -z "$precompiling" ]; then
                        set -- "$@" -include-pch "$argument.gch"
                    fi
                    previous=
                    continue ;;
            esac
            set -- "$@" -include "$argument"
            previous=
            continue ;;
        -c)
            source=$argument
            previous=
            continue ;;
    esac
    case $argument in
        -include|-c)
            previous=$argument
            continue ;;
        -Wsubobject-linkage|-Wno-subobject-linkage)
            ;;
        *)
            set -- "$@" "$argument" ;;
    esac
    previous=$argument
done

if [ -n "$precompiling" ]; then
    # g++ builds the image from an empty source with the header in front;
    # clang takes the header itself as the translation unit.
    exec "$checker" -Wno-unknown-warning-option -Wno-pragma-system-header-outside-header "$@" "$pch_header"
fi
exec "$checker" -Wno-unknown-warning-option "$@" ${source:+-c "$source"}
