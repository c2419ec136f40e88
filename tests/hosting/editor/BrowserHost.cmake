# The patch browser of the built VST3 driven through the window system: X pointer
# clicks and key presses on a virtual display, what the host sees, the files on disk.
add_executable(TarnovexBrowserHostTests
    BrowserHostTests.cpp
    HostedPluginWindow.cpp
    XDisplayAccess.cpp
    XKeyboard.cpp
    ../../support/TestMain.cpp
    ${PROJECT_SOURCE_DIR}/modules/VK_Shared_Lib/Files/DataFolders.cpp)
target_include_directories(TarnovexBrowserHostTests PRIVATE
    ${PROJECT_SOURCE_DIR}/modules
    ${PROJECT_SOURCE_DIR}/tests/support
    ${PROJECT_SOURCE_DIR}/tests/hosting)
target_link_libraries(TarnovexBrowserHostTests PRIVATE TvxHostTools GTest::gtest X11 Xtst)
target_compile_definitions(TarnovexBrowserHostTests PRIVATE
    ${TVX_PRODUCT_NAMES}
    "TVX_DATA_ARCHIVE_FILE=\"${TVX_DATA_ARCHIVE_FILE}\""
    "TVX_INIT_PATCH_FILE=\"${PROJECT_SOURCE_DIR}/Resources/Init.xml\""
    "TVX_SNAPSHOT_DIR=\"${CMAKE_BINARY_DIR}/snapshots\"")
add_dependencies(TarnovexBrowserHostTests Tarnovex3_VST3 TarnovexDataArchive)

# Named under HostedEditor so the sanitizer stage, which builds no plug-in window
# programs, leaves them out with the other hosted editor tests.
foreach(test IN ITEMS BrowseDoubleClickLoadsAndAReopenedEditorKeepsTheChoices SearchLoadSaveFavouriteExportDeleteAndImport)
    add_test(NAME HostedEditor.Browser.${test}
        COMMAND ${TVX_XVFB_RUN_EDITOR} -a -s "-screen 0 2800x1600x24"
                $<TARGET_FILE:TarnovexBrowserHostTests> --gtest_filter=HostedBrowser.${test})
    set_tests_properties(HostedEditor.Browser.${test} PROPERTIES
        FAIL_REGULAR_EXPRESSION "${TVX_TEST_FAIL_PATTERN}" TIMEOUT ${TVX_TEST_TIMEOUT})
endforeach()
