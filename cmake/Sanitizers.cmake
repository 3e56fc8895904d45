# AddressSanitizer and UndefinedBehaviorSanitizer for the x86-64 test build.
if(PGN_SANITIZE)
    set(PGN_SAN_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_compile_options(${PGN_SAN_FLAGS})
    add_link_options(${PGN_SAN_FLAGS})
endif()
