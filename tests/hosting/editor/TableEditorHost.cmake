# The wavetable editor of the built VST3 driven through the window system: X pointer
# clicks and key presses on a virtual display, notes rendered through the host.
tvx_hosted_window_program(TarnovexTableEditorHostTests
    SOURCES TableEditorHostTests.cpp XKeyboard.cpp
    DEPENDS TarnovexInitTables
    DEFINITIONS "TVX_INIT_TABLES_DIR=\"${TVX_INIT_TABLES_DIR}\"")

add_test(NAME HostedTableEditor.AStampedSquareIsHeardSavedAndLoadedBack
    COMMAND ${TVX_XVFB_RUN_EDITOR} -a -s "-screen 0 2800x1600x24"
            $<TARGET_FILE:TarnovexTableEditorHostTests> --gtest_filter=HostedTableEditor.AStampedSquareIsHeardSavedAndLoadedBack)
set_tests_properties(HostedTableEditor.AStampedSquareIsHeardSavedAndLoadedBack PROPERTIES
    FAIL_REGULAR_EXPRESSION "${TVX_TEST_FAIL_PATTERN}" TIMEOUT ${TVX_TEST_TIMEOUT})
