# Use ccache when present; keyed to paths relative to the checkout so a fresh
# clone (as CI makes) hits the same cache entries.
find_program(TVX_CCACHE ccache)
if(TVX_CCACHE)
    set(CMAKE_C_COMPILER_LAUNCHER
        ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=true
        "CCACHE_SLOPPINESS=time_macros,include_file_mtime,include_file_ctime" ${TVX_CCACHE})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_C_COMPILER_LAUNCHER})
endif()
