# TinyXML (Debian's libtinyxml-dev) reads the XML state chunks of the previous
# product version. Its header switches on TIXML_USE_STL itself; the definition is
# repeated here so every translation unit agrees on the class layout.
find_path(TINYXML_INCLUDE_DIR tinyxml.h REQUIRED)
find_library(TINYXML_LIBRARY NAMES tinyxml REQUIRED)

target_include_directories(Tarnovex3 PRIVATE "${TINYXML_INCLUDE_DIR}")
target_compile_definitions(Tarnovex3 PUBLIC TIXML_USE_STL)
target_link_libraries(Tarnovex3 PRIVATE "${TINYXML_LIBRARY}")

# Tests and tools link the static shared-code library, so they need the library too.
target_link_libraries(TarnovexShared INTERFACE "${TINYXML_LIBRARY}")
