# The VST3 and LV2 editors embedded into a window the test makes with Xlib, as jalv and
# Ardour embed them (the LV2 instance driven through lilv, the VST3 through its own
# interfaces): what is typed reaches each kind of text field.
tvx_hosted_window_program(TarnovexForeignHostTests
    SOURCES ForeignHostTests.cpp ForeignHostWindow.cpp ForeignVst3Editor.cpp XKeyboard.cpp
    DEPENDS Tarnovex3_LV2
    DEFINITIONS "TVX_INIT_PATCH_FILE=\"${PROJECT_SOURCE_DIR}/Resources/Init.xml\"")
target_link_libraries(TarnovexForeignHostTests PRIVATE PkgConfig::TVX_LILV ${CMAKE_DL_LIBS})
target_include_directories(TarnovexForeignHostTests PRIVATE "${TVX_JUCE_MODULES_DIR}/juce_audio_processors/format_types/VST3_SDK")

# One test of the program on its own virtual display: the gtest case FILTER as NAME.
# Named under HostedEditor so the sanitizer stage, which builds no plug-in window
# programs, leaves them out with the other hosted editor tests.
function(tvx_foreign_host_test name filter)
    add_test(NAME HostedEditor.ForeignHost.${name}
        COMMAND ${TVX_XVFB_RUN_EDITOR} -a -s "-screen 0 2800x1600x24"
                $<TARGET_FILE:TarnovexForeignHostTests> --gtest_filter=${filter})
    set_tests_properties(HostedEditor.ForeignHost.${name} PROPERTIES
        FAIL_REGULAR_EXPRESSION "${TVX_TEST_FAIL_PATTERN}" TIMEOUT ${TVX_TEST_TIMEOUT})
endfunction()

foreach(format IN ITEMS VST3 LV2)
    foreach(field IN ITEMS ValueTip BrowserSearch SaveFormName SaveFormAuthor SaveFormNotes)
        tvx_foreign_host_test(TypedTextReachesTheField.${field}.${format}
                              Fields/ForeignHostTextField.TypedTextReachesTheField/${field}_${format})
    endforeach()
endforeach()

foreach(format IN ITEMS VST3 LV2)
    foreach(area IN ITEMS Wide2000x966 Tall1862x1066 NearTheRatio1320x666 Square700x700 AtTheRatio1300x656)
        tvx_foreign_host_test(TheEditorFillsTheArea.${area}.${format}
                              Areas/ForeignHostArea.TheEditorFillsTheAreaAndShowsTheWholeInstrumentCentred/${area}_${format})
    endforeach()
endforeach()
