# AddressSanitizer and UndefinedBehaviorSanitizer for every target of ours, JUCE included.
function(sonivera_apply_sanitizers target)
    if(SONIVERA_SANITIZE)
        target_compile_options(${target} PUBLIC
            -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
        target_link_options(${target} PUBLIC -fsanitize=address,undefined)
    endif()
endfunction()
