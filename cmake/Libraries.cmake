# Two static libraries: the platform stand-in (the only code that sees SDL,
# Dear ImGui and GStreamer) and the core above it. Sources are found by folder so
# that a new file only needs to be created.
file(GLOB_RECURSE TOVREL_PLATFORM_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/platform/*.cpp)
file(GLOB_RECURSE TOVREL_CORE_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/*.cpp)
list(FILTER TOVREL_CORE_SOURCES EXCLUDE REGEX "/src/platform/")
list(FILTER TOVREL_CORE_SOURCES EXCLUDE REGEX "/src/app/main\\.cpp$")
# The scene converters (and Assimp) are a library of their own: cmake/Convert.cmake.
list(FILTER TOVREL_CORE_SOURCES EXCLUDE REGEX "/src/convert/")
# The vowel recognizer's transform.
pkg_check_modules(KISSFFT REQUIRED IMPORTED_TARGET kissfft-float)

function(tovrel_add_libraries suffix flags)
  set(platform tovrel_platform${suffix})
  set(core tovrel_core${suffix})
  add_library(${platform} STATIC ${TOVREL_PLATFORM_SOURCES})
  target_include_directories(${platform} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_include_directories(${platform} PRIVATE /usr/include/imgui/backends)
  target_link_libraries(${platform}
    PUBLIC OpenGL::GL OpenGL::GLU Threads::Threads ${CMAKE_DL_LIBS}
    PRIVATE PkgConfig::SDL2 PkgConfig::IMGUI PkgConfig::GST PkgConfig::RTMIDI PkgConfig::LIBLO PkgConfig::SMF)
  target_compile_definitions(${platform} PRIVATE GL_GLEXT_PROTOTYPES)

  add_library(${core} STATIC ${TOVREL_CORE_SOURCES} ${TOVREL_RESOURCE_SOURCES})
  target_include_directories(${core} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${core} PUBLIC ${platform} JPEG::JPEG)
  target_link_libraries(${core} PRIVATE PkgConfig::KISSFFT)
  set_source_files_properties(${PROJECT_SOURCE_DIR}/src/base/CommandLine.cpp PROPERTIES
    COMPILE_DEFINITIONS TOVREL_VERSION="${PROJECT_VERSION}")
  add_dependencies(${core} tovrel_data)

  if(flags)
    target_compile_options(${platform} PRIVATE ${flags})
    target_compile_options(${core} PRIVATE ${flags})
    target_link_options(${core} INTERFACE -fsanitize=address,undefined)
  endif()
endfunction()
