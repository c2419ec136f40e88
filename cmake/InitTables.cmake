# The initial user tables ("Init.vkwv", "Init.vkln"): made by tools/inittables at
# build time and installed with the shared data. The unit tests install them under
# their own data root from the build folder.
add_subdirectory("${CMAKE_SOURCE_DIR}/tools/inittables" "${CMAKE_BINARY_DIR}/tools/inittables")

if(TARGET TarnovexTests)
    add_dependencies(TarnovexTests TarnovexInitTables)
    # Only the tests that install them need to know where they are.
    set_source_files_properties("${CMAKE_SOURCE_DIR}/tests/Source/TableStorage/InitTableTests.cpp"
        DIRECTORY "${CMAKE_SOURCE_DIR}/tests"
        PROPERTIES COMPILE_DEFINITIONS "TVX_INIT_TABLES_DIR=\"${TVX_INIT_TABLES_DIR}\"")
endif()
