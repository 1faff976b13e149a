# vaxel_configuration_default(<name> <product value> <test-build value> <description>)
#
# A cached setting whose default depends on VAXEL_TEST_BUILD. The cache keeps a
# folder's values between configure runs, so without care a folder configured
# once as a test build would keep the stand-in hosts when reconfigured as the
# product. Here a value follows the folder's configuration:
#  - a default this file gave (the value was not touched since) becomes the
#    current configuration's default, e.g. after a change of VAXEL_TEST_BUILD
#    or of the stand-in's port;
#  - a value the user set stays while the configuration stays; when the
#    configuration changes it goes back to the new configuration's default,
#    unless the user sets it again in that same run (-D on the command line).
# Product builds refuse a loopback address: they trust no local service.
function(vaxel_configuration_default name product test description)
  if(VAXEL_TEST_BUILD)
    set(default "${test}")
    set(configuration test)
  else()
    set(default "${product}")
    set(configuration product)
  endif()
  set(last_value _VAXEL_LAST_${name})           # the value after the last configure run
  set(last_default _VAXEL_LAST_DEFAULT_${name}) # the default it had then
  set(value "${${name}}")

  if(NOT DEFINED CACHE{${name}})
    set(value "${default}")
  elseif(NOT DEFINED CACHE{${last_value}})
    # A folder configured before values followed the configuration: a value
    # equal to either configuration's default was a default, not a choice.
    if(value STREQUAL "${product}" OR value STREQUAL "${test}")
      set(value "${default}")
    endif()
  elseif(NOT value STREQUAL "${${last_value}}")
    # Set by the user in this run: it stays, whatever the configuration.
  elseif(NOT configuration STREQUAL "${_VAXEL_LAST_CONFIGURATION}")
    set(value "${default}")
  elseif(value STREQUAL "${${last_default}}")
    set(value "${default}")
  endif()

  if(configuration STREQUAL "product" AND value MATCHES "^(127\\.|localhost([:/]|$)|\\[::1\\])")
    message(FATAL_ERROR "${name} is ${value}, a loopback address: product builds talk only to the service's own hosts")
  endif()
  set(${name} "${value}" CACHE STRING "${description}" FORCE)
  set(${last_value} "${value}" CACHE INTERNAL "")
  set(${last_default} "${default}" CACHE INTERNAL "")
endfunction()

# Records the configuration the folder's values now belong to; call after the
# last vaxel_configuration_default().
function(vaxel_configuration_defaults_done)
  if(VAXEL_TEST_BUILD)
    set(_VAXEL_LAST_CONFIGURATION test CACHE INTERNAL "")
  else()
    set(_VAXEL_LAST_CONFIGURATION product CACHE INTERNAL "")
  endif()
endfunction()
