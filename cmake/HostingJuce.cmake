# JUCE compiled with plug-in hosting (VST3 and LV2) for our own host programs and
# the tests that load the built plug-in the way a DAW does. Never VST2: JUCE's VST2
# host corrupts memory with fst's headers.
add_library(TvxHostJuce STATIC)
target_link_libraries(TvxHostJuce
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_formats
        juce::juce_audio_processors
        juce::juce_dsp
    PUBLIC
        juce::juce_recommended_config_flags)
target_compile_definitions(TvxHostJuce PUBLIC
    ${TVX_JUCE_DEFINITIONS}
    JUCE_PLUGINHOST_VST3=1
    JUCE_PLUGINHOST_LV2=1
    JUCE_STANDALONE_APPLICATION=1)
target_include_directories(TvxHostJuce PUBLIC
    $<TARGET_PROPERTY:juce::juce_audio_processors,INTERFACE_INCLUDE_DIRECTORIES>
    $<TARGET_PROPERTY:juce::juce_audio_utils,INTERFACE_INCLUDE_DIRECTORIES>)
set_target_properties(TvxHostJuce PROPERTIES POSITION_INDEPENDENT_CODE ON)

# Where the built bundles are, for the hosts that load them.
set(TVX_VST3_BUNDLE "$<GENEX_EVAL:$<TARGET_PROPERTY:Tarnovex3_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>")
set(TVX_LV2_BUNDLE "$<GENEX_EVAL:$<TARGET_PROPERTY:Tarnovex3_LV2,JUCE_PLUGIN_ARTEFACT_FILE>>")
set(TVX_FST_MODULE "$<GENEX_EVAL:$<TARGET_PROPERTY:Tarnovex3_VST,JUCE_PLUGIN_ARTEFACT_FILE>>")
set(TVX_STANDALONE "$<GENEX_EVAL:$<TARGET_PROPERTY:Tarnovex3_Standalone,JUCE_PLUGIN_ARTEFACT_FILE>>")

# What a program that uses TvxHostJuce links: its headers and definitions, and the
# library itself, without compiling JUCE again.
add_library(TvxHost INTERFACE)
target_include_directories(TvxHost INTERFACE $<TARGET_PROPERTY:TvxHostJuce,INCLUDE_DIRECTORIES>)
target_compile_definitions(TvxHost INTERFACE $<TARGET_PROPERTY:TvxHostJuce,COMPILE_DEFINITIONS>)
target_link_libraries(TvxHost INTERFACE TvxHostJuce juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
