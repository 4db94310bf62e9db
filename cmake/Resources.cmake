# Resources compiled into the program (the logo image, the window icon) and data files the
# program reads at start-up from its data directory (fonts).
set(TOVREL_EMBED_SCRIPT ${PROJECT_SOURCE_DIR}/cmake/EmbedFile.cmake)
set(TOVREL_RESOURCE_SOURCES)

function(tovrel_embed input symbol)
  set(out ${CMAKE_BINARY_DIR}/generated/${symbol}.cpp)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${out} -DSYMBOL=${symbol} -P ${TOVREL_EMBED_SCRIPT}
    DEPENDS ${input} ${TOVREL_EMBED_SCRIPT}
    COMMENT "Embedding ${input}")
  set(TOVREL_RESOURCE_SOURCES ${TOVREL_RESOURCE_SOURCES} ${out} PARENT_SCOPE)
endfunction()

tovrel_embed(${PROJECT_SOURCE_DIR}/resources/logo.tga tovrelLogoTga)
tovrel_embed(${PROJECT_SOURCE_DIR}/resources/icon.tga tovrelIconTga)

file(GLOB_RECURSE TOVREL_DATA_FILES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/resources/data/*)
set(TOVREL_DATA_STAMP ${CMAKE_BINARY_DIR}/generated/data.stamp)
add_custom_command(OUTPUT ${TOVREL_DATA_STAMP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TOVREL_DATA_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${PROJECT_SOURCE_DIR}/resources/data ${TOVREL_DATA_DIR}
  COMMAND ${CMAKE_COMMAND} -E touch ${TOVREL_DATA_STAMP}
  DEPENDS ${TOVREL_DATA_FILES}
  COMMENT "Copying data files")
add_custom_target(tovrel_data DEPENDS ${TOVREL_DATA_STAMP})
