# cmake -DNM=nm -DOBJECT=file.so -DEXPECTED=a,b,c -P CheckExports.cmake
# Fails unless the dynamic symbols OBJECT defines are exactly EXPECTED: whatever else a plug-in
# exports, a namesake in the host's process can take its place.
execute_process(COMMAND "${NM}" --dynamic --defined-only --format=posix "${OBJECT}"
                OUTPUT_VARIABLE listing ERROR_VARIABLE problem RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NM} cannot read ${OBJECT}: ${problem}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(exported "")
foreach(line IN LISTS lines)
    if(line MATCHES "^([^ ]+) ")
        list(APPEND exported "${CMAKE_MATCH_1}")
    endif()
endforeach()
list(SORT exported)
string(REPLACE "," ";" expected "${EXPECTED}")
list(SORT expected)
if(NOT exported STREQUAL expected)
    list(LENGTH exported count)
    list(JOIN exported "\n  " shown)
    message(FATAL_ERROR "${OBJECT} exports ${count} symbols, not only ${EXPECTED}:\n  ${shown}")
endif()
