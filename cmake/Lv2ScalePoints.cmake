# Run as a script (cmake -DTTL=<bundle>/dsp.ttl -P Lv2ScalePoints.cmake) after JUCE
# has written the LV2 bundle's data file: it adds what JUCE cannot say of the
# parameters.
#
# JUCE describes a list parameter as an enumeration whose scale points carry the
# normalised values 0, 1/(N-1), ... 1, while an LV2 host sends and reads the real
# values of the parameter's range (0 .. N-1 for a list). A host would then put the
# labels at the wrong values and choose the wrong entries. Every enumeration here is
# a list of whole numbers from its minimum in steps of 1: the k-th scale point gets
# the value minimum + k, and the parameter is marked as an integer.

cmake_minimum_required(VERSION 3.22)

if(NOT EXISTS "${TTL}")
    message(FATAL_ERROR "No LV2 data file at '${TTL}'")
endif()

file(READ "${TTL}" text)
set(result "")
set(marker "lv2:portProperty lv2:enumeration")

while(TRUE)
    string(FIND "${text}" "${marker}" at)
    if(at EQUAL -1)
        break()
    endif()

    string(SUBSTRING "${text}" 0 ${at} head)
    string(SUBSTRING "${text}" ${at} -1 rest)

    # The minimum of the parameter this enumeration belongs to: the last one before it.
    string(FIND "${head}" "lv2:minimum " minimumAt REVERSE)
    if(minimumAt EQUAL -1)
        message(FATAL_ERROR "An enumeration without a minimum in '${TTL}'")
    endif()
    math(EXPR minimumAt "${minimumAt} + 12")
    string(SUBSTRING "${head}" ${minimumAt} 24 minimumText)
    string(REGEX MATCH "^-?[0-9]+" minimum "${minimumText}")
    if(minimum STREQUAL "")
        message(FATAL_ERROR "An enumeration whose minimum is not a whole number in '${TTL}': ${minimumText}")
    endif()

    # The enumeration's own text runs to the end of its parameter's description.
    string(FIND "${rest}" " .\n" blockEnd)
    if(blockEnd EQUAL -1)
        message(FATAL_ERROR "An unterminated enumeration in '${TTL}'")
    endif()
    string(SUBSTRING "${rest}" 0 ${blockEnd} block)
    string(SUBSTRING "${rest}" ${blockEnd} -1 text)

    string(REPLACE "${marker} " "${marker} , lv2:integer " block "${block}")

    set(rewritten "")
    set(index 0)
    while(TRUE)
        string(FIND "${block}" "rdf:value " valueAt)
        if(valueAt EQUAL -1)
            break()
        endif()
        math(EXPR valueStart "${valueAt} + 10")
        string(SUBSTRING "${block}" 0 ${valueStart} before)
        string(SUBSTRING "${block}" ${valueStart} -1 after)
        string(FIND "${after}" " " valueEnd)
        string(SUBSTRING "${after}" ${valueEnd} -1 after)
        math(EXPR value "${minimum} + ${index}")
        string(APPEND rewritten "${before}${value}")
        set(block "${after}")
        math(EXPR index "${index} + 1")
    endwhile()

    string(APPEND result "${head}${rewritten}${block}")
endwhile()

string(APPEND result "${text}")

# What JUCE cannot say of the other parameters: the whole-number ones are integers,
# the logarithmic ones logarithmic, so hosts draw and step their controls to match.
# The list (one "identifier property" a line) is checked against the live
# parameters by the unit tests.
file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/lv2-port-properties.txt" hints REGEX "^[A-Za-z0-9]+ [a-z0-9:]+$")
foreach(hint IN LISTS hints)
    string(REPLACE " " ";" pair "${hint}")
    list(GET pair 0 identifier)
    list(GET pair 1 property)

    string(FIND "${result}" "plug:${identifier}\n\ta lv2:Parameter" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "No parameter '${identifier}' in '${TTL}'")
    endif()
    string(SUBSTRING "${result}" 0 ${at} head)
    string(SUBSTRING "${result}" ${at} -1 rest)
    string(FIND "${rest}" " .\n" blockEnd)
    string(SUBSTRING "${rest}" 0 ${blockEnd} block)
    string(SUBSTRING "${rest}" ${blockEnd} -1 tail)
    set(result "${head}${block} ;\n\tlv2:portProperty ${property}${tail}")
endforeach()

file(WRITE "${TTL}" "${result}")
