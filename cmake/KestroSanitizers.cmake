# -DKESTRO_SANITIZE=address,undefined builds every target (tests and tools
# included) with those sanitizers of the compiler; scripts/test-sanitized
# builds so into a folder of its own and runs the suite. Empty: none.
set(KESTRO_SANITIZE "" CACHE STRING "Sanitizers to build with, comma-separated (address, undefined)")

if(KESTRO_SANITIZE)
    string(REPLACE "," ";" kestro_sanitizers "${KESTRO_SANITIZE}")
    foreach(sanitizer IN LISTS kestro_sanitizers)
        if(NOT sanitizer MATCHES "^(address|undefined)$")
            message(FATAL_ERROR "KESTRO_SANITIZE: unknown sanitizer '${sanitizer}' (address, undefined)")
        endif()
    endforeach()
    # Frame pointers keep the reports' stacks whole; undefined behaviour stops
    # the program instead of being reported and run past. The null check alone
    # stays recoverable: UBSan reads its run-time suppressions (one Qt header,
    # scripts/sanitizers/undefined.supp) only for recoverable checks, and
    # scripts/test-sanitized still halts at every report they do not cover.
    add_compile_options(-fsanitize=${KESTRO_SANITIZE} -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${KESTRO_SANITIZE})
    if("undefined" IN_LIST kestro_sanitizers)
        add_compile_options(-fno-sanitize-recover=undefined -fsanitize-recover=null)
    endif()
endif()
