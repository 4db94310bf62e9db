# src/convert: scenes of other formats to TVF and back, on Assimp. Only this
# library, the program's import entry and the tools link Assimp.
find_package(assimp REQUIRED)
file(GLOB TOVREL_CONVERT_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/convert/*.cpp)
add_library(tovrel_convert STATIC ${TOVREL_CONVERT_SOURCES})
target_include_directories(tovrel_convert PUBLIC ${PROJECT_SOURCE_DIR}/src)
find_package(nlohmann_json REQUIRED)
target_link_libraries(tovrel_convert PUBLIC tovrel_core assimp::assimp PRIVATE stb nlohmann_json::nlohmann_json)
