# Sources generated at build time and compiled into the plug-in.
#
# The message table: tools/msgpack packs toolkit/messages.tsv into a C++ source. The packer is a
# build-time program. In a native build it is a normal target; in a cross build it runs through the
# configured emulator, and without one it is compiled separately with the host compiler so that it
# runs on the build machine (always so for Windows, where the emulator is slow to start).
set(PGN_MSG_SOURCE ${CMAKE_SOURCE_DIR}/toolkit/messages.tsv)
set(PGN_MSG_OUTPUT ${CMAKE_BINARY_DIR}/generated/toolkit/message_block.cpp)
set(PGN_MSGPACK_SOURCES ${CMAKE_SOURCE_DIR}/tools/msgpack.cpp ${CMAKE_SOURCE_DIR}/toolkit/data_compressor_charsets.h
    ${CMAKE_SOURCE_DIR}/toolkit/unicode.h)

if(CMAKE_CROSSCOMPILING AND (WIN32 OR NOT CMAKE_CROSSCOMPILING_EMULATOR))
    find_program(PGN_HOST_CXX NAMES c++ g++ clang++ REQUIRED)
    set(PGN_MSGPACK ${CMAKE_BINARY_DIR}/tools/msgpack)
    add_custom_command(
        OUTPUT ${PGN_MSGPACK}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/tools
        COMMAND ${PGN_HOST_CXX} -std=c++20 -O2 ${PGN_WARNINGS} -I${CMAKE_SOURCE_DIR}
                -o ${PGN_MSGPACK} ${CMAKE_SOURCE_DIR}/tools/msgpack.cpp
        DEPENDS ${PGN_MSGPACK_SOURCES}
        COMMENT "Building the message packer for the build machine"
        VERBATIM)
    set(PGN_MSGPACK_DEPENDS ${PGN_MSGPACK})
else()
    add_executable(pgn_msgpack ${CMAKE_SOURCE_DIR}/tools/msgpack.cpp)
    target_include_directories(pgn_msgpack PRIVATE ${CMAKE_SOURCE_DIR})
    pgn_warnings(pgn_msgpack)
    # The target name makes CMake run the program through the cross-compiling emulator when set.
    set(PGN_MSGPACK pgn_msgpack)
    set(PGN_MSGPACK_DEPENDS pgn_msgpack)
endif()

# Windows formats messages with the system's formatter and its own insert syntax.
set(PGN_MSGPACK_OPTIONS)
if(WIN32)
    set(PGN_MSGPACK_OPTIONS --windows-inserts)
endif()

add_custom_command(
    OUTPUT ${PGN_MSG_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated/toolkit
    COMMAND ${PGN_MSGPACK} ${PGN_MSG_SOURCE} ${PGN_MSG_OUTPUT} ${PGN_MSGPACK_OPTIONS}
    DEPENDS ${PGN_MSGPACK_DEPENDS} ${PGN_MSG_SOURCE}
    COMMENT "Packing the message table"
    VERBATIM)
target_sources(pgn_objs PRIVATE ${PGN_MSG_OUTPUT})
