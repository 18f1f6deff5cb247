# Fails when a test program split into CTest runs has a test function, or
# a data row of a function split by rows, that no run names; such a test
# would never run. PROGRAM: the test program; LISTED: a file with one
# entry per line, "function" or "function:row".
cmake_policy(VERSION 3.16)
file(STRINGS "${LISTED}" listed)
execute_process(COMMAND "${PROGRAM}" -functions
    OUTPUT_VARIABLE functions_out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} -functions failed (${rc})")
endif()
execute_process(COMMAND "${PROGRAM}" -datatags
    OUTPUT_VARIABLE tags_out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} -datatags failed (${rc})")
endif()
string(REPLACE "\n" ";" tag_lines "${tags_out}")

set(missing "")
string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*\\(\\)" functions "${functions_out}")
foreach(f ${functions})
    string(REPLACE "()" "" f "${f}")
    if(f IN_LIST listed)
        continue()
    endif()
    # Split by rows: every row of the function must be named.
    set(rows_named FALSE)
    foreach(entry ${listed})
        if(entry MATCHES "^${f}:")
            set(rows_named TRUE)
        endif()
    endforeach()
    if(NOT rows_named)
        list(APPEND missing "${f}")
        continue()
    endif()
    foreach(line ${tag_lines})
        # "Class function row"
        if(line MATCHES "^[^ ]+ ${f} (.+)$")
            if(NOT "${f}:${CMAKE_MATCH_1}" IN_LIST listed)
                list(APPEND missing "${f}:${CMAKE_MATCH_1}")
            endif()
        endif()
    endforeach()
endforeach()
if(missing)
    string(REPLACE ";" "\n  " missing "${missing}")
    message(FATAL_ERROR "not in any run:\n  ${missing}")
endif()
