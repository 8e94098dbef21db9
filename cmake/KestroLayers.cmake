# Layers that share app/ as their include root are kept apart by construction:
# for the sources of the lower layer, every header of the higher one is
# shadowed by a header of the same path that stops the compile. Quoted
# includes search `-iquote` folders before the include path, so the real
# header is never reached from below.

# For the sources of `target` under `lower` (a folder of app/, e.g.
# pos/services), every header of `target` under `higher` is out of reach.
function(kestro_keep_layer_below target lower higher)
    set(app ${PROJECT_SOURCE_DIR}/app)
    set(guards ${CMAKE_BINARY_DIR}/layer_guards/${lower})
    get_target_property(sources ${target} SOURCES)
    set(lower_sources)
    foreach(source IN LISTS sources)
        if(source MATCHES "^${app}/${higher}/.*\\.h$")
            file(RELATIVE_PATH header ${app} ${source})
            file(CONFIGURE OUTPUT ${guards}/${header} CONTENT
                "#error \"${lower} must not include ${header}: pass what it needs through a constructor\"\n")
        elseif(source MATCHES "^${app}/${lower}/.*\\.cpp$")
            list(APPEND lower_sources ${source})
        endif()
    endforeach()
    set_property(SOURCE ${lower_sources} TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_OPTIONS -iquote ${guards})
endfunction()
