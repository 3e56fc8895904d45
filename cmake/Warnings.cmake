# Warnings are faults: every target of the project gets the same set.
set(PGN_WARNINGS
    -Wall -Wextra -Wpedantic -Wshadow=local -Wnon-virtual-dtor -Woverloaded-virtual
    -Wcast-align -Wformat=2 -Wnull-dereference -Wno-unused-parameter)
if(PGN_WERROR)
    list(APPEND PGN_WARNINGS -Werror)
endif()

function(pgn_warnings target)
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${PGN_WARNINGS}>)
endfunction()
