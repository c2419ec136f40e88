# Read by ctest when it starts: one test per suite of the GUI test program, each in
# its own process on its own virtual display, so suites run side by side and a
# failure is named by its suite in ctest's summary.
#
# Expects: gui_binary, gui_xvfb (the xvfb-run command as a list), gui_fail_pattern,
# gui_timeout.

if(NOT EXISTS "${gui_binary}")
    add_test(GuiTests.NotBuilt "${gui_binary}")
    return()
endif()

execute_process(COMMAND "${gui_binary}" --gtest_list_tests
    OUTPUT_VARIABLE listing RESULT_VARIABLE listed TIMEOUT 60)
if(NOT listed EQUAL 0)
    add_test(GuiTests.ListingFailed "${gui_binary}" --gtest_list_tests)
    return()
endif()

string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
foreach(line IN LISTS lines)
    # Suite lines start in the first column and end their name with a dot; typed
    # and parameterised suites carry a comment after it.
    if(line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.")
        list(APPEND suites "${CMAKE_MATCH_1}")
    endif()
endforeach()
list(REMOVE_DUPLICATES suites)

foreach(suite IN LISTS suites)
    add_test("GuiTests.${suite}" ${gui_xvfb} "${gui_binary}" "--gtest_filter=${suite}.*")
    set_tests_properties("GuiTests.${suite}" PROPERTIES
        FAIL_REGULAR_EXPRESSION "${gui_fail_pattern}" TIMEOUT "${gui_timeout}")
endforeach()
