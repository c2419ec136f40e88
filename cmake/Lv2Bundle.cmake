# After JUCE writes the LV2 bundle's data file, the scale points of its list
# parameters are put in the real units LV2 hosts speak (see Lv2ScalePoints.cmake),
# and the author's address becomes a mailbox (see Lv2Mailbox.cmake). Added after
# juce_add_plugin, so these steps run after JUCE's own.
add_custom_command(TARGET Tarnovex3_LV2 POST_BUILD
    COMMAND ${CMAKE_COMMAND}
            "-DTTL=$<TARGET_FILE_DIR:Tarnovex3_LV2>/dsp.ttl"
            -P "${CMAKE_CURRENT_LIST_DIR}/Lv2ScalePoints.cmake"
    COMMAND ${CMAKE_COMMAND}
            "-DTTL=$<TARGET_FILE_DIR:Tarnovex3_LV2>/dsp.ttl"
            -P "${CMAKE_CURRENT_LIST_DIR}/Lv2Mailbox.cmake"
    VERBATIM)
