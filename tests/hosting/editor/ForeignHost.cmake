# The LV2 editor embedded into a window the test makes with Xlib, as jalv and Ardour
# embed it, its instance driven through lilv: what is typed reaches each kind of text
# field.
tvx_hosted_window_program(TarnovexForeignHostTests
    SOURCES ForeignHostTests.cpp ForeignHostWindow.cpp XKeyboard.cpp
    DEPENDS Tarnovex3_LV2
    DEFINITIONS "TVX_INIT_PATCH_FILE=\"${PROJECT_SOURCE_DIR}/Resources/Init.xml\"")
target_link_libraries(TarnovexForeignHostTests PRIVATE PkgConfig::TVX_LILV ${CMAKE_DL_LIBS})

# Named under HostedEditor so the sanitizer stage, which builds no plug-in window
# programs, leaves them out with the other hosted editor tests.
foreach(field IN ITEMS ValueTip BrowserSearch SaveFormName SaveFormAuthor SaveFormNotes)
    set(test HostedEditor.ForeignHost.Lv2.TypedTextReachesTheField.${field})
    add_test(NAME ${test}
        COMMAND ${TVX_XVFB_RUN_EDITOR} -a -s "-screen 0 2800x1600x24"
                $<TARGET_FILE:TarnovexForeignHostTests>
                --gtest_filter=Fields/ForeignHostLv2TextField.TypedTextReachesTheField/${field})
    set_tests_properties(${test} PROPERTIES
        FAIL_REGULAR_EXPRESSION "${TVX_TEST_FAIL_PATTERN}" TIMEOUT ${TVX_TEST_TIMEOUT})
endforeach()
