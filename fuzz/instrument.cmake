# Instrumentation for the fuzz build: every library compiled after this is
# covered by libFuzzer's coverage feedback and checked by ASan and UBSan.
# Included from the top CMakeLists before src/ when TRELLAN_FUZZ is on.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "TRELLAN_FUZZ needs clang (configure with CC=clang CXX=clang++)")
endif()
set(TRELLAN_FUZZ_SANITIZERS -fsanitize=address,undefined -fno-sanitize-recover=undefined
    -fno-omit-frame-pointer)
add_compile_options(-fsanitize=fuzzer-no-link ${TRELLAN_FUZZ_SANITIZERS})
add_link_options(-fsanitize=address,undefined)
