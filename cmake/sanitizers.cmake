# Sanitizer builds for the test suites, each in a build folder of its own:
#   asan  AddressSanitizer (with LeakSanitizer) and UndefinedBehaviorSanitizer
#   tsan  ThreadSanitizer
# Suppressions for uninstrumented system libraries live in tests/sanitizers/.
set(VAXEL_SANITIZER "" CACHE STRING "Sanitizer to build with: asan, tsan or empty for none")
set_property(CACHE VAXEL_SANITIZER PROPERTY STRINGS "" asan tsan)

set(_vaxel_sanitizer_flags_asan -fsanitize=address,undefined -fno-sanitize-recover=undefined)
set(_vaxel_sanitizer_flags_tsan -fsanitize=thread)

if(VAXEL_SANITIZER)
  if(NOT DEFINED _vaxel_sanitizer_flags_${VAXEL_SANITIZER})
    message(FATAL_ERROR "VAXEL_SANITIZER must be asan, tsan or empty, not '${VAXEL_SANITIZER}'")
  endif()
  # Frame pointers keep the reports' stacks whole; line tables are enough to name
  # the line without the cost of full debug information in every object; -O1
  # runs instrumented code several times faster than -O0, so time-outs in the
  # tests keep their meaning.
  set(_flags ${_vaxel_sanitizer_flags_${VAXEL_SANITIZER}} -fno-omit-frame-pointer -g1 -O1)
  add_compile_options(${_flags})
  # g++ 12 takes instrumented library code (std::function, std::optional,
  # std::variant) for reads of uninitialised memory; the plain build keeps the warning.
  add_compile_options(-Wno-maybe-uninitialized)
  # The program is linked with --export-dynamic (GLib's gmodule asks for it), so the
  # inline functions of library templates it instantiates (std::shared_ptr's
  # release, say) would stand in for the system libraries' own copies: WebKit,
  # built without RTTI, would then run our instrumented copies on its objects,
  # whose types UndefinedBehaviorSanitizer's vptr check cannot see. Inline
  # functions stay each module's own.
  if(VAXEL_SANITIZER STREQUAL "asan")
    add_compile_options(-fvisibility-inlines-hidden)
  endif()
  add_link_options(${_flags})
endif()

# vaxel_test_double_uninstrumented(<target>...): in the ASan build, a test double's
# own code (the stand-in service) is compiled without instrumentation, which
# halves its compile time; it still links the runtime, so its leaks are reported.
# The ThreadSanitizer build keeps it instrumented: its threads meet ours there.
function(vaxel_test_double_uninstrumented)
  if(VAXEL_SANITIZER STREQUAL "asan")
    foreach(target ${ARGN})
      target_compile_options(${target} PRIVATE -fno-sanitize=all)
    endforeach()
  endif()
endfunction()
