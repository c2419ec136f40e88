# JUCE's juce_recommended_lto_flags links Release builds with a plain -flto, with
# which GCC runs every link's code generation (its LTRANS jobs) one after another:
# "using serial compilation of 54 LTRANS jobs", four times, once per plug-in format,
# took a third of a first Release build. -flto=auto lets each link use the make
# jobserver when there is one and otherwise every core of the machine. The last
# -flto option on the link line is the one GCC follows. Clang's LTO needs nothing:
# its full LTO is one job, its thin LTO is parallel already.
#
# TVX_LTO=OFF builds Release without it, for a build whose speed nobody reads: the
# test run's Release build only checks that the rendering thread never allocates,
# and its links would otherwise redo every plug-in's code generation on each run,
# whatever the compiler cache holds. What is installed and measured keeps it.
option(TVX_LTO "Link Release builds with link-time optimisation" ON)
if(NOT TVX_LTO AND TARGET juce_recommended_lto_flags)
    set_property(TARGET juce_recommended_lto_flags PROPERTY INTERFACE_COMPILE_OPTIONS "")
    set_property(TARGET juce_recommended_lto_flags PROPERTY INTERFACE_LINK_LIBRARIES "")
elseif(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND TARGET juce_recommended_lto_flags)
    target_link_libraries(juce_recommended_lto_flags INTERFACE $<$<CONFIG:Release>:-flto=auto>)
endif()
