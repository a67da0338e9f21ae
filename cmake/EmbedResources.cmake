# Turns every file below a folder into a byte array reachable by its relative path,
# so the plug-in carries its resources without reading anything beside itself.
function(tavro_embed_resources out_var resource_dir)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS RELATIVE ${resource_dir} ${resource_dir}/*)
  list(SORT files)
  set(generated ${CMAKE_BINARY_DIR}/generated/embedded_resources.cpp)
  set(inputs "")
  foreach(f ${files})
    list(APPEND inputs ${resource_dir}/${f})
  endforeach()
  add_custom_command(
    OUTPUT ${generated}
    COMMAND ${CMAKE_COMMAND} -DRESOURCE_DIR=${resource_dir} -DOUTPUT=${generated}
            -P ${CMAKE_SOURCE_DIR}/cmake/GenerateResources.cmake
    DEPENDS ${inputs} ${CMAKE_SOURCE_DIR}/cmake/GenerateResources.cmake
    COMMENT "Embedding resources")
  set(${out_var} ${generated} PARENT_SCOPE)
endfunction()
