# The generators of benchmark modules and the end-to-end drivers (lsp_driver,
# lsp_scaling). Included by bench/CMakeLists.txt and by the driver's smoke
# test, whichever comes first.
include_guard(GLOBAL)

add_library(quarnel_wat_generator STATIC ${CMAKE_SOURCE_DIR}/bench/generator/wat_generator.cpp
                                         ${CMAKE_SOURCE_DIR}/bench/generator/shapes.cpp
                                         ${CMAKE_SOURCE_DIR}/bench/generator/merged_modules.cpp
                                         ${CMAKE_SOURCE_DIR}/bench/generator/wat_text.cpp)
target_include_directories(quarnel_wat_generator PUBLIC ${CMAKE_SOURCE_DIR}/bench)
target_compile_options(quarnel_wat_generator PRIVATE -Wall -Wextra)
target_link_libraries(quarnel_wat_generator PUBLIC fmt::fmt)

# The server driven through the protocol, and the edits the edit benchmark
# sends it; needs the end-to-end test client (tests/support).
add_library(quarnel_bench_session STATIC ${CMAKE_SOURCE_DIR}/bench/driver/session.cpp
                                         ${CMAKE_SOURCE_DIR}/bench/driver/edit_kinds.cpp)
target_include_directories(quarnel_bench_session PUBLIC ${CMAKE_SOURCE_DIR}/bench)
target_compile_options(quarnel_bench_session PRIVATE -Wall -Wextra)
target_link_libraries(quarnel_bench_session PUBLIC quarnel_test_client quarnel_wat_generator)

add_executable(lsp_driver ${CMAKE_SOURCE_DIR}/bench/driver/main.cpp ${CMAKE_SOURCE_DIR}/bench/driver/peer.cpp
                          ${CMAKE_SOURCE_DIR}/bench/driver/edit_bench.cpp
                          ${CMAKE_SOURCE_DIR}/bench/driver/script_bench.cpp
                          ${CMAKE_SOURCE_DIR}/bench/driver/suite_functions.cpp)
target_compile_options(lsp_driver PRIVATE -Wall -Wextra)
target_compile_definitions(lsp_driver PRIVATE QUARNEL_TESTSUITE_DIR="${QUARNEL_TESTSUITE_DIR}")
target_link_libraries(lsp_driver PRIVATE quarnel_wat_generator quarnel_bench_session)

add_executable(lsp_scaling ${CMAKE_SOURCE_DIR}/bench/scaling/main.cpp)
target_compile_options(lsp_scaling PRIVATE -Wall -Wextra)
target_link_libraries(lsp_scaling PRIVATE quarnel_wat_generator quarnel_bench_session)
