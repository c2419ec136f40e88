# JUCE's modules compiled once per configuration, as a static library of their own,
# TvxJuce, with the plug-in's JUCE definitions (the JucePlugin_* values included),
# so JUCE reads the same in every layer, the plug-in and the tests that link them.
# The layers link its code only; their include roots decide which modules they see.
# The plug-in's format wrappers (juce_audio_plugin_client) are not in it: JUCE
# compiles them into each format's own target, and the client's shared utilities
# into the plug-in's shared code.
#
# JUCE's module targets carry their sources as usage requirements: whatever links
# one directly compiles that module again. Only TvxJuce links them; everything else
# takes their headers and definitions from TvxJuce's interface.
set(TVX_JUCE_MODULES
    juce::juce_audio_utils
    juce::juce_audio_formats
    juce::juce_dsp
    juce::juce_gui_extra)

add_library(TvxJuce STATIC)
tvx_keep_symbols_inside(TvxJuce)
target_link_libraries(TvxJuce
    PRIVATE
        ${TVX_JUCE_MODULES}
        # (JUCE's image formats use the system's libpng and libjpeg on Debian; the
        # plug-in target links them by itself, a library of JUCE's code must too.)
        juce::pkgconfig_JUCE_IMG_LINUX_DEPS
        juce::juce_recommended_config_flags
        juce::juce_recommended_lto_flags
        juce::juce_recommended_warning_flags)
target_compile_definitions(TvxJuce PRIVATE $<TARGET_PROPERTY:Tarnovex3,COMPILE_DEFINITIONS>)
foreach(module IN LISTS TVX_JUCE_MODULES)
    target_include_directories(TvxJuce INTERFACE
        $<TARGET_PROPERTY:${module},INTERFACE_INCLUDE_DIRECTORIES>)
    target_compile_definitions(TvxJuce INTERFACE
        $<TARGET_PROPERTY:${module},INTERFACE_COMPILE_DEFINITIONS>)
endforeach()
target_compile_features(TvxJuce INTERFACE cxx_std_17)
