# The patch browser of the built VST3 driven through the window system: X pointer
# clicks and key presses on a virtual display, what the host sees, the files on disk.
tvx_hosted_window_program(TarnovexBrowserHostTests
    SOURCES BrowserHostTests.cpp XKeyboard.cpp
    DEPENDS Tarnovex3_LV2
    DEFINITIONS "TVX_INIT_PATCH_FILE=\"${PROJECT_SOURCE_DIR}/Resources/Init.xml\"")

# Named under HostedEditor so the sanitizer stage, which builds no plug-in window
# programs, leaves them out with the other hosted editor tests.
foreach(test IN ITEMS BrowseDoubleClickLoadsAndAReopenedEditorKeepsTheChoices SearchLoadSaveFavouriteExportDeleteAndImport)
    add_test(NAME HostedEditor.Browser.${test}
        COMMAND ${TVX_XVFB_RUN_EDITOR} -a -s "-screen 0 2800x1600x24"
                $<TARGET_FILE:TarnovexBrowserHostTests> --gtest_filter=HostedBrowser.${test})
    set_tests_properties(HostedEditor.Browser.${test} PROPERTIES
        FAIL_REGULAR_EXPRESSION "${TVX_TEST_FAIL_PATTERN}" TIMEOUT ${TVX_TEST_TIMEOUT})
endforeach()

foreach(format IN ITEMS VST3 LV2)
    add_test(NAME HostedEditor.Browser.AnEditorClosedWhileTheSearchFieldHasTheKeyboard.${format}
        COMMAND ${TVX_XVFB_RUN_EDITOR} -a -s "-screen 0 2800x1600x24"
                $<TARGET_FILE:TarnovexBrowserHostTests>
                --gtest_filter=Formats/HostedBrowserClosing.AnEditorClosedWhileTheSearchFieldHasTheKeyboard/${format})
    set_tests_properties(HostedEditor.Browser.AnEditorClosedWhileTheSearchFieldHasTheKeyboard.${format} PROPERTIES
        FAIL_REGULAR_EXPRESSION "${TVX_TEST_FAIL_PATTERN}" TIMEOUT ${TVX_TEST_TIMEOUT})
endforeach()
