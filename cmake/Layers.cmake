# The layers of the product's code, each a static library of its own:
#
#   TvxCore      Source/Core             small types every layer shares
#   TvxEngine    Source/Engine, Effects  the audio path; links TvxCore
#   TvxSharedLib modules/VK_Shared_Lib   the shared library's base (files, identifiers,
#                                        threads, parameters, MIDI, CPT); nothing of Source/
#   TvxLibrary   VK_Shared_Lib/Library   the patch library's model; links TvxSharedLib
#   TvxKit       VK_Shared_Lib/GUI       the kit of controls, alerts, header, settings
#                                        windows; links TvxLibrary
#   TvxBrowser   VK_Shared_Lib/PatchBrowser  the browser's views; links TvxKit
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

# A static library that goes into the plug-in modules: position independent, and
# hidden, as JUCE builds its own code and the formats' wrappers, so that a plug-in's
# shared object exports its entry points and nothing else. A symbol of ours or of
# JUCE's that a library exported would be bound through the global scope, so a host
# or another plug-in exporting the same name (a JUCE of its own, its own
# "BinaryData") would answer our calls: a host that exports its JUCE crashed at exit
# destroying our static strings with its String. Hidden, the libraries' functions
# also call each other directly and may be inlined into each other. No multiply and
# add is fused either way (-ffp-contract=off), so inlining changes no sample.
function(tvx_keep_symbols_inside target)
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON
        CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
endfunction()

# tvx_add_layer(<target> FOLDERS <dir>... [UNDER <name>] [JUCE_MODULES <module>...]
#               [JUCE_ALL] [LINKS <target>...])
# A static library of every .cpp below FOLDERS (globbed: a new file joins its layer
# on the next build). FOLDERS are what the layers above may include from it; a
# layer sees only the JUCE modules listed (JUCE_ALL: every module). UNDER puts the
# folders in a folder of that name in the include root, for the layers that share
# one library's folders and include them by its name ("VK_Shared_Lib/GUI/...").
function(tvx_add_layer target)
    cmake_parse_arguments(ARG "JUCE_ALL" "UNDER" "FOLDERS;JUCE_MODULES;LINKS" ${ARGN})

    set(sources)
    foreach(folder IN LISTS ARG_FOLDERS)
        if(IS_DIRECTORY "${folder}")
            file(GLOB_RECURSE found CONFIGURE_DEPENDS "${folder}/*.cpp" "${folder}/*.h")
            list(APPEND sources ${found})
        endif()
    endforeach()

    add_library(${target} STATIC ${sources})
    set_target_properties(${target} PROPERTIES LINKER_LANGUAGE CXX)
    tvx_keep_symbols_inside(${target})

    set(root "${TVX_LAYER_ROOTS}/${target}/source")
    if(ARG_UNDER)
        file(REMOVE_RECURSE "${root}")
        tvx_make_include_root("${root}/${ARG_UNDER}" ${ARG_FOLDERS})
    else()
        tvx_make_include_root("${root}" ${ARG_FOLDERS})
    endif()
    target_include_directories(${target} PUBLIC "${root}")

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

    # One JUCE configuration for every layer (the plug-in's, with which TvxJuce is
    # compiled), so a JUCE header reads the same in each, with the same flags.
    target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:Tarnovex3,COMPILE_DEFINITIONS>)
    target_link_libraries(${target}
        PUBLIC
            ${ARG_LINKS}
        PRIVATE
            juce::juce_recommended_config_flags
            juce::juce_recommended_lto_flags
            juce::juce_recommended_warning_flags)

    # JUCE's own code, without its include paths: the include root above is all of
    # JUCE a layer sees. Whatever links a layer takes TvxJuce after it (the linker
    # reads static libraries in order).
    target_link_libraries(${target} INTERFACE $<LINK_ONLY:TvxJuce>)
endfunction()

# tvx_link_code_only(<target> <layer>...): <target> links the layers' code but takes
# none of their include paths, for the product, which carries the views above it
# into the plug-in (the editor window is declared with the processor) and must not
# include them.
function(tvx_link_code_only target)
    set(carrier ${target}_CodeOnly)
    if(NOT TARGET ${carrier})
        add_library(${carrier} INTERFACE)
        target_link_libraries(${target} PRIVATE ${carrier})
    endif()
    foreach(layer IN LISTS ARGN)
        target_link_libraries(${carrier} INTERFACE $<LINK_ONLY:${layer}>)
    endforeach()
endfunction()
