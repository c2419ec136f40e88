# The layers of the product's code, each a static library of its own:
#
#   TvxCore      Source/Core             small types every layer shares
#   TvxEngine    Source/Engine, Effects  the audio path; links TvxCore
#   TvxSharedLib modules/VK_Shared_Lib   the shared library; nothing of Source/
#   Tarnovex3    the rest of Source/     parameters, patches, settings, MIDI learn,
#                                        legacy readers, processor; links the above
#   TvxEditor    Source/Editor           editor views, above the product
#
# Every layer compiles against an include root of its own in the build tree: a
# folder of links to exactly the source folders (and, for the lower layers, the JUCE
# modules) it may include. An include that points up, or at a JUCE module the layer
# has no business with, is not found and the file fails to compile (tests/layers
# tries that for each layer). Relative includes that climb out of a folder ("../")
# are the one way around this; ours stay inside their own layer, except the
# editor's few that reach the product's headers below it.

set(TVX_LAYER_ROOTS "${CMAKE_BINARY_DIR}/layer-roots")
get_target_property(TVX_JUCE_MODULES_DIR juce::juce_core INTERFACE_JUCE_MODULE_PATH)

# tvx_make_include_root(<folder> <path>...): <folder> holds one link per path, under
# the path's own name. Made again on every configure, so a dropped path disappears.
function(tvx_make_include_root folder)
    file(REMOVE_RECURSE "${folder}")
    file(MAKE_DIRECTORY "${folder}")
    foreach(path IN LISTS ARGN)
        get_filename_component(name "${path}" NAME)
        file(CREATE_LINK "${path}" "${folder}/${name}" SYMBOLIC)
    endforeach()
endfunction()

# tvx_add_layer(<target> FOLDERS <dir>... [EXCLUDE <dir>...] [JUCE_MODULES <module>...]
#               [JUCE_ALL] [LINKS <target>...])
# A static library of every .cpp below FOLDERS (globbed: a new file joins its layer
# on the next build). FOLDERS are what the layers above may include from it; a
# layer sees only the JUCE modules listed (JUCE_ALL: every module).
function(tvx_add_layer target)
    cmake_parse_arguments(ARG "JUCE_ALL" "" "FOLDERS;EXCLUDE;JUCE_MODULES;LINKS" ${ARGN})

    set(sources)
    foreach(folder IN LISTS ARG_FOLDERS)
        if(IS_DIRECTORY "${folder}")
            file(GLOB_RECURSE found CONFIGURE_DEPENDS "${folder}/*.cpp" "${folder}/*.h")
            list(APPEND sources ${found})
        endif()
    endforeach()

    add_library(${target} STATIC ${sources})
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON LINKER_LANGUAGE CXX)

    tvx_make_include_root("${TVX_LAYER_ROOTS}/${target}/source" ${ARG_FOLDERS})
    target_include_directories(${target} PUBLIC "${TVX_LAYER_ROOTS}/${target}/source")

    if(ARG_JUCE_ALL)
        target_include_directories(${target} PRIVATE "${TVX_JUCE_MODULES_DIR}")
    else()
        set(modules)
        foreach(module IN LISTS ARG_JUCE_MODULES)
            list(APPEND modules "${TVX_JUCE_MODULES_DIR}/${module}")
        endforeach()
        tvx_make_include_root("${TVX_LAYER_ROOTS}/${target}/juce" ${modules})
        target_include_directories(${target} PRIVATE "${TVX_LAYER_ROOTS}/${target}/juce")
    endif()

    # One JUCE configuration for every layer (the plug-in's, where JUCE itself is
    # compiled), so a JUCE header reads the same in each, with the same flags.
    target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:Tarnovex3,COMPILE_DEFINITIONS>)
    target_link_libraries(${target}
        PUBLIC
            ${ARG_LINKS}
        PRIVATE
            juce::juce_recommended_config_flags
            juce::juce_recommended_lto_flags
            juce::juce_recommended_warning_flags)

    # JUCE's own code is compiled into the plug-in's target; whatever links a layer
    # takes it after the layer (the linker reads static libraries in order).
    if(NOT target STREQUAL "Tarnovex3")
        target_link_libraries(${target} INTERFACE $<LINK_ONLY:Tarnovex3>)
    endif()
endfunction()
