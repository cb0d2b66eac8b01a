# The generator of benchmark modules and the end-to-end driver. Included by
# bench/CMakeLists.txt and by the driver's smoke test, whichever comes first.
include_guard(GLOBAL)

add_library(quarnel_wat_generator STATIC ${CMAKE_SOURCE_DIR}/bench/generator/wat_generator.cpp)
target_include_directories(quarnel_wat_generator PUBLIC ${CMAKE_SOURCE_DIR}/bench)
target_compile_options(quarnel_wat_generator PRIVATE -Wall -Wextra)
target_link_libraries(quarnel_wat_generator PUBLIC fmt::fmt)

# Needs the end-to-end test client (tests/support).
add_executable(lsp_driver ${CMAKE_SOURCE_DIR}/bench/driver/main.cpp ${CMAKE_SOURCE_DIR}/bench/driver/peer.cpp
                          ${CMAKE_SOURCE_DIR}/bench/driver/session.cpp)
target_include_directories(lsp_driver PRIVATE ${CMAKE_SOURCE_DIR}/bench)
target_compile_options(lsp_driver PRIVATE -Wall -Wextra)
target_link_libraries(lsp_driver PRIVATE quarnel_wat_generator quarnel_test_client)
