# Read by ctest (through the test folder's include file): one test per batch of GoogleTest suites of a
# test program, named "<folder>/<Suite>+<Suite>…". A batch runs in one process: the start-up of a test
# program (its libraries, and in the sanitizer build the registration of its globals and the leak check at
# exit) costs more than most tests, so one process per case would spend most of the run starting programs.
# Tests matching the folder's slow patterns run one per process with the label "<folder>.slow".
#
# Set by the include file: VANTOR_INCLUDE_FILE (itself), VANTOR_EXE, VANTOR_TESTS_FILE, VANTOR_FOLDER, VANTOR_SLOW (gtest patterns,
# ":"-separated), VANTOR_WORKDIR, VANTOR_DISPLAY (1: each process takes a display from the pool),
# VANTOR_BATCH_SUITES and VANTOR_BATCH_TESTS (when a batch is full).

# The display pool scripts/test started (VANTOR_DISPLAY_POOL names its resource file): each interface
# test takes one of its X servers. Without it the tests share the one display.
if(DEFINED ENV{VANTOR_DISPLAY_POOL})
    set(CTEST_RESOURCE_SPEC_FILE "$ENV{VANTOR_DISPLAY_POOL}")
endif()

# gtest filter pattern -> anchored regular expression.
function(vantor_pattern_regex pattern out)
    string(REGEX REPLACE "([][.+^$(){}|\\\\])" "\\\\\\1" regex "${pattern}")
    string(REPLACE "*" ".*" regex "${regex}")
    string(REPLACE "?" "." regex "${regex}")
    set(${out} "^${regex}$" PARENT_SCOPE)
endfunction()

function(vantor_write_suites)
    execute_process(COMMAND "${VANTOR_EXE}" --gtest_list_tests WORKING_DIRECTORY "${VANTOR_WORKDIR}"
        OUTPUT_VARIABLE listing RESULT_VARIABLE result TIMEOUT 120)
    set(properties "LABELS")
    set(content "")
    if(NOT result EQUAL 0)
        # The failure shows as a failing test instead of an empty run.
        string(APPEND content "add_test(\"${VANTOR_FOLDER}/list\" \"${VANTOR_EXE}\" --gtest_list_tests)\n")
        file(WRITE "${VANTOR_TESTS_FILE}" "${content}")
        return()
    endif()
    set(regexes "")
    if(VANTOR_SLOW)
        string(REPLACE ":" ";" patterns "${VANTOR_SLOW}")
        foreach(pattern IN LISTS patterns)
            vantor_pattern_regex("${pattern}" regex)
            list(APPEND regexes "${regex}")
        endforeach()
    endif()
    set(extra "")
    if(VANTOR_DISPLAY)
        set(extra " RESOURCE_GROUPS displays:1")
    endif()
    set(common "WORKING_DIRECTORY \"${VANTOR_WORKDIR}\"${extra}")

    string(REPLACE ";" "\\;" listing "${listing}")
    string(REPLACE "\n" ";" lines "${listing}")
    set(suite "")
    set(fast_count 0)
    set(slow_tests "")
    # Suites are run a few to a process: the batch being gathered, its filters and the slow tests it leaves out.
    set(batch_names "")
    set(batch_filters "")
    set(batch_excluded "")
    set(batch_tests 0)
    macro(vantor_emit_batch)
        if(batch_names)
            list(JOIN batch_names "+" joined)
            list(JOIN batch_filters ":" filter)
            if(batch_excluded)
                list(JOIN batch_excluded ":" excluded)
                set(filter "${filter}-${excluded}")
            endif()
            string(APPEND content "add_test(\"${VANTOR_FOLDER}/${joined}\" \"${VANTOR_EXE}\" \"--gtest_filter=${filter}\")\n"
                "set_tests_properties(\"${VANTOR_FOLDER}/${joined}\" PROPERTIES LABELS ${VANTOR_FOLDER} ${common})\n")
        endif()
        set(batch_names "")
        set(batch_filters "")
        set(batch_excluded "")
        set(batch_tests 0)
    endmacro()
    # Adds the suite read so far to the batch; a full batch is emitted.
    macro(vantor_flush)
        if(NOT suite STREQUAL "")
            if(fast_count GREATER 0)
                list(APPEND batch_names "${suite}")
                list(APPEND batch_filters "${suite}.*")
                list(APPEND batch_excluded ${slow_tests})
                math(EXPR batch_tests "${batch_tests} + ${fast_count}")
                list(LENGTH batch_names batch_count)
                if(batch_count GREATER_EQUAL VANTOR_BATCH_SUITES OR batch_tests GREATER_EQUAL VANTOR_BATCH_TESTS)
                    vantor_emit_batch()
                endif()
            endif()
            foreach(test IN LISTS slow_tests)
                string(APPEND content "add_test(\"${VANTOR_FOLDER}/${test}\" \"${VANTOR_EXE}\" \"--gtest_filter=${test}\")\n"
                    "set_tests_properties(\"${VANTOR_FOLDER}/${test}\" PROPERTIES LABELS ${VANTOR_FOLDER}.slow ${common})\n")
            endforeach()
        endif()
        set(fast_count 0)
        set(slow_tests "")
    endmacro()
    foreach(line IN LISTS lines)
        # Drop the type or parameter comments gtest appends.
        string(REGEX REPLACE " *#.*$" "" line "${line}")
        if(line STREQUAL "")
            continue()
        endif()
        if(line MATCHES "^  +(.+)$")
            set(name "${suite}.${CMAKE_MATCH_1}")
            set(is_slow FALSE)
            foreach(regex IN LISTS regexes)
                if(name MATCHES "${regex}")
                    set(is_slow TRUE)
                endif()
            endforeach()
            if(is_slow)
                list(APPEND slow_tests "${name}")
            else()
                math(EXPR fast_count "${fast_count} + 1")
            endif()
        elseif(line MATCHES "^([^ ].*)\\.$")
            vantor_flush()
            set(suite "${CMAKE_MATCH_1}")
        endif()
    endforeach()
    vantor_flush()
    vantor_emit_batch()
    file(WRITE "${VANTOR_TESTS_FILE}" "${content}")
endfunction()

# Listed again when the program, its folder's settings or this script changed.
if(NOT EXISTS "${VANTOR_TESTS_FILE}" OR "${VANTOR_EXE}" IS_NEWER_THAN "${VANTOR_TESTS_FILE}"
   OR "${VANTOR_INCLUDE_FILE}" IS_NEWER_THAN "${VANTOR_TESTS_FILE}"
   OR "${CMAKE_CURRENT_LIST_FILE}" IS_NEWER_THAN "${VANTOR_TESTS_FILE}")
    if(EXISTS "${VANTOR_EXE}")
        vantor_write_suites()
    else()
        file(WRITE "${VANTOR_TESTS_FILE}" "add_test(\"${VANTOR_FOLDER}/not_built\" \"${VANTOR_EXE}\")\n")
    endif()
endif()
include("${VANTOR_TESTS_FILE}")
