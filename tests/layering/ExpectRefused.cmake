# Runs the layering check on a planted tree and passes only when it refuses the tree and names
# the planted fault.
execute_process(COMMAND bash ${CHECK} ${TREE} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}${err}")
if(status EQUAL 0)
    message(FATAL_ERROR "the check passed a tree with a planted fault")
endif()
string(FIND "${err}" "${EXPECTED}" found)
if(found EQUAL -1)
    message(FATAL_ERROR "the check did not name the planted fault: ${EXPECTED}")
endif()
