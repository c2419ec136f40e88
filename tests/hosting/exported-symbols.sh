#!/usr/bin/env bash
# Checks that each plug-in module exports its format's entry points and nothing of
# its own code: no JUCE, no class of ours, no embedded data. A module that exports
# them is bound through the process's global scope, so a host or another plug-in
# that exports the same names (a JUCE of its own) answers the module's own calls.
# The C++ library's template instances (std::, with the default visibility its
# headers give them) are the same code in every module and may stay.
#   exported-symbols.sh MODULE.so...
set -euo pipefail

entry_points='^(GetPluginFactory|ModuleEntry|ModuleExit|lv2_descriptor|lv2ui_descriptor|VSTPluginMain|main)$'
# Mangled names in std:: or __gnu_cxx:: (functions and what is local to them, type
# information, vtables and guard variables).
standard='^_Z(T[ISV]|GV)?Z?N?K?(St|9__gnu_cxx)'

status=0
for module in "$@"; do
    if [ ! -f "$module" ]; then
        echo "FAIL $module: no such module"
        status=1
        continue
    fi
    exported=$(nm -D --defined-only "$module" | awk '{ print $3 }')
    entries=$(grep -E -c "$entry_points" <<< "$exported" || true)
    own=$(grep -E -v "$entry_points" <<< "$exported" | grep -E -v "$standard" | grep -v '^$' | c++filt || true)
    if [ "$entries" -eq 0 ]; then
        echo "FAIL $module: exports no entry point"
        status=1
    fi
    if [ -n "$own" ]; then
        echo "FAIL $module exports $(wc -l <<< "$own") symbols of its own code, for example:"
        head -n 10 <<< "$own" | sed 's/^/    /'
        status=1
    else
        echo "ok   $module: $entries entry points, nothing of its own code"
    fi
done
exit $status
