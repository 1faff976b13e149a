# CI turns every warning in our own sources into an error. Libraries come in
# through imported targets, whose headers are system headers and stay quiet.
option(VAXEL_WERROR "Treat compiler warnings as errors" OFF)
if(VAXEL_WERROR)
  add_compile_options(-Werror)
endif()
