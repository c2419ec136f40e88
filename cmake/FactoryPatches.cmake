# The factory bank: Init and the patches written from the bank's sources
# (FactoryBank/*.bank) by tools/factorybank at build time. They land in the
# build tree's factory folder, TVX_FACTORY_PATCH_DIR, which the install rules copy
# to the shared data folder, and are embedded in the module beside Init.xml.
#
# Sets:
#   TVX_FACTORY_PATCH_DIR       the build tree's factory folder
#   TVX_FACTORY_PATCH_FILES     every file in it (Init.xml first)
#   TVX_FACTORY_BANK_FILES      the written patches alone (what is embedded besides Init.xml)
#   TVX_FACTORY_RENDER_LIST     how the bank's render test plays each patch
# and the target TarnovexFactoryPatches, which makes them.

set(TVX_FACTORY_PATCH_DIR "${CMAKE_BINARY_DIR}/data/Patches")
set(TVX_FACTORY_RENDER_LIST "${CMAKE_BINARY_DIR}/data/FactoryBankRender.txt")
set(TVX_FACTORY_INIT "${CMAKE_SOURCE_DIR}/Resources/Init.xml")

file(GLOB TVX_FACTORY_SOURCES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/FactoryBank/*.bank")
list(SORT TVX_FACTORY_SOURCES)

# The patch names decide the files, which the embedding must know now: a new or
# renamed patch makes CMake read the sources again.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TVX_FACTORY_SOURCES})
set(TVX_FACTORY_BANK_FILES)
foreach(source IN LISTS TVX_FACTORY_SOURCES)
    file(STRINGS "${source}" lines REGEX "^patch:")
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "^patch:[ \t]*" "" name "${line}")
        string(STRIP "${name}" name)
        list(APPEND TVX_FACTORY_BANK_FILES "${TVX_FACTORY_PATCH_DIR}/${name}.xml")
    endforeach()
endforeach()
set(TVX_FACTORY_PATCH_FILES "${TVX_FACTORY_PATCH_DIR}/Init.xml" ${TVX_FACTORY_BANK_FILES})

# The writer reads the parameter lists' texts and writes files as the patch
# manager does; it takes JUCE from our own hosts' library, never the plug-in's
# code, which embeds what it writes.
add_executable(tvx_factorybank
    "${CMAKE_SOURCE_DIR}/tools/factorybank/FactoryBankMain.cpp"
    "${CMAKE_SOURCE_DIR}/tools/factorybank/FactoryBank.cpp"
    "${CMAKE_SOURCE_DIR}/modules/VK_Shared_Lib/Library/PatchFile.cpp")
target_include_directories(tvx_factorybank PRIVATE
    "${CMAKE_SOURCE_DIR}/Source"
    "${CMAKE_SOURCE_DIR}/modules"
    "${CMAKE_SOURCE_DIR}/tools/factorybank")
target_compile_definitions(tvx_factorybank PRIVATE ${TVX_PRODUCT_NAMES})
target_link_libraries(tvx_factorybank PRIVATE TvxHost)
set_target_properties(tvx_factorybank PROPERTIES OUTPUT_NAME factorybank)

add_custom_command(OUTPUT ${TVX_FACTORY_BANK_FILES} "${TVX_FACTORY_RENDER_LIST}"
    COMMAND tvx_factorybank "${TVX_FACTORY_INIT}" "${TVX_FACTORY_PATCH_DIR}" "${TVX_FACTORY_RENDER_LIST}"
        ${TVX_FACTORY_SOURCES}
    DEPENDS tvx_factorybank "${TVX_FACTORY_INIT}" ${TVX_FACTORY_SOURCES}
    COMMENT "Writing the factory patches"
    VERBATIM)
add_custom_command(OUTPUT "${TVX_FACTORY_PATCH_DIR}/Init.xml"
    COMMAND "${CMAKE_COMMAND}" -E copy_if_different "${TVX_FACTORY_INIT}" "${TVX_FACTORY_PATCH_DIR}/Init.xml"
    DEPENDS "${TVX_FACTORY_INIT}"
    VERBATIM)
add_custom_target(TarnovexFactoryPatches ALL DEPENDS ${TVX_FACTORY_PATCH_FILES} "${TVX_FACTORY_RENDER_LIST}")
