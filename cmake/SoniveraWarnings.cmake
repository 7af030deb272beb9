# JUCE's recommended warnings, which its own modules compile cleanly under. GCC 12 reports a
# false dangling-pointer warning inside JUCE's ListenerList header, so that one check is off.
add_library(sonivera_warnings INTERFACE)
target_link_libraries(sonivera_warnings INTERFACE juce::juce_recommended_warning_flags)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(sonivera_warnings INTERFACE -Wno-dangling-pointer)
endif()
