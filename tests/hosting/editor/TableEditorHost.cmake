# The wavetable editor of the built VST3 driven through the window system: X pointer
# clicks and key presses on a virtual display, notes rendered through the host.
add_executable(TarnovexTableEditorHostTests
    TableEditorHostTests.cpp
    HostedPluginWindow.cpp
    XDisplayAccess.cpp
    XKeyboard.cpp
    ../../support/TestMain.cpp
    ${PROJECT_SOURCE_DIR}/modules/VK_Shared_Lib/Files/DataFolders.cpp)
target_include_directories(TarnovexTableEditorHostTests PRIVATE
    ${PROJECT_SOURCE_DIR}/modules
    ${PROJECT_SOURCE_DIR}/tests/support
    ${PROJECT_SOURCE_DIR}/tests/hosting)
target_link_libraries(TarnovexTableEditorHostTests PRIVATE TvxHostTools GTest::gtest X11 Xtst)
target_compile_definitions(TarnovexTableEditorHostTests PRIVATE
    ${TVX_PRODUCT_NAMES}
    "TVX_DATA_ARCHIVE_FILE=\"${TVX_DATA_ARCHIVE_FILE}\""
    "TVX_SNAPSHOT_DIR=\"${CMAKE_BINARY_DIR}/snapshots\""
    "TVX_INIT_TABLES_DIR=\"${TVX_INIT_TABLES_DIR}\"")
add_dependencies(TarnovexTableEditorHostTests Tarnovex3_VST3 TarnovexDataArchive TarnovexInitTables)

add_test(NAME HostedTableEditor.AStampedSquareIsHeardSavedAndLoadedBack
    COMMAND ${TVX_XVFB_RUN_EDITOR} -a -s "-screen 0 2800x1600x24"
            $<TARGET_FILE:TarnovexTableEditorHostTests> --gtest_filter=HostedTableEditor.AStampedSquareIsHeardSavedAndLoadedBack)
set_tests_properties(HostedTableEditor.AStampedSquareIsHeardSavedAndLoadedBack PROPERTIES
    FAIL_REGULAR_EXPRESSION "${TVX_TEST_FAIL_PATTERN}" TIMEOUT ${TVX_TEST_TIMEOUT})
