# Run as a script (cmake -DTTL=<bundle>/dsp.ttl -P Lv2Mailbox.cmake) after JUCE has
# written the LV2 bundle's data file: the author's e-mail address becomes a mailbox.
#
# JUCE writes the maker's address as it is given for every format ("foaf:mbox
# <support@...>"), and an address without its scheme is a relative IRI: hosts
# resolve it against the bundle and show a file in it (lv2info printed
# file:///.../Tarnovex3.lv2/support@...). The VST3 build keeps the plain address its
# factory information wants; here it gets "mailto:".

cmake_minimum_required(VERSION 3.22)

if(NOT EXISTS "${TTL}")
    message(FATAL_ERROR "No LV2 data file at '${TTL}'")
endif()

file(READ "${TTL}" text)
string(REGEX REPLACE "foaf:mbox <([^:>]+@[^>]+)>" "foaf:mbox <mailto:\\1>" text "${text}")
file(WRITE "${TTL}" "${text}")
