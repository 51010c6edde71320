# Our own code builds with every warning as an error; third-party headers come in as
# system includes, so their warnings stay out of the way.
function(loomi_own_target target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror -Wshadow
                                           -Wnon-virtual-dtor -Wold-style-cast
                                           -Wno-missing-field-initializers)
  if(LOOMI_SANITIZE)
    # GCC 12's flow analysis under the sanitizers reports uninitialised members inside the
    # standard library (std::function in <regex>, for one) that the plain build does not.
    target_compile_options(${target} PRIVATE -Wno-maybe-uninitialized)
  endif()
endfunction()
