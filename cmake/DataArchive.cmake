# The data archive "data.cpt5": the generator draws every bitmap into a folder of the
# build tree and our archive writer packs that folder. The fonts the captions are drawn
# with come from Debian's packages (fonts-roboto-unhinted, fonts-lato).
#
# Gives the target TarnovexDataArchive and the variable TVX_DATA_ARCHIVE_FILE (the
# archive's path, for the tests); `cmake --install` puts the archive where the product
# looks for it, Varnek/Tarnovex3/ under the common data folder (/opt on Linux).

set(TVX_ROBOTO_FONT_DIR "/usr/share/fonts/truetype/roboto/unhinted" CACHE PATH "Folder of RobotoCondensed-*.ttf")
set(TVX_LATO_FONT_DIR "/usr/share/fonts/truetype/lato" CACHE PATH "Folder of Lato-*.ttf")

add_subdirectory("${CMAKE_CURRENT_LIST_DIR}/../tools/artgen" "${CMAKE_BINARY_DIR}/tools/artgen")

set(TVX_DATA_ARCHIVE_FILE "${CMAKE_BINARY_DIR}/data/data.cpt5")
set(TVX_ARTWORK_DIR "${CMAKE_BINARY_DIR}/artwork/images")

add_custom_command(OUTPUT "${TVX_DATA_ARCHIVE_FILE}"
    COMMAND tvx_artgen images "${TVX_ARTWORK_DIR}" "${TVX_ROBOTO_FONT_DIR}" "${TVX_LATO_FONT_DIR}"
    COMMAND tvx_cptwriter "${TVX_ARTWORK_DIR}" "${TVX_DATA_ARCHIVE_FILE}" "Tarnovex3 artwork"
    DEPENDS tvx_artgen tvx_cptwriter
    COMMENT "Drawing the artwork and packing data.cpt5"
    VERBATIM)
add_custom_target(TarnovexDataArchive ALL DEPENDS "${TVX_DATA_ARCHIVE_FILE}")

install(FILES "${TVX_DATA_ARCHIVE_FILE}" DESTINATION "${TVX_COMMON_DATA_DIR}")

# The logos are embedded resources of the product, so they cannot be drawn by a
# program that links the product: they are made on request and kept in Resources/.
add_custom_target(TarnovexLogos
    COMMAND tvx_artgen logos "${CMAKE_SOURCE_DIR}/Resources" "${TVX_ROBOTO_FONT_DIR}" "${TVX_LATO_FONT_DIR}"
    COMMENT "Drawing the logos into Resources/"
    VERBATIM)
