# Runs CheckRuns.cmake on PROGRAM with the entries of LISTED and fails
# unless its verdict is MISSING: with MISSING empty the check must pass,
# otherwise it must fail naming exactly those entries as not in any run.
# MISSING separates its entries with "|".
cmake_policy(VERSION 3.16)
execute_process(COMMAND "${CMAKE_COMMAND}" -DPROGRAM=${PROGRAM} -DLISTED=${LISTED}
    -P "${CHECK}"
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
string(REPLACE "|" ";" expected "${MISSING}")

# The entries under "not in any run:", one an indented line, up to the
# end of the message (blank lines in between).
set(named "")
set(in_list FALSE)
string(REPLACE "\n" ";" lines "${err}")
foreach(line ${lines})
    if(line MATCHES "not in any run:")
        set(in_list TRUE)
    elseif(in_list AND line MATCHES "^ +([^ ].*)$")
        list(APPEND named "${CMAKE_MATCH_1}")
    elseif(in_list AND line MATCHES "^[^ ]")
        set(in_list FALSE)
    endif()
endforeach()
list(SORT expected)
list(SORT named)

if(expected AND rc EQUAL 0)
    string(REPLACE ";" " | " expected "${expected}")
    message(FATAL_ERROR "the check passed; expected not in any run: ${expected}")
endif()
if(NOT expected AND NOT rc EQUAL 0)
    message(FATAL_ERROR "the check failed (${rc}):\n${err}")
endif()
if(NOT named STREQUAL expected)
    string(REPLACE ";" " | " named "${named}")
    string(REPLACE ";" " | " expected "${expected}")
    message(FATAL_ERROR "not in any run: '${named}', expected '${expected}'\n${err}")
endif()
