# The kit's two typefaces, embedded from Debian's font packages at build time:
# Roboto Condensed (fonts-roboto-unhinted) serves the name "Oswald", Lato
# (fonts-lato) the name "Sintony". Their licence texts are in modules/VK_Shared_Lib/GUI/Fonts/.
set(TVX_FONT_FILES
    /usr/share/fonts/truetype/roboto/unhinted/RobotoCondensed-Regular.ttf
    /usr/share/fonts/truetype/roboto/unhinted/RobotoCondensed-Bold.ttf
    /usr/share/fonts/truetype/lato/Lato-Regular.ttf
    /usr/share/fonts/truetype/lato/Lato-Bold.ttf)

foreach(font IN LISTS TVX_FONT_FILES)
    if(NOT EXISTS "${font}")
        message(FATAL_ERROR "Font ${font} is missing: install fonts-roboto-unhinted and fonts-lato (scripts/install-deps.sh)")
    endif()
endforeach()

juce_add_binary_data(TarnovexFonts
    HEADER_NAME TarnovexFonts.h
    NAMESPACE TarnovexFonts
    SOURCES ${TVX_FONT_FILES})
tvx_keep_symbols_inside(TarnovexFonts)

target_link_libraries(Tarnovex3 PRIVATE TarnovexFonts)
target_link_libraries(TvxKit PRIVATE TarnovexFonts)
target_include_directories(TarnovexShared INTERFACE
    $<TARGET_PROPERTY:TarnovexFonts,INTERFACE_INCLUDE_DIRECTORIES>)
target_link_libraries(TarnovexShared INTERFACE TarnovexFonts)
