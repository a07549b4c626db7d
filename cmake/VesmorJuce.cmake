# JUCE's modules compiled once into a static library that the plug-in, the tests, the
# tools and the benchmarks share (JUCE's own CMake would compile them into every target).

add_library(vesmor_juce STATIC)

target_link_libraries(vesmor_juce
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_processors
        juce::juce_audio_formats
        juce::juce_audio_devices
        juce::juce_dsp
        juce::juce_gui_extra
    PUBLIC
        juce::juce_recommended_config_flags
        juce::pkgconfig_JUCE_IMG_LINUX_DEPS)

set(vesmor_juce_definitions
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

if(VESMOR_JUCE_CHECKS)
    list(APPEND vesmor_juce_definitions JUCE_LOG_ASSERTIONS=1 JUCE_CHECK_MEMORY_LEAKS=1)
endif()

target_compile_definitions(vesmor_juce
    PUBLIC ${vesmor_juce_definitions}
    # Consumers see the module availability flags (JUCE_MODULE_AVAILABLE_*) and the
    # include paths that the modules gave this library.
    INTERFACE $<TARGET_PROPERTY:vesmor_juce,COMPILE_DEFINITIONS>)

target_include_directories(vesmor_juce SYSTEM INTERFACE
    $<TARGET_PROPERTY:vesmor_juce,INCLUDE_DIRECTORIES>)

# JUCE's own sources are not ours to warn about (GCC 12 reports harmless
# dangling-pointer and stringop-overflow cases in them).
target_compile_options(vesmor_juce PRIVATE -w)

set_target_properties(vesmor_juce PROPERTIES
    POSITION_INDEPENDENT_CODE TRUE
    VISIBILITY_INLINES_HIDDEN TRUE
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)
