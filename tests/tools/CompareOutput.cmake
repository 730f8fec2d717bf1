# Runs TOOL on INPUT in MODE and fails unless its output, followed by "Exit: <status>", equals the
# EXPECTED file byte for byte.
if(MODE STREQUAL "lines")
    execute_process(COMMAND ${TOOL} - INPUT_FILE ${INPUT} OUTPUT_VARIABLE output RESULT_VARIABLE status)
elseif(MODE STREQUAL "test")
    execute_process(COMMAND ${TOOL} --test ${INPUT} OUTPUT_VARIABLE output RESULT_VARIABLE status)
else()
    execute_process(COMMAND ${TOOL} ${INPUT} OUTPUT_VARIABLE output RESULT_VARIABLE status)
endif()
string(APPEND output "Exit: ${status}\n")
file(READ ${EXPECTED} expected)
if(NOT output STREQUAL expected)
    message(FATAL_ERROR "script_run output differs from ${EXPECTED}:\n--- got ---\n${output}--- expected ---\n${expected}")
endif()
