# The factory patch folder of the build tree: what an installation puts into the
# shared data folder's "Patches". Until the factory patches are generated at build
# time it holds the initial patch alone, copied from Resources/.
#
# Gives TVX_FACTORY_PATCH_DIR and the target TarnovexFactoryPatches that fills it.
set(TVX_FACTORY_PATCH_DIR "${CMAKE_BINARY_DIR}/data/Patches")

add_custom_command(OUTPUT "${TVX_FACTORY_PATCH_DIR}/Init.xml"
    COMMAND ${CMAKE_COMMAND} -E copy "${CMAKE_SOURCE_DIR}/Resources/Init.xml" "${TVX_FACTORY_PATCH_DIR}/Init.xml"
    DEPENDS "${CMAKE_SOURCE_DIR}/Resources/Init.xml"
    COMMENT "Filling the factory patch folder"
    VERBATIM)
add_custom_target(TarnovexFactoryPatches ALL DEPENDS "${TVX_FACTORY_PATCH_DIR}/Init.xml")
